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

// Stricter than RemoverAcentos: what has no ASCII base becomes one blank per character, not per
// byte. The three bytes of "★" give one blank, which with its two neighbours makes three, while
// "\r\n" gives two.
TEST(TiraAcentos, SoASCIIImprimivel) {
    struct Caso {
        std::string texto, esperado;
    } casos[] = {
        {"Pizzaria_São_João", "Pizzaria_Sao_Joao"},
        // Other characters outside printable ASCII, control characters and broken bytes: one blank each.
        {"Bar ★ nº 1", "Bar   n  1"},
        {"a\r\nb\tc", "a  b c"},
        {std::string("x\xC3", 2), "x "},
        {"~ok!", "~ok!"},
    };
    for (const Caso& caso : casos) EXPECT_EQ(TiraAcentos(caso.texto), caso.esperado) << caso.texto;
}

TEST(Texto, CaracteresUtf8) {
    struct Caso {
        std::string texto;
        char32_t codigo;
        size_t tamanho;
        bool valido;
    } casos[] = {
        {"a", U'a', 1, true},         {"ç", U'ç', 2, true},      {"€", U'€', 3, true},
        {"😀", U'😀', 4, true},         {"\xC3(", 0xC3, 1, false},  // a lead byte without its continuation
        {"\xC0\x80", 0xC0, 1, false},                             // an overlong form
        {"\xE2\x82", 0xE2, 1, false},                             // cut short
        {"\x80", 0x80, 1, false},
    };
    for (const Caso& c : casos) {
        const TCaractereUtf8 lido = LerCaractereUtf8(c.texto, 0);
        EXPECT_EQ(lido.codigo, c.codigo) << c.texto;
        EXPECT_EQ(lido.tamanho, c.tamanho) << c.texto;
        EXPECT_EQ(lido.valido, c.valido) << c.texto;
        if (c.valido) {
            EXPECT_EQ(EscreverUtf8(c.codigo), c.texto);
        }
    }
    EXPECT_EQ(PrimeirosCaracteres("Ação única", 4), "Ação");
    EXPECT_EQ(PrimeirosCaracteres("ab", 5), "ab");
}

TEST(Texto, UmaLinhaSemQuebrasNemControles) {
    struct Caso {
        const char* nome;
        std::string texto, esperado;
    };
    // Some literals are split because a hex escape takes every hex digit after it, so "\x7f"
    // followed directly by "c" would be one escape. The NUL row passes its length, or the string
    // would end at "a".
    const Caso casos[] = {
        {"quebras", "linha 1\r\nlinha 2\nlinha 3", "linha 1  linha 2 linha 3"},
        {"tabulacao e DEL",
         "a\tb\x7f"
         "c",
         "a b c"},
        {"sequencia ANSI", "\x1b[31mvermelho\x1b[0m", " [31mvermelho [0m"},
        {"controle C1 em UTF-8",
         "a\xC2\x9B"
         "2Jb",
         "a 2Jb"},
        {"byte C1 solto",
         "a\x9B"
         "b",
         "a b"},
        {"separadores Unicode", "a\u2028b\u2029c", "a b c"},
        {"NUL", std::string("a\0b", 3), "a b"},
        {"texto comum intacto", "Ação Única – R$ 10,00 \u00e9 🍕", "Ação Única – R$ 10,00 é 🍕"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TextoDeUmaLinha(c.texto), c.esperado) << c.nome;
}

TEST(Texto, CaixaSoDasLetrasAscii) {
    EXPECT_EQ(MaiusculasAscii("ação única, rua 7"), "AçãO úNICA, RUA 7");
    EXPECT_TRUE(IguaisSemCaixa("Content-Type", "content-type"));
    EXPECT_TRUE(IguaisSemCaixa("", ""));
    EXPECT_FALSE(IguaisSemCaixa("Accept", "Accepts"));
    EXPECT_FALSE(IguaisSemCaixa("ção", "ÇÃO"));  // only ASCII letters fold
}

}  // namespace
}  // namespace pedivia
