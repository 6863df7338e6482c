// The order lifecycle as the sandbox plays iFood, through the Merchant API client: the reasons a
// cancellation may give, requests that fail, the confirmation deadline, the state checks and the
// published request limits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "ambiente_sandbox_ifood.h"
#include "espera_teste.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// Takes orders through confirmation, dispatch and cancellation with TMerchantIfood, then reads the
// outcome through the sandbox's control routes. The status the client returns only says whether a
// request was received; what became of the order shows in its pending events and its recorded
// state. The fixture passes extra options down to the sandbox, which a derived fixture uses to
// shorten the confirmation deadline and lift the request limits. Each test gets a sandbox of its
// own, so orders, events and request counts start afresh.
class SandboxCicloDeVidaTest : public teste::AmbienteSandboxIfood {
protected:
    explicit SandboxCicloDeVidaTest(std::vector<std::string> opcoes = {})
        : teste::AmbienteSandboxIfood(std::move(opcoes)) {}

    // The fullCodes of the order's pending events, in order.
    std::vector<std::string> Eventos(const std::string& pedido) {
        std::vector<std::string> codigos;
        // The answer covers the events of all orders in the sandbox, so the loop keeps only those
        // of the order asked for.
        const Json eventos = Controle("GET", "_sandbox/eventos");
        for (const Json& e : eventos["pendentes"])
            if (e["orderId"] == pedido) codigos.push_back(e["fullCode"]);
        return codigos;
    }
    std::vector<std::string> Codigos(const std::vector<TMotivoCancelamento>& motivos) {
        std::vector<std::string> codigos;
        for (const auto& m : motivos) codigos.push_back(m.codigo);
        return codigos;
    }
};

TEST_F(SandboxCicloDeVidaTest, CancelamentoSoComMotivoPermitidoEAFalhaVemComoEvento) {
    TMerchantIfood cliente(dm);
    const std::string id = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    const auto antes = cliente.MotivosCancelamento(id);
    ASSERT_TRUE(antes);
    ASSERT_FALSE(antes->empty());
    EXPECT_EQ(antes->front().codigo, "501");
    EXPECT_FALSE(antes->front().descricao.empty());
    EXPECT_EQ(cliente.ConfimarPedido(id), 202);
    // Some reasons are only offered before the confirmation.
    const auto depois = cliente.MotivosCancelamento(id);
    ASSERT_TRUE(depois);
    EXPECT_LT(depois->size(), antes->size());
    // An unknown order gives nullopt, which keeps a failed query apart from an order that has no
    // reason to offer.
    EXPECT_EQ(cliente.MotivosCancelamento("desconhecido"), std::nullopt);

    // A code that is not among the reasons is received (202) and then fails.
    EXPECT_EQ(cliente.CancelarPedido(id, "999", "qualquer"), 202);
    EXPECT_EQ(Eventos(id), (std::vector<std::string>{"PLACED", "CONFIRMED", "CANCELLATION_REQUESTED",
                                                     "CANCELLATION_REQUEST_FAILED"}));
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + id)["estado"], "CONFIRMED");

    // An order set to refuse its cancellation fails with the reason given.
    Controle("POST", "_sandbox/pedidos/" + id, {{"recusarCancelamento", "O pedido já saiu para entrega"}});
    EXPECT_EQ(cliente.CancelarPedido(id, "501", "desistiu"), 202);
    // The order already has an earlier failure event in the list, so the new one is taken from the
    // end.
    const Json pendentes = Controle("GET", "_sandbox/eventos")["pendentes"];
    ASSERT_FALSE(pendentes.empty());
    EXPECT_EQ(pendentes.back()["fullCode"], "CANCELLATION_REQUEST_FAILED");
    EXPECT_EQ(pendentes.back()["metadata"]["CANCEL_REASON"], "O pedido já saiu para entrega");

    // An empty reason lifts the refusal, after which the same code cancels the order.
    Controle("POST", "_sandbox/pedidos/" + id, {{"recusarCancelamento", ""}});
    EXPECT_EQ(cliente.CancelarPedido(id, "501", "desistiu"), 202);
    EXPECT_EQ(Eventos(id).back(), "CANCELLED");
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + id)["estado"], "CANCELLED");
}

