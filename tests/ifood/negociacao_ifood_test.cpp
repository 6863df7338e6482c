// Negotiation events as iFood's documentation shows them, and what each settlement does to the sale.
#include "ifood/negociacao_ifood.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ifood/negociacoes_abertas.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

using Json = nlohmann::json;

// Checks how iFood's negotiation events are read, kept on disk and turned into an effect on the
// sale. Disputa builds one well-formed dispute, which the tests copy and alter one member at a
// time. A dispute is parsed by LerNegociacao and held by TNegociacoesAbertas until closed; a later
// settlement is combined with it to decide what happens to the order.
Json Disputa() {
    return {{"id", "d74ac331"},
            {"fullCode", "HANDSHAKE_DISPUTE"},
            {"orderId", "6211e666"},
            {"metadata",
             {{"action", "CANCELLATION"},
              {"alternatives",
               {{{"id", "9945f8f1"},
                 {"type", "REFUND"},
                 {"metadata", {{"maxAmount", {{"currency", "BRL"}, {"value", "800"}}}}}}}},
              {"disputeId", "0a2d440f-98f3"},
              {"expiresAt", "2024-04-25T18:09:46.798698Z"},
              {"handshakeType", "AFTER_DELIVERY"},
              {"message", "Testando"},
              {"timeoutAction", "REJECT_CANCELLATION"}}}};
}

TEST(Negociacao, LeADisputaComPrazoEAlternativa) {
    const TNegociacaoIfood n = LerNegociacao(Disputa().dump());
    EXPECT_EQ(n.disputeId, "0a2d440f-98f3");
    EXPECT_EQ(n.orderId, "6211e666");
    // The deadline arrives with microseconds and is kept to the millisecond, the rest being cut:
    // .798698 becomes .798.
    EXPECT_EQ(n.prazo, *LerISO8601("2024-04-25T18:09:46.798Z"));
    ASSERT_EQ(n.alternativas.size(), 1u);
    // The maximum amount is text in cents, so "800" means R$ 8,00.
    EXPECT_EQ(n.alternativas[0].valorMaximo, Currency::DeInteiro(8));
    // The deadline is stored in UTC and converted to local time only for the operator's text. Its
    // last words come from timeoutAction, here REJECT_CANCELLATION.
    EXPECT_EQ(TextoNegociacao(n, "1234"),
              "Negociação iFood: o cliente pede cancelamento do pedido 1234 (\"Testando\"); responda até " +
                  FormatarDataHora("dd/mm/yyyy hh:nn", n.prazo.UTCParaLocal()) +
                  "; sem resposta, o iFood recusa o cancelamento");
    EXPECT_EQ(TextoAlternativa(n.alternativas[0]), "Propor reembolso de R$ 8,00");
}

TEST(Negociacao, DisputaMalFormadaERecusada) {
    for (const auto& [chave, valor] : std::vector<std::pair<const char*, Json>>{
             {"disputeId", "../../merchant"}, {"disputeId", nullptr}, {"expiresAt", "amanhã"}}) {
        // Each round starts from a fresh dispute, so exactly one member is bad at a time.
        Json d = Disputa();
        d["metadata"][chave] = valor;
        EXPECT_THROW(LerNegociacao(d.dump()), std::runtime_error) << chave << " " << valor;
    }
    Json d = Disputa();
    d["orderId"] = "../orders/outro";
    EXPECT_THROW(LerNegociacao(d.dump()), std::runtime_error);
    d["fullCode"] = "HANDSHAKE_SETTLEMENT";
    d["metadata"]["status"] = "ACCEPTED";
    EXPECT_THROW(LerDesfechoNegociacao(d.dump()), std::runtime_error);
    // With only the order id put right, the same settlement is accepted, which shows that the id
    // was what caused the refusal above.
    d["orderId"] = "6211e666";
    EXPECT_EQ(LerDesfechoNegociacao(d.dump()).orderId, "6211e666");
}

class NegociacoesAbertasTest : public teste::TPastaTeste {};

