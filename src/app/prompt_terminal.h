#pragma once
// Questions to the user on the terminal: the question on standard output, the answer read as one line
// of standard input. Lines may be written from any thread. Once the program ends (Encerrar) a question
// waiting for its answer gets none, and so do later ones; so does one asked after the input has ended.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/painel_log.h"
#include "common/prompt.h"

namespace pedivia {

class TPromptTerminal : public IPrompt {
public:
    TPromptTerminal();
    ~TPromptTerminal() override;
    TPromptTerminal(const TPromptTerminal&) = delete;
    TPromptTerminal& operator=(const TPromptTerminal&) = delete;

    bool Confirmar(std::string_view msg, std::string_view titulo = {}) override;
    std::optional<std::string> Perguntar(std::string_view titulo, std::string_view pergunta,
                                         std::string_view padrao) override;
    void Informar(std::string_view msg, std::string_view titulo = {}) override;
    void Erro(std::string_view msg) override;
    // Nothing to open on a terminal: the address is shown for the user to open elsewhere.
    void AbrirEndereco(std::string_view endereco) override;
    // Once the input has ended or the program is ending.
    bool SemResposta() const override { return FEntradaEncerrada || FEncerrando; }

    void Encerrar();

    // One whole line on standard output or standard error.
    void Escrever(std::FILE* destino, const std::string& texto);

private:
    std::optional<std::string> LerLinha();

    std::mutex FSaida;
    int FInterromper[2] = {-1, -1};
    std::atomic<bool> FEncerrando{false};
    std::atomic<bool> FEntradaEncerrada{false};
};

// A log panel on the terminal: each line on standard output after the panel's prefix ("[Ifood] ").
class TPainelTerminal : public IPainelLog {
public:
    TPainelTerminal(TPromptTerminal& terminal, std::string prefixo)
        : FTerminal(terminal), FPrefixo(std::move(prefixo)) {}
    void InserirLinha(const std::string& linha) override { FTerminal.Escrever(stdout, FPrefixo + linha); }

private:
    TPromptTerminal& FTerminal;
    std::string FPrefixo;
};

}  // namespace pedivia
