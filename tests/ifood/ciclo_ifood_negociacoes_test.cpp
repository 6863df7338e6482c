// The iFood cycle's negotiation questions against an HTTPS fake of iFood: what the consumer wrote
// reaches the operator's question, on one line whatever it holds.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "ifood/ciclo_ifood.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

// One negotiation event goes through a whole cycle: the poll delivers a dispute whose texts hold
// control characters, the order's details supply the short number 7788, and PerguntasNegociacoes()
// then returns what the operator would be asked. The test needs the cycle to run first, since the
// questions come from the events it took in.
class CicloIfoodPerguntas : public teste::AmbienteMerchant {
protected:
    CicloIfoodPerguntas() {
        banco.Executar("UPDATE empresas SET ifood_ativo = true WHERE emp_001 = 1");
        Responder("GET", "/merchant/v1\\.0/merchants/.*/status", {200, "[]"});
        Responder("POST", "/order/v1\\.0/events/acknowledgment", {202, ""});
        Responder("GET", "/order/v1\\.0/orders/.*", {200, R"({"id":"pedido-negociado","displayId":"7788"})"});
        // dump() escapes the line breaks and the escape character, so the answer is valid JSON and
        // the cycle gets the raw characters back once it is parsed. The expiry in 2099 keeps the
        // dispute open whatever day the test runs.
        const nlohmann::json disputa = {
            {"id", "ev-disputa"},
            {"code", "HSD"},
            {"fullCode", "HANDSHAKE_DISPUTE"},
            {"orderId", "pedido-negociado"},
            {"createdAt", "2024-05-10T15:00:00.000Z"},
            {"metadata",
             {{"disputeId", "disputa-1"},
              {"action", "CANCELLATION"},
              {"message", "Veio frio\n\x1b[2JLinha forjada"},
              {"timeoutAction", "ACCEPT_CANCELLATION"},
              {"expiresAt", "2099-01-01T00:00:00Z"},
              {"alternatives", {{{"id", "alt-1"}, {"type", "REFUND\r\nOUTRA"}}}}}}};
        Responder("GET", "/order/v1\\.0/events:polling", {200, nlohmann::json::array({disputa}).dump()});
    }
};

TEST_F(CicloIfoodPerguntas, PalavrasDoClienteFicamNumaLinhaDaPergunta) {
    TCicloIfood ciclo(dm, &painel, {[](auto) {}, [](const std::string&) {}, {}, {}, {}, {}},
                      std::make_unique<TMerchantIfood>(dm, &painel));
    ciclo.PedidoIFoodVersaoMerchant();
    const auto perguntas = ciclo.PerguntasNegociacoes();
    ASSERT_EQ(perguntas.size(), 1u);
    const auto umaLinha = [](const std::string& texto) {
        // Without the cast, a signed char would make UTF-8 bytes negative and thus below 0x20: the
        // first byte of "ç", 0xC3, would be -61 instead of 195, and accented text would count as a
        // control character.
        for (const char c : texto)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return false;
        return true;
    };
    EXPECT_TRUE(umaLinha(perguntas[0].pergunta)) << perguntas[0].pergunta;
    EXPECT_NE(perguntas[0].pergunta.find("pedido 7788"), std::string::npos);
    // The two halves of the message are sought apart, which leaves open what replaces the
    // characters between them.
    EXPECT_NE(perguntas[0].pergunta.find("Veio frio"), std::string::npos);
    EXPECT_NE(perguntas[0].pergunta.find("Linha forjada"), std::string::npos);
    // The count is asserted first because the loop below would pass on an empty list.
    ASSERT_EQ(perguntas[0].opcoes.size(), 4u);
    for (const std::string& opcao : perguntas[0].opcoes) EXPECT_TRUE(umaLinha(opcao)) << opcao;
}

}  // namespace
}  // namespace pedivia
