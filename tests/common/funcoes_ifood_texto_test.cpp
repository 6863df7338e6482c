#include <gtest/gtest.h>

#include <set>

#include "common/funcoes_ifood.h"
#include "common/prompt.h"

namespace pedivia {
namespace {

// The parse result is dereferenced without a check, so the literal passed in must be a valid
// amount.
Currency C(const char* texto) {
    return *Currency::DeTexto(texto);
}

// Accent replacement covers a fixed set of letters: Ú, Ù and Ü come out as a lower-case u, while
// ê, û, î and ÿ pass through unchanged.
TEST(PreparaString, TrocaAcentosERemoveSimbolos) {
    struct {
        const char* entrada;
        // With true, punctuation and symbols are dropped as well, but spaces stay: "R$ 10,00
        // (promo)" becomes "R 1000 promo".
        bool limExt;
        const char* esperado;
    } casos[] = {
        {"Ação Única", false, "Acao unica"},
        {"R$ 10,00 (promo)", true, "R 1000 promo"},
        {"R$ 10,00 (promo)", false, "R$ 10,00 (promo)"},
        {"ÁÀÃÂÄ áàãâä ÉÈ éè ÍÌ íì ÓÒÖÕÔ óòöõô ÚÙÜ úùü Çç Ññ", false,
         "AAAAA aaaaa EE ee II ii OOOOO ooooo uuu uuu Cc Nn"},
        {"Crème brûlée à la Pêche", false, "Creme brûlee a la Pêche"},
        {"d'água-fria/quente. ok", true, "d'aguafriaquente ok"},
        {"<>!@#$%¨&*()_+={}[]?;:,|*\"~^´`¨æÆøØ£ƒªº¿®½¼ßµþýÝ/.-x", true, "x"},
        {"ê Ê î û ÿ", true, "ê Ê î û ÿ"},
        {"", true, ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TFuncoesIFood::preparaString(c.entrada, c.limExt), c.esperado) << c.entrada;
}

TEST(PreparaString, BytesInvalidosFicamComoEstao) {
    // 0xFF cannot occur in UTF-8 and the final 0xC3 lacks its second byte; both must survive even
    // when symbols are removed. The literal is split because a "b" straight after \xFF would be
    // read as one more hex digit.
    EXPECT_EQ(TFuncoesIFood::preparaString("a\xFF"
                                           "b\xC3",
                                           true),
              "a\xFF"
              "b\xC3");
}

TEST(CalcularDescontoProporcional, ArredondamentoABNT) {
    TFuncoesIFood f;
    struct {
        const char *item, *desconto, *total, *esperado;
    } casos[] = {
        {"30.00", "10.00", "90.00", "3.33"},
        {"15.00", "0.10", "60.00", "0.02"},   // 0.025: half, to the even cent
        {"15.00", "0.30", "60.00", "0.08"},   // 0.075: half, to the even cent
        {"35.00", "0.10", "100.00", "0.04"},  // 0.035: half, to the even cent (up)
        {"25.01", "0.10", "100.00", "0.03"},  // 0.02501: above half
        {"24.99", "0.10", "100.00", "0.02"},  // 0.02499: below half
        {"60.00", "10.00", "60.00", "10.00"},
        {"-15.00", "0.30", "60.00", "-0.08"},
        {"0", "5.00", "20.00", "0"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(f.CalcularDescontoProporcional(C(c.item), C(c.desconto), C(c.total)), C(c.esperado))
            << c.item << " " << c.desconto << " " << c.total;
}

TEST(CalcularDescontoProporcional, TotalZeroFalha) {
    TFuncoesIFood f;
    // A default Currency is zero, so this is a division by zero, reported as an exception and not
    // as a zero discount.
    EXPECT_THROW(f.CalcularDescontoProporcional(C("1"), C("1"), Currency()), std::domain_error);
}

// The right-hand form pads on the left and keeps the last characters; the left-hand form pads on
// the right and keeps the first.
TEST(ColocaTexto, AlinhaEmCaracteres) {
    TFuncoesIFood f;
    struct {
        bool direita;
        const char* texto;
        // Counts characters, not bytes: "ação" takes six bytes but four characters, so width 6
        // still adds two fillers. Zero or a negative width gives an empty text.
        int qtd;
        // A whole code point, so that "ç" can be a filler; U'\0' stands for a space.
        char32_t ch;
        const char* esperado;
    } casos[] = {
        {true, "42", 5, U'0', "00042"},    {true, "123456", 4, U'0', "3456"},
        {false, "ab", 4, U'.', "ab.."},    {false, "abcdef", 3, U'.', "abc"},
        {true, "ab", 4, U'\0', "  ab"},    {false, "ab", 4, U'\0', "ab  "},
        {true, "ação", 6, U'*', "**ação"}, {false, "ação", 6, U'ç', "açãoçç"},
        {true, "ãéíõú", 3, U' ', "íõú"},   {false, "ãéíõú", 2, U' ', "ãé"},
        {true, "abc", 3, U'0', "abc"},     {true, "abc", 0, U'0', ""},
        {false, "abc", -1, U'0', ""},
    };
    for (const auto& c : casos) {
        std::string r = c.direita ? f.ColocaTextoDireita(c.texto, c.qtd, c.ch)
                                  : f.ColocaTextoEsquerda(c.texto, c.qtd, c.ch);
        EXPECT_EQ(r, c.esperado) << (c.direita ? "direita " : "esquerda ") << c.texto << " " << c.qtd;
    }
}

// Digests are upper-case hex. Text is reduced to ASCII before hashing, with one "?" for each
// character outside it, so different accented texts can share a digest.
TEST(MD5, VetoresConhecidosEForaDoASCII) {
    TFuncoesIFood f;
    struct {
        const char *texto, *digest;
    } casos[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
        {"ação", "B4A84869C331443BCBBB49FF63DCA3AA"},    // "a??o"
        {"José €", "EEB688D64384016950739D27F2524D09"},  // "Jos? ?"
        {"\xFF", "D1457B72C3FB323A2671125AEF3EAB5D"},    // "?"
    };
    for (const auto& c : casos) EXPECT_EQ(f.MD5(c.texto), c.digest) << c.texto;
}

TEST(TraduzirMsgDialog, LegendasEmPortugues) {
    auto legendas = TFuncoesIFood::TraduzirMsgDialog();
    EXPECT_EQ(legendas.size(), 17u);
    std::set<std::string_view> ingles;
    for (const TLegendaDialogo& l : legendas) ingles.insert(l.ingles);
    // The set drops duplicates, so equal sizes prove that no English caption appears twice; a
    // lookup by first match depends on that.
    EXPECT_EQ(ingles.size(), legendas.size());
    auto traduz = [&](std::string_view en) {
        for (const TLegendaDialogo& l : legendas)
            if (l.ingles == en) return std::string(l.portugues);
        return std::string("?");
    };
    EXPECT_EQ(traduz("&Yes"), "&Sim");
    EXPECT_EQ(traduz("&No"), "&Não");
    EXPECT_EQ(traduz("N&o to All"), "N&ao para Tudo");
    EXPECT_EQ(traduz("Confirm"), "Confirmação");
    EXPECT_EQ(traduz("Information"), "Informação");
}

class TPromptFixo : public IPrompt {
public:
    explicit TPromptFixo(bool resposta) : FResposta(resposta) {}
    bool Confirmar(std::string_view msg, std::string_view = {}) override {
        FPergunta = msg;
        return FResposta;
    }
    std::optional<std::string> Perguntar(std::string_view, std::string_view, std::string_view) override {
        return {};
    }
    void Informar(std::string_view, std::string_view = {}) override {}
    void Erro(std::string_view) override {}
    std::string FPergunta;

private:
    bool FResposta;
};

TEST(Confirm, PerguntaPeloPromptEFalsoSemEle) {
    // Starts from a known state, whatever prompt was set before; without one, Confirm must answer
    // false.
    DefinirPrompt(nullptr);
    EXPECT_FALSE(TFuncoesIFood::Confirm("Deseja remover o registro selecionado?"));
    TPromptFixo sim(true), nao(false);
    DefinirPrompt(&sim);
    EXPECT_TRUE(TFuncoesIFood::Confirm("Deseja remover o registro selecionado?"));
    EXPECT_EQ(sim.FPergunta, "Deseja remover o registro selecionado?");
    DefinirPrompt(&nao);
    EXPECT_FALSE(TFuncoesIFood::Confirm("Outra?"));
    // The prompts above are locals, so the registered pointer must be cleared before they are
    // destroyed.
    DefinirPrompt(nullptr);
}

}  // namespace
}  // namespace pedivia
