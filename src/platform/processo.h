#pragma once
// Starting other programs: with an argument vector, never through a shell, so no argument is ever
// interpreted. A name without a slash is looked up in PATH.
#include <string>
#include <vector>

namespace pedivia {

// Runs the program (argumentos[0]) with its arguments and waits for it to end. Answers its exit status,
// or 128 + the signal number when a signal ended it. Raises std::system_error when it cannot be started.
int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos);

// Starts the program in a session of its own and returns at once; the child is reaped in the background
// so that it outlives nothing it should not. Raises std::system_error when it cannot be started.
void IniciarProcessoDesanexado(const std::vector<std::string>& argumentos);

}  // namespace pedivia
