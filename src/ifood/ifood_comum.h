#pragma once
// What every part of the iFood integration shares: its daily log area, the store's clock, the check
// of an id that names a path and the reading of the texts it keeps in files.
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/data_hora.h"

namespace pedivia {

// The daily log area of the iFood integration ("LOGS/IFOOD").
inline constexpr const char* AreaLogIfood = "IFOOD\\";

// iFood's times are UTC; the store runs on UTC−3 without daylight saving.
inline constexpr int64_t MinutosFusoLoja = -180;
inline TDateTime HoraDaLoja(TDateTime utc) {
    return utc.SomarMinutos(MinutosFusoLoja);
}

// How a request that was not taken ended, for a panel line: "status 500", or "sem resposta" (−1).
inline std::string DescricaoStatus(int32_t status) {
    return status < 0 ? "sem resposta" : "status " + std::to_string(status);
}

// An id from iFood that can stand as one segment of a request path or a file name: letters, digits,
// '-' and '_', at most 100 of them.
inline bool IdSeguro(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    for (const char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

// The file's lines joined without separators (a line's closing CR dropped); nothing when the file
// cannot be opened.
std::optional<std::string> LerLinhasJuntas(const std::filesystem::path& arquivo);

}  // namespace pedivia
