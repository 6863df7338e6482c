#pragma once
// Money: a fixed-point decimal with four places, held as a 64-bit count of ten-thousandths. Products of
// amounts round to the nearest 0.0001 (halves to even); the database stores two places. Arithmetic whose
// result does not fit (about ±922 trillion) raises EValorForaDoLimite instead of wrapping around.
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pedivia {

class EValorForaDoLimite : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Raises EValorForaDoLimite ("valor fora do limite do tipo monetário").
[[noreturn]] void ValorForaDoLimite();

class Currency {
public:
    static constexpr int64_t Escala = 10000;

    constexpr Currency() = default;

    // From a raw count of ten-thousandths.
    static constexpr Currency DeBruto(int64_t dezMilesimos) {
        Currency c;
        c.FValor = dezMilesimos;
        return c;
    }
    static constexpr Currency DeInteiro(int64_t unidades) {
        int64_t bruto = 0;
        if (__builtin_mul_overflow(unidades, Escala, &bruto)) ValorForaDoLimite();
        return DeBruto(bruto);
    }
    // Nearest 0.0001 of a binary floating-point value.
    static Currency DeDouble(double valor);
    // A decimal text with a point or a comma as separator ("12.5", "-0,0350"); digits past the fourth
    // decimal round half to even. Empty or malformed text gives nothing.
    static std::optional<Currency> DeTexto(std::string_view texto);

    constexpr int64_t Bruto() const { return FValor; }
    double ComoDouble() const { return static_cast<double>(FValor) / Escala; }
    // Decimal text with a point and only the decimals needed ("12.5", "3", "-0.0001").
    std::string ComoTexto() const;
    // Fixed number of decimals (0 to 4) with the given separator, rounding half away from zero.
    std::string Formatar(int casas, char separador = '.') const;

    // Rounds to `casas` decimal places (0 to 4): halves away from zero, or to the even neighbour.
    Currency Arredondar(int casas, bool metadeParaPar = false) const;

    constexpr bool Zero() const { return FValor == 0; }

    constexpr Currency operator-() const { return DeBruto(0) - *this; }
    constexpr Currency operator+(Currency o) const {
        int64_t r = 0;
        if (__builtin_add_overflow(FValor, o.FValor, &r)) ValorForaDoLimite();
        return DeBruto(r);
    }
    constexpr Currency operator-(Currency o) const {
        int64_t r = 0;
        if (__builtin_sub_overflow(FValor, o.FValor, &r)) ValorForaDoLimite();
        return DeBruto(r);
    }
    Currency operator*(Currency o) const;
    constexpr Currency operator*(int64_t n) const {
        int64_t r = 0;
        if (__builtin_mul_overflow(FValor, n, &r)) ValorForaDoLimite();
        return DeBruto(r);
    }
    // Quotient to the nearest 0.0001 (halves to even); the divisor must not be zero.
    Currency operator/(Currency o) const;
    constexpr Currency& operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency& operator-=(Currency o) { return *this = *this - o; }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t FValor = 0;
};

}  // namespace pedivia
