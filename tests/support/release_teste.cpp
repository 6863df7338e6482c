/*
 * Runs the pedivia-release program as a child process with its path placed ahead of the caller's
 * arguments; an empty PEDIVIA_RELEASE_BIN counts as unset and selects PEDIVIA_RELEASE.
 */
#include "release_teste.h"

#include <cstdlib>

#include "platform/processo.h"

namespace pedivia::teste {

std::filesystem::path ProgramaRelease() {
    if (const char* bin = std::getenv("PEDIVIA_RELEASE_BIN"); bin && *bin) return bin;
    return PEDIVIA_RELEASE;
}

int ExecutarRelease(const std::vector<std::string>& argumentos) {
    std::vector<std::string> linha{ProgramaRelease().string()};
    linha.insert(linha.end(), argumentos.begin(), argumentos.end());
    return ExecutarProcessoEEsperar(linha);
}

}  // namespace pedivia::teste
