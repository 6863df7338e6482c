/*
 * Checks a decimal amount held as an int64 count of ten-thousandths, so 12.5 is 125000. Parsing,
 * products, quotients and conversion from double are compared through that raw count, which shows
 * rounding to the last unit. A result outside the int64 range has to throw instead of wrapping.
 * Parsing and products break ties to the even unit, while Formatar and the default Arredondar move
 * them away from zero.
 */
#include "common/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace pedivia {
namespace {

struct CasoTexto {
    const char* texto;
    int64_t bruto;
};

TEST(Currency, LeTextoDecimalComPontoOuVirgula) {
    // Three entries are ties at the fifth decimal: 0.00005 is half a unit and goes to 0, 0.00015
    // is 1.5 units and goes to 2, and 0.00025 is 2.5 units and also goes to 2.
    const CasoTexto casos[] = {
        {"12.5", 125000},    {"12,50", 125000}, {"-0.0350", -350},  {"3", 30000},
        {"0.00005", 0},      {"0.00015", 2},    {"0.00025", 2},     {"1e-2", 100},
        {"2.5E3", 25000000}, {"45.99", 459900}, {"  7.1  ", 71000}, {".5", 5000},
    };
    for (const auto& c : casos) {
        auto v = Currency::DeTexto(c.texto);
        // ASSERT leaves the test here on a failed parse, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(v.has_value()) << c.texto;
        EXPECT_EQ(v->Bruto(), c.bruto) << c.texto;
    }
    for (const char* invalido : {"", "abc", "1.2.3", "1e", "--1", "12a"})
        EXPECT_FALSE(Currency::DeTexto(invalido).has_value()) << invalido;
}

TEST(Currency, ProdutoArredondaAoDecimoMilesimoMaisProximo) {
    // 0.3333 × 3 = 0.9999 exactly; 1.2345 × 0.5 = 0.61725 → 0.6172 (half to even)
    EXPECT_EQ((Currency::DeBruto(3333) * Currency::DeInteiro(3)).Bruto(), 9999);
    EXPECT_EQ((Currency::DeBruto(12345) * Currency::DeBruto(5000)).Bruto(), 6172);
    // 1.2355 × 0.5 is 6177.5 units and goes up to 6178, while the tie above went down, so neither
    // truncation nor half up would pass both.
    EXPECT_EQ((Currency::DeBruto(12355) * Currency::DeBruto(5000)).Bruto(), 6178);
    EXPECT_EQ((Currency::DeInteiro(10) / Currency::DeInteiro(3)).Bruto(), 33333);
    EXPECT_THROW(Currency::DeInteiro(1) / Currency(), std::domain_error);
}

// A pizza half of 461168601842738.79 on a line of 2 (its price × 2 × 2) used to wrap around to a small
// amount.
TEST(Currency, ContaQueNaoCabeLevantaErro) {
    // The raw count is 4611686018427387900; doubled it is 7 below INT64_MAX.
    const Currency grande = *Currency::DeTexto("461168601842738.79");
    const Currency maximo = Currency::DeBruto(INT64_MAX), minimo = Currency::DeBruto(INT64_MIN);
    EXPECT_EQ((grande * 2).Bruto(), 9223372036854775800) << "at the very edge, but it fits";
    EXPECT_THROW(grande * 2 * 2, EValorForaDoLimite);
    EXPECT_THROW(grande * Currency::DeInteiro(3), EValorForaDoLimite);
    EXPECT_THROW(grande + grande + grande, EValorForaDoLimite);
    EXPECT_THROW(minimo - Currency::DeBruto(1), EValorForaDoLimite);
    // INT64_MIN has no positive counterpart in 64 bits.
    EXPECT_THROW(-minimo, EValorForaDoLimite);
    // The argument itself fits an int64; scaling it by 10000 is what overflows.
    EXPECT_THROW(Currency::DeInteiro(INT64_MAX / 1000), EValorForaDoLimite);
    EXPECT_THROW(Currency::DeDouble(1e300), EValorForaDoLimite);
    EXPECT_THROW(Currency::DeDouble(std::nan("")), EValorForaDoLimite);
    EXPECT_THROW(maximo / Currency::DeBruto(5000), EValorForaDoLimite);
    Currency soma = maximo;
    EXPECT_THROW(soma += Currency::DeBruto(1), EValorForaDoLimite);
    // A += that throws must leave its left side as it was.
    EXPECT_EQ(soma, maximo);
    // What fits is computed as before.
    EXPECT_EQ((grande + Currency::DeBruto(1)).Bruto(), grande.Bruto() + 1);
    EXPECT_EQ((maximo - maximo).Bruto(), 0);
    EXPECT_EQ((-maximo).Bruto(), -INT64_MAX);
}

TEST(Currency, FormataEArredonda) {
    EXPECT_EQ(Currency::DeBruto(125000).ComoTexto(), "12.5");
    EXPECT_EQ(Currency::DeBruto(-1).ComoTexto(), "-0.0001");
    EXPECT_EQ(Currency::DeInteiro(3).ComoTexto(), "3");
    EXPECT_EQ(Currency::DeBruto(125050).Formatar(2, ','), "12,51");
    EXPECT_EQ(Currency::DeBruto(-125050).Formatar(2), "-12.51");
    // -0.004 rounds to zero, and a zero is written without the minus sign.
    EXPECT_EQ(Currency::DeBruto(-40).Formatar(2), "0.00");
    struct Caso {
        int64_t bruto;
        int casas;
        const char* esperado;
    };
    const Caso casos[] = {
        {0, 0, "0"},
        {0, 4, "0.0000"},
        {5, 4, "0.0005"},
        {123456, 1, "12.3"},
        {123456, 3, "12.346"},
        {-123456, 4, "-12.3456"},
        {99995, 2, "10.00"},
        {-5, 0, "0"},
        {10000, 0, "1"},
        {INT64_MAX, 4, "922337203685477.5807"},
        {-INT64_MAX, 2, "-922337203685477.58"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Currency::DeBruto(c.bruto).Formatar(c.casas), c.esperado) << c.bruto << " " << c.casas;
    // The true argument selects half to even.
    EXPECT_EQ(Currency::DeBruto(250).Arredondar(2, true).Bruto(), 200);  // 0.025 → 0.02
    EXPECT_EQ(Currency::DeBruto(750).Arredondar(2, true).Bruto(), 800);  // 0.075 → 0.08
    EXPECT_EQ(Currency::DeBruto(250).Arredondar(2).Bruto(), 300);        // 0.025 → 0.03
    EXPECT_EQ(Currency::DeDouble(0.1 + 0.2).Bruto(), 3000);
}

}  // namespace
}  // namespace pedivia
