#include "common/currency.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

struct CasoTexto {
    const char* texto;
    int64_t bruto;
};

TEST(Currency, LeTextoDecimalComPontoOuVirgula) {
    const CasoTexto casos[] = {
        {"12.5", 125000},     {"12,50", 125000},   {"-0.0350", -350}, {"3", 30000},   {"0.00005", 0},
        {"0.00015", 2},       {"0.00025", 2},      {"1e-2", 100},     {"2.5E3", 25000000},
        {"45.99", 459900},    {"  7.1  ", 71000},  {".5", 5000},
    };
    for (const auto& c : casos) {
        auto v = Currency::DeTexto(c.texto);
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
    EXPECT_EQ((Currency::DeBruto(12355) * Currency::DeBruto(5000)).Bruto(), 6178);
    EXPECT_EQ((Currency::DeInteiro(10) / Currency::DeInteiro(3)).Bruto(), 33333);
    EXPECT_THROW(Currency::DeInteiro(1) / Currency(), std::domain_error);
}

TEST(Currency, FormataEArredonda) {
    EXPECT_EQ(Currency::DeBruto(125000).ComoTexto(), "12.5");
    EXPECT_EQ(Currency::DeBruto(-1).ComoTexto(), "-0.0001");
    EXPECT_EQ(Currency::DeInteiro(3).ComoTexto(), "3");
    EXPECT_EQ(Currency::DeBruto(125050).Formatar(2, ','), "12,51");
    EXPECT_EQ(Currency::DeBruto(-125050).Formatar(2), "-12.51");
    EXPECT_EQ(Currency::DeBruto(-40).Formatar(2), "0.00");
    EXPECT_EQ(Currency::DeBruto(250).Arredondar(2, true).Bruto(), 200);   // 0.025 → 0.02
    EXPECT_EQ(Currency::DeBruto(750).Arredondar(2, true).Bruto(), 800);   // 0.075 → 0.08
    EXPECT_EQ(Currency::DeBruto(250).Arredondar(2).Bruto(), 300);         // 0.025 → 0.03
    EXPECT_EQ(Currency::DeDouble(0.1 + 0.2).Bruto(), 3000);
}

}  // namespace
}  // namespace pedivia