TEST_F(NegociacoesAbertasTest, UmReinicioAindaConheceAsAbertasENaoAsEncerradas) {
    Json outra = Disputa();
    outra["metadata"]["disputeId"] = "1b3e551a";
    outra["metadata"]["expiresAt"] = "2099-01-01T00:00:00Z";
    {
        // The inner block destroys this object before another is built on the same folder, so
        // whatever the second one knows must have come from disk.
        TNegociacoesAbertas abertas(Pasta());
        ASSERT_TRUE(abertas.Abrir(LerNegociacao(Disputa().dump()), Disputa().dump()));
        ASSERT_TRUE(abertas.Abrir(LerNegociacao(outra.dump()), outra.dump()));
        // Opening a dispute that is already open returns false, so a repeated event can be told
        // from a new one.
        EXPECT_FALSE(abertas.Abrir(LerNegociacao(outra.dump()), outra.dump()));
        abertas.Encerrar("0a2d440f-98f3");
    }
    // A file cut off halfway must not stop the next start from loading the others.
    Escrever(Pasta() / "negociacao_truncada.txt", "{\"metadata\":");

    const TNegociacoesAbertas depois(Pasta());
    EXPECT_EQ(depois.Buscar("0a2d440f-98f3"), nullptr);
    const TNegociacaoIfood* guardada = depois.Buscar("1b3e551a");
    ASSERT_NE(guardada, nullptr);
    EXPECT_EQ(guardada->orderId, "6211e666");
    ASSERT_EQ(guardada->alternativas.size(), 1u);
    EXPECT_EQ(guardada->alternativas[0].valorMaximo, Currency::DeInteiro(8));
    // The question is asked as of 2030, and the dispute left open runs until 2099, so it is still
    // waiting for an answer.
    const auto aguardando = depois.AguardandoResposta(*LerISO8601("2030-01-01T00:00:00Z"));
    ASSERT_EQ(aguardando.size(), 1u);
    EXPECT_EQ(aguardando[0].disputeId, "1b3e551a");
}

struct TCasoEfeito {
    const char* status;
    const char* acao;
    const char* semResposta;
    bool conhecida;
    bool reembolso;
    TEfeitoDesfecho efeito;
};

TEST(Negociacao, EfeitoDeCadaDesfecho) {
    // An expired negotiation follows its timeout action: ACCEPT_CANCELLATION cancels and
    // REJECT_CANCELLATION does nothing. A rejected one does nothing even when the timeout action
    // would have accepted.
    const TCasoEfeito casos[] = {
        {"ACCEPTED", "CANCELLATION", "REJECT_CANCELLATION", true, false, TEfeitoDesfecho::Cancelar},
        {"ACCEPTED", "PARTIAL_CANCELLATION", "VOID", true, false, TEfeitoDesfecho::ReembolsoParcial},
        {"REJECTED", "CANCELLATION", "ACCEPT_CANCELLATION", true, false, TEfeitoDesfecho::Nenhum},
        {"EXPIRED", "CANCELLATION", "ACCEPT_CANCELLATION", true, false, TEfeitoDesfecho::Cancelar},
        {"EXPIRED", "CANCELLATION", "REJECT_CANCELLATION", true, false, TEfeitoDesfecho::Nenhum},
        {"ALTERNATIVE_REPLIED", "CANCELLATION", "VOID", true, true, TEfeitoDesfecho::ReembolsoParcial},
        // Not known here: only iFood's CANCELLED event cancels the sale.
        {"ACCEPTED", "CANCELLATION", "VOID", false, false, TEfeitoDesfecho::Nenhum},
    };
    for (const TCasoEfeito& c : casos) {
        TNegociacaoIfood n;
        n.acao = c.acao;
        n.acaoSemResposta = c.semResposta;
        TDesfechoNegociacao d;
        d.status = c.status;
        if (c.reembolso) d.alternativa = TAlternativaNegociacao{"a", "REFUND", Currency::DeInteiro(5), "BRL"};
        // A null pointer stands for a dispute this program has no record of; without its action,
        // even ACCEPTED has no effect.
        EXPECT_EQ(EfeitoDesfecho(d, c.conhecida ? &n : nullptr), c.efeito) << c.status << " " << c.acao;
    }
}

}  // namespace
}  // namespace pedivia
