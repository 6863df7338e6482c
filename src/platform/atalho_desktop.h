#pragma once
// Desktop entries (".desktop" files): the launchers and autostart entries of the freedesktop.org
// desktops, which stand in for shell shortcuts.
#include <filesystem>
#include <string_view>

namespace pedivia {

struct TAtalhoDesktop {
    std::filesystem::path alvo;  // the program started, with no arguments
    std::string_view nome;
    std::string_view comentario;
};

// Writes (or replaces) the entry file: Exec is the target, Path its folder. `executavel` marks the file
// executable, as desktops require of a launcher before they trust it. Raises on failure, and for texts
// that an entry cannot hold (line breaks).
void GravarAtalhoDesktop(const std::filesystem::path& arquivo, const TAtalhoDesktop& atalho, bool executavel);

}  // namespace pedivia
