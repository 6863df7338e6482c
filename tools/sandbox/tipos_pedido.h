#pragma once
// The order shapes a generator places ("aleatorio" among them): a shape it does not know is refused with
// the list of those it does.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pedivia::sandbox {

// Raises std::invalid_argument when `tipo` is not one of `tipos`.
inline void ConferirTipo(std::span<const std::string_view> tipos, std::string_view tipo) {
    if (std::find(tipos.begin(), tipos.end(), tipo) == tipos.end())
        throw std::invalid_argument(
            fmt::format("tipo de pedido desconhecido: \"{}\" (tipos: {})", tipo, fmt::join(tipos, ", ")));
}

}  // namespace pedivia::sandbox