TEST_F(SandboxCicloDeVidaTest, EstadoDoPedidoRecusaDespachoDeRetiradaEAcaoEmCancelado) {
    TMerchantIfood cliente(dm);
    const std::string retirada = Controle("POST", "_sandbox/pedidos", {{"tipo", "retirada"}})["id"];
    // The outcome of a dispatch is read from UltimoStatus, so it is checked before the client
    // sends anything else.
    cliente.ConfirmarDispacho(retirada);
    EXPECT_EQ(cliente.UltimoStatus(), 400);
    // The refused dispatch leaves the pickup order usable.
    EXPECT_EQ(cliente.PedidoProntoParaRetirar(retirada), 202);

    const std::string cancelado = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    EXPECT_EQ(cliente.CancelarPedido(cancelado, "501", "x"), 202);
    EXPECT_EQ(cliente.ConfimarPedido(cancelado), 400);
    cliente.ConfirmarDispacho(cancelado);
    EXPECT_EQ(cliente.UltimoStatus(), 400);
    EXPECT_EQ(cliente.CancelarPedido(cancelado, "501", "x"), 400);
    EXPECT_EQ(cliente.MotivosCancelamento(cancelado), std::nullopt);
    // One accepted cancellation followed by a refused confirmation, dispatch and second
    // cancellation must leave a single recorded action.
    const Json registro = Controle("GET", "_sandbox/pedidos/" + cancelado);
    EXPECT_EQ(registro["acoes"].size(), 1u) << "a refused action is not taken";
}

TEST_F(SandboxCicloDeVidaTest, LimitePublicadoDeSolicitacoesDeCancelamentoResponde429) {
    TMerchantIfood cliente(dm);
    // Requests for an unknown order count towards the limit too: 300 answers of 404 use it up and
    // the next one gets 429.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(cliente.CancelarPedido("desconhecido", "501", "x"), 404) << i;
    EXPECT_EQ(cliente.CancelarPedido("desconhecido", "501", "x"), 429);
    // Other routes keep their own count.
    const std::string id = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    EXPECT_EQ(cliente.ConfimarPedido(id), 202);
}

// Lifts the request limits as well as shortening the deadline, because its test sends 310
// cancellation requests, more than the 300 the limit lets through.
class SandboxPrazoCurtoTest : public SandboxCicloDeVidaTest {
protected:
    SandboxPrazoCurtoTest()
        : SandboxCicloDeVidaTest({"--prazo-confirmacao", "1", "--limites-ifood", "nao"}) {}
};

TEST_F(SandboxPrazoCurtoTest, PedidoNaoConfirmadoNoPrazoECanceladoPeloIfood) {
    TMerchantIfood cliente(dm);
    // The two orders differ only in the confirmation, so the fate of each can be put down to the
    // deadline.
    const std::string esquecido = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    const std::string confirmado = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    EXPECT_EQ(cliente.ConfimarPedido(confirmado), 202);
    // No request cancels the forgotten order, so its state is asked for again and again, for at
    // most 20 seconds.
    ASSERT_TRUE(teste::EsperarQue(
        [&] {
            cliente.Polling();
            return Controle("GET", "_sandbox/pedidos/" + esquecido)["estado"] == "CANCELLED";
        },
        20s));
    const Json pendentes = Controle("GET", "_sandbox/eventos")["pendentes"];
    // Without this flag the checks in the loop would be skipped unnoticed if no matching event
    // existed.
    bool cancelamento = false;
    for (const Json& e : pendentes)
        if (e["orderId"] == esquecido && e["fullCode"] == "CANCELLED") {
            cancelamento = true;
            EXPECT_EQ(e["metadata"]["TIMEOUT_EVENT"], true);
            EXPECT_EQ(e["metadata"]["CANCEL_ORIGIN"], "IFOOD");
        }
    EXPECT_TRUE(cancelamento);
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + confirmado)["estado"], "CONFIRMED");
    // No limits with "--limites-ifood nao".
    for (int i = 0; i < 310; ++i) ASSERT_EQ(cliente.CancelarPedido("desconhecido", "501", "x"), 404) << i;
}

}  // namespace
}  // namespace pedivia
