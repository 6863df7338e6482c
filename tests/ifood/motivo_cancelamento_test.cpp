// The reasons iFood allows for a cancellation, and the one chosen for the operator's words.
#include "ifood/motivo_cancelamento.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

// Checks how an operator's free wording is matched to one of the cancellation reasons iFood
// allows, and how that list is read from JSON. The choice always comes from the list passed in,
// with a flag telling whether it was an exact match, and an empty list gives no choice.
const std::vector<TMotivoCancelamento> Permitidos = {{"501", "PROBLEMAS DE SISTEMA"},
                                                     {"503", "ITEM INDISPONIVEL"},
                                                     {"504", "RESTAURANTE SEM MOTOBOY"},
                                                     {"507", "CLIENTE GOLPISTA / TROTE"},
                                                     {"509", "DIFICULDADES INTERNAS DO RESTAURANTE"}};

// A leading code or the same description, ignoring case, spacing and punctuation, counts as exact.
// Similar words give a choice that is not exact, and wording that matches nothing falls back to
// 501.
TEST(MotivoCancelamento, EscolheOPermitidoQueOOperadorQuisDizer) {
    struct Caso {
        const char* motivoPdv;
        const char* codigo;
        bool exato;
    } casos[] = {
        {"504", "504", true},
        {"503 - acabou o queijo", "503", true},
        {"restaurante sem motoboy", "504", true},
        {"Restaurante  sem   MOTOBOY!", "504", true},
        {"Item indisponível no estoque", "503", false},
        {"itens indisponíveis", "503", false},
        {"dificuldade interna", "509", false},
        {"Cliente desistiu", "501", false},  // sharing "cliente" does not make a fraud
        {"", "501", false},
        {"999 sem código conhecido", "501", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.motivoPdv);
        // Starts as the opposite of the expected value, so the check passes only if the function
        // really sets it.
        bool exato = !caso.exato;
        const auto escolhido = EscolherMotivoCancelamento(caso.motivoPdv, Permitidos, exato);
        ASSERT_TRUE(escolhido);
        EXPECT_EQ(escolhido->codigo, caso.codigo);
        EXPECT_EQ(exato, caso.exato);
    }
    bool exato = true;
    // With nothing allowed there is no fallback, and the flag is cleared from true.
    EXPECT_FALSE(EscolherMotivoCancelamento("qualquer", {}, exato));
    EXPECT_FALSE(exato);
}

TEST(MotivoCancelamento, LeALista) {
    const auto motivos = LerMotivosCancelamento(
        R"([{"cancelCodeId":"501","description":"PROBLEMAS DE SISTEMA"},{"cancelCodeId":"503"}])");
    ASSERT_EQ(motivos.size(), 2u);
    EXPECT_EQ(motivos[0].codigo, "501");
    EXPECT_EQ(motivos[0].descricao, "PROBLEMAS DE SISTEMA");
    // A missing description becomes blank, but a code that is missing or not text rejects the
    // list.
    EXPECT_EQ(motivos[1].descricao, "");
    EXPECT_TRUE(LerMotivosCancelamento("[]").empty());
    for (const char* ruim : {"", "{}", R"([{"description":"x"}])", R"([{"cancelCodeId":501}])", "[1]"})
        EXPECT_THROW(LerMotivosCancelamento(ruim), std::runtime_error) << ruim;
}

}  // namespace
}  // namespace pedivia
