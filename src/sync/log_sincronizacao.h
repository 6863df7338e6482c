#pragma once
// What the parts of the inter-store synchronisation share: their daily log area, the line that goes to
// both the panel and that log, and how a folder of a related store is taken.
#include <filesystem>
#include <string_view>

#include "common/painel_log.h"

namespace pedivia {

inline constexpr std::string_view AreaSincronizacao = "SINCRONIZACAO\\";

// A progress line in the panel (when there is one) and in the synchronisation's daily log.
void MostrarERegistrar(IPainelLog* memo, std::string_view msg);

// A related store's folder as configured: an absolute path as it stands, a relative one under the
// working folder (its folder names matched without regard to case).
std::filesystem::path PastaDaLoja(std::string_view pasta);

// The text without the blanks around it.
std::string_view SemBrancos(std::string_view texto);

}  // namespace pedivia
