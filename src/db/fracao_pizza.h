#pragma once
// The pizza fractions of the order channels: an option or complement whose name starts exactly "1/2",
// "1/3" or "1/4" is a half, a third or a quarter of its line's pizza. A third counts as 0.333.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/currency.h"

namespace pedivia {

struct TFracaoPizza {
    Currency parte;   // of the whole pizza
    int64_t inteiro;  // pieces of the whole, for the unit price of the whole
};

inline std::optional<TFracaoPizza> FracaoPizza(std::string_view nome) {
    const std::string_view inicio = nome.substr(0, 3);
    if (inicio == "1/2") return TFracaoPizza{Currency::DeBruto(5000), 2};
    if (inicio == "1/3") return TFracaoPizza{Currency::DeBruto(3330), 3};
    if (inicio == "1/4") return TFracaoPizza{Currency::DeBruto(2500), 4};
    return std::nullopt;
}

}  // namespace pedivia
