/*
 * Answers are read straight from the standard input descriptor while poll also watches an internal
 * pipe, so that Encerrar, called from another thread, can wake a question already waiting.
 * Confirmar and Perguntar write their text through Escrever and then block in LerLinha, where an
 * empty optional means that no answer came.
 */
#include "app/prompt_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pedivia {

TPromptTerminal::TPromptTerminal() {
    [[maybe_unused]] int ok = pipe2(FInterromper, O_CLOEXEC | O_NONBLOCK);
}

TPromptTerminal::~TPromptTerminal() {
    for (int fd : FInterromper)
        if (fd >= 0) close(fd);
}

void TPromptTerminal::Escrever(std::FILE* destino, const std::string& texto) {
    // The lock covers text, newline and flush, so lines from different threads do not mix.
    std::lock_guard<std::mutex> trava(FSaida);
    std::fputs(texto.c_str(), destino);
    std::fputc('\n', destino);
    std::fflush(destino);
}

void TPromptTerminal::Encerrar() {
    // The flag is set before the byte is written, so a reader woken by the pipe already sees it.
    // The byte is never read back, which keeps the pipe readable for later polls.
    FEncerrando = true;
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(FInterromper[1], &c, 1);
}

std::optional<std::string> TPromptTerminal::LerLinha() {
    if (FEntradaEncerrada) return std::nullopt;
    std::string linha;
    while (!FEncerrando) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {FInterromper[0], POLLIN, 0}};
        // A poll interrupted by a signal returns to the loop condition, which checks the flag
        // again.
        if (poll(fds, 2, -1) < 0) continue;
        // Tested before the input, so ending wins even when typed text is waiting.
        if (fds[1].revents) return std::nullopt;
        char c;
        // Reading one byte at a time consumes nothing past the newline, leaving further lines for
        // the next question.
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) {  // end of input: nobody answers, now or later
            FEntradaEncerrada = true;
            return std::nullopt;
        }
        if (c == '\n') return linha;
        if (c != '\r') linha += c;
    }
    return std::nullopt;
}

bool TPromptTerminal::Confirmar(std::string_view msg, std::string_view) {
    if (FEncerrando) return false;
    Escrever(stdout, std::string(msg) + " [s/n]");
    const auto resposta = LerLinha();
    // Anything else counts as no, including an empty line or a missing answer.
    return resposta && (*resposta == "s" || *resposta == "S" || *resposta == "sim" || *resposta == "Sim");
}

std::optional<std::string> TPromptTerminal::Perguntar(std::string_view titulo, std::string_view pergunta,
                                                      std::string_view padrao) {
    if (FEncerrando) return std::nullopt;
    std::string texto = std::string(titulo) + " - " + std::string(pergunta);
    if (!padrao.empty()) texto += " [" + std::string(padrao) + "]";
    Escrever(stdout, texto);
    auto resposta = LerLinha();
    // An empty line accepts the default, while a missing answer stays an empty optional.
    if (resposta && resposta->empty()) return std::string(padrao);
    return resposta;
}

void TPromptTerminal::Informar(std::string_view msg, std::string_view) {
    Escrever(stdout, std::string(msg));
}

void TPromptTerminal::Erro(std::string_view msg) {
    Escrever(stderr, "Erro: " + std::string(msg));
}

void TPromptTerminal::AbrirEndereco(std::string_view endereco) {
    Escrever(stdout, "Abra no navegador: " + std::string(endereco));
}

}  // namespace pedivia
