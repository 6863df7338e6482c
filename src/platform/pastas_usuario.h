#pragma once
// The current user's own folders: the configuration base ($XDG_CONFIG_HOME, else ~/.config) and the
// per-user key store that stands in for the current user's registry hive.
#include <filesystem>

namespace pedivia {

// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config".
std::filesystem::path PastaConfiguracaoUsuario();

// The per-user key store: "pedivia/registro.ini" under the configuration base.
std::filesystem::path ArquivoChavesUsuario();

}  // namespace pedivia
