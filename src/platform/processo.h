#pragma once
// Starting other programs: with an argument vector, never through a shell, so no argument is ever
// interpreted. A name without a slash is looked up in PATH.
#include <filesystem>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace pedivia {

// How a child is started beyond its arguments.
struct TOpcoesProcesso {
    // Variables set for the child only, over this process's environment (a password for a tool, say:
    // it never appears on a command line or in a file).
    std::vector<std::pair<std::string, std::string>> Ambiente;
    // The child's standard output and error go to this file, created readable by its owner only (an
    // existing one is replaced); empty keeps this process's.
    std::filesystem::path Saida;
    // A stop requested while the child runs sends it SIGTERM; the wait goes on until it has ended.
    std::stop_token Parar;
};

// Runs the program (argumentos[0]) with its arguments and waits for it to end. Answers its exit status,
// or 128 + the signal number when a signal ended it. Raises std::system_error when it cannot be started.
int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos);
int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos, const TOpcoesProcesso& opcoes);

// Starts the program in a session of its own and returns at once; the child is reaped in the background
// so that it outlives nothing it should not. Raises std::system_error when it cannot be started.
void IniciarProcessoDesanexado(const std::vector<std::string>& argumentos);

}  // namespace pedivia
