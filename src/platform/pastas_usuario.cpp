/*
 * Finds the user's configuration folder from the environment, with the home folder as fallback,
 * and places the key store below it.
 */
#include "platform/pastas_usuario.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace pedivia {

namespace {

std::filesystem::path PastaPessoal() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Without a usable HOME, the account record of the real user id is asked.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path PastaConfiguracaoUsuario() {
    // The XDG rules ignore a relative value.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return xdg;
    return PastaPessoal() / ".config";
}

std::filesystem::path ArquivoChavesUsuario() {
    return PastaConfiguracaoUsuario() / "pedivia" / "registro.ini";
}

}  // namespace pedivia
