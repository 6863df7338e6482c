/*
 * Keeps the autostart entry as one file of fixed name in the folder given by the caller, so
 * writing, removing and checking meet the same entry.
 */
#include "platform/autostart.h"

#include "platform/atalho_desktop.h"
#include "platform/pastas_usuario.h"

namespace pedivia {

std::filesystem::path PastaAutostartPadrao() {
    return PastaConfiguracaoUsuario() / "autostart";
}

void CriarEntradaAutostart(const std::filesystem::path& pasta, const std::filesystem::path& programa) {
    GravarAtalhoDesktop(pasta / NomeEntradaAutostart, {programa, "Pedivia", "Pedivia"}, false);
}

void RemoverEntradaAutostart(const std::filesystem::path& pasta) {
    std::filesystem::remove(pasta / NomeEntradaAutostart);
}

bool ExisteEntradaAutostart(const std::filesystem::path& pasta) {
    // With the error code, a missing folder means false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(pasta / NomeEntradaAutostart, ec);
}

}  // namespace pedivia
