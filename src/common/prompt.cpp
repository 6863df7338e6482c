/*
 * Holds the process-wide prompt pointer and gives Escolher a default form built on Perguntar
 * alone: the options go out as a numbered text, and the typed number comes back as a zero-based
 * index.
 */
#include "common/prompt.h"

#include <atomic>
#include <string>

namespace pedivia {

namespace {
std::atomic<IPrompt*> GPrompt{nullptr};
}

std::optional<size_t> IPrompt::Escolher(std::string_view titulo, std::string_view pergunta,
                                        const std::vector<std::string>& opcoes) {
    std::string texto(pergunta);
    for (size_t i = 0; i < opcoes.size(); ++i) texto += "\n  " + std::to_string(i + 1) + " - " + opcoes[i];
    texto += "\nDigite o número da opção:";
    const auto resposta = Perguntar(titulo, texto, "");
    if (!resposta) return std::nullopt;
    size_t numero = 0;
    for (const char c : *resposta) {
        if (c == ' ' || c == '\r') continue;
        // Testing numero before it grows keeps a long run of digits from overflowing it.
        if (c < '0' || c > '9' || numero > opcoes.size()) return std::nullopt;
        numero = numero * 10 + static_cast<size_t>(c - '0');
    }
    if (numero < 1 || numero > opcoes.size()) return std::nullopt;
    return numero - 1;
}

IPrompt* Prompt() {
    return GPrompt.load();
}
void DefinirPrompt(IPrompt* prompt) {
    GPrompt.store(prompt);
}

}  // namespace pedivia
