#pragma once
// Questions to the person at the machine. The window answers them in dialogs; the headless console on
// the terminal, or by logging when nobody can answer.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // A Yes/No confirmation ("Sim"/"Não"); true for Yes. An empty caption is the standard one.
    virtual bool Confirmar(std::string_view msg, std::string_view titulo = {}) = 0;
    // A one-line input box; nothing when cancelled, or when nobody answered (SemResposta).
    virtual std::optional<std::string> Perguntar(std::string_view titulo, std::string_view pergunta,
                                                 std::string_view padrao) = 0;
    // A choice among `opcoes`: the index of the one chosen; nothing when cancelled or unanswered. By
    // default asked as a question whose answer is the option's number (1 for the first).
    virtual std::optional<size_t> Escolher(std::string_view titulo, std::string_view pergunta,
                                           const std::vector<std::string>& opcoes);
    // An information message with an OK button. An empty caption is the standard one.
    virtual void Informar(std::string_view msg, std::string_view titulo = {}) = 0;
    // An error message with an OK button.
    virtual void Erro(std::string_view msg) = 0;
    // Opens a web address with the desktop's default handler (the browser). Without a desktop (the
    // terminal) nothing is opened: whoever asks has already shown the address.
    virtual void AbrirEndereco(std::string_view endereco) {}
    // True once nobody can answer any more (the terminal's input has ended): a question that got
    // nothing then was not cancelled by anyone, and must change nothing.
    virtual bool SemResposta() const { return false; }
};

// The process-wide prompt, set by the window or the console at start; nullptr before that.
IPrompt* Prompt();
void DefinirPrompt(IPrompt* prompt);

}  // namespace pedivia
