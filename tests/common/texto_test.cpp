#include "common/texto.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

TEST(RemoverAcentos, LetrasAcentuadasViramABase) {
    struct Caso {
        std::string texto, esperado;
    } casos[] = {
        {"São Paulo", "Sao Paulo"},
        {"AÇÃO ação", "ACAO acao"},
        {"àáâãäå ÀÁÂÃÄÅ", "aaaaaa AAAAAA"},
        {"èéêë ìíîï òóôõö ùúûü ñ ýÿ", "eeee iiii ooooo uuuu n yy"},
        {"ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ Ñ Ý", "EEEE IIII OOOOO UUUU N Y"},
        // Decomposed accents: the base letter followed by a combining mark.
        {"Sa\xCC\x83o Jose\xCC\x81", "Sao Jose"},
        // Not accented letters, other scripts, symbols and broken bytes stay.
        {"Æ ß Ø € 日本 – nº", "Æ ß Ø € 日本 – nº"},
        {std::string("a\xC3", 2), std::string("a\xC3", 2)},
        {"\xC3(", "\xC3("},
        {"", ""},
    };
    for (const Caso& caso : casos) EXPECT_EQ(RemoverAcentos(caso.texto), caso.esperado) << caso.texto;
}

}  // namespace
}  // namespace pedivia
