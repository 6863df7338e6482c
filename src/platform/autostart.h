#pragma once
// The program's autostart entry, "Pedivia.desktop" in an autostart folder: the desktop starts it when
// the user logs in, as the Startup folder's shortcut did.
#include <filesystem>

namespace pedivia {

inline constexpr const char* NomeEntradaAutostart = "Pedivia.desktop";

// $XDG_CONFIG_HOME/autostart.
std::filesystem::path PastaAutostartPadrao();

// Writes (or replaces) the entry that starts `programa`; raises on failure.
void CriarEntradaAutostart(const std::filesystem::path& pasta, const std::filesystem::path& programa);
// Removes the entry; nothing happens when there is none.
void RemoverEntradaAutostart(const std::filesystem::path& pasta);
bool ExisteEntradaAutostart(const std::filesystem::path& pasta);

}  // namespace pedivia
