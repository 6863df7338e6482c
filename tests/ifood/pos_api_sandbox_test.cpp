// The POS API client against the sandbox's older generation: the password grant and what it stores,
// the polling with its 404 for "no events", the orders read into their own record, every state change
// on the older paths, and the token renewed after iFood refused it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambiente_pos_api.h"
#include "ifood/merchant_polling.h"
#include "ifood/pos_api_ifood.h"

namespace pedivia {
namespace {

using teste::AmbientePosApi;

// Drives TPosAPIIFood through whole calls and checks each from several sides: the status the
// client reports, the token columns in empresas, the log and panel lines, and what the sandbox
// recorded as received. No test logs in explicitly; the first Polling asks for the token and
// stores it in the company row, and later calls reuse it until it is refused. The sandbox's call
// counts add up over a test, so a count checked late also covers the earlier calls.
class PosApiSandbox : public AmbientePosApi {
protected:
    PosApiSandbox() {
        // What the Merchant generation stored must survive a POS API token.
        banco.Executar(
            "UPDATE empresas SET ifood_refreshtoken = 'renovacao-merchant', ifood_usercode = 'AB12' "
            "WHERE emp_001 = 1");
    }

    // Matches any part of a message, so a caller can pass just the fixed start of a line and leave
    // out a tail that varies, such as the validity date.
    bool NoPainel(const std::string& linha) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(linha) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PosApiSandbox, TokenPorSenhaGuardaSoTokenEValidade) {
    TPosAPIIFood cliente(dm, &painel);
    // This one call makes two requests, the password grant and then the poll. The 404 checked next
    // is therefore the poll's answer, and SemEventos is what tells an empty queue from a failure,
    // which also has no events to give.
    EXPECT_EQ(cliente.Polling(), "");
    EXPECT_EQ(cliente.UltimoStatus(), 404);
    EXPECT_TRUE(cliente.SemEventos());
    EXPECT_TRUE(NoPainel("Token gerado com sucesso, validade: "));
    EXPECT_EQ(painel.Mensagens().back(), "sem pedidos novos");

    const std::string token = Valor("SELECT ifood_token FROM empresas");
    EXPECT_FALSE(token.empty());
    // Valid for the sandbox's 21600 seconds less the ten minutes of margin.
    EXPECT_EQ(
        Valor("SELECT abs(extract(epoch FROM ifood_validade - localtimestamp) - 21000) < 60 FROM empresas"),
        "t");
    EXPECT_EQ(Valor("SELECT ifood_refreshtoken FROM empresas"), "renovacao-merchant");
    EXPECT_EQ(Valor("SELECT ifood_usercode FROM empresas"), "AB12");

    const Json pedidos = Chamadas("/oauth/token");
    // Stops the test here when the count is wrong, because pedidos[0] is read right after.
    ASSERT_EQ(pedidos.size(), 1u);
    const std::string corpo = pedidos[0]["corpo"];
    // The separators are part of each fragment, so the test fixes the form encoding and the field
    // names, and also that username follows grant_type directly.
    for (const char* campo :
         {"client_id=", "&client_secret=", "&grant_type=password&username=", "&password="})
        EXPECT_NE(corpo.find(campo), std::string::npos) << corpo;
    EXPECT_EQ(pedidos[0]["tipoConteudo"], "application/x-www-form-urlencoded");
    // Written to the main daily log, never the secrets or the token.
    const std::string logs = TextoDosLogs();
    EXPECT_NE(logs.find("Iniciando geração do Token"), std::string::npos);
    // An empty string is found at position 0 of any text, so this loop would fail on an empty
    // token even if nothing had leaked.
    for (const std::string& segredo :
         {std::string(teste::SenhaPosApi), std::string(teste::SecretProducao), token})
        EXPECT_EQ(logs.find(segredo), std::string::npos) << segredo;
    for (const std::string& linha : sandbox.Saida())
        EXPECT_EQ(linha.find(teste::SenhaPosApi), std::string::npos);

    // The token is used, not asked for again.
    cliente.Polling();
    // Still 1 after the second poll: the stored validity lies about 21000 seconds ahead, so the
    // client takes the token from the first grant.
    EXPECT_EQ(Chamadas("/oauth/token").size(), 1u);
}

TEST_F(PosApiSandbox, SenhaRecusadaFicaNoLogENoPainel) {
    // Changed before the client is built, so the wrong password is in the row at whatever moment
    // the client reads it.
    banco.Executar("UPDATE empresas SET ifood_senha = 'outra-senha' WHERE emp_001 = 1");
    TPosAPIIFood cliente(dm, &painel);
    cliente.Polling();
    EXPECT_EQ(cliente.UltimoStatus(), 401);
    // A refused call must not look like an empty queue: with 401 SemEventos is false, where the
    // 404 of the previous test made it true.
    EXPECT_FALSE(cliente.SemEventos());
    // coalesce makes the check hold whether the column is NULL or an empty text; either way no
    // token was stored.
    EXPECT_EQ(Valor("SELECT coalesce(ifood_token, '') FROM empresas"), "");
    EXPECT_NE(TextoDosLogs().find(" - TPosAPIIFood.GerarToken: HTTP/1.1 401 Unauthorized"),
              std::string::npos);
    // The refusal of the request makes the next one ask again, and the operator hears it failed.
    cliente.Polling();
    // Two polls, two grants in total: a refused grant is not repeated within the same call.
    EXPECT_EQ(Chamadas("/oauth/token").size(), 2u);
    EXPECT_TRUE(NoPainel("O IFOOD recusou o token e não foi possível renová-lo: HTTP/1.1 401 Unauthorized"));
    EXPECT_EQ(TextoDosLogs().find("outra-senha"), std::string::npos);
}

TEST_F(PosApiSandbox, TokenRecusadoERenovadoNaChamadaSeguinte) {
    TPosAPIIFood cliente(dm, &painel);
    cliente.Polling();
    const std::string primeiro = Valor("SELECT ifood_token FROM empresas");
    // Revokes the token on the sandbox's side only. The row keeps a token whose date is still
    // good, so the client can learn of the refusal only from a 401.
    Controle("POST", "_sandbox/tokens/revogar");
    cliente.Polling();
    // The call that meets the refusal is not repeated by itself; it ends with 401, and the
    // following one renews the token first. The three polls thus end in 404, 401 and 404, with two
    // grants between them.
    EXPECT_EQ(cliente.UltimoStatus(), 401);
    cliente.Polling();
    EXPECT_EQ(cliente.UltimoStatus(), 404);
    EXPECT_EQ(Chamadas("/oauth/token").size(), 2u);
    EXPECT_NE(Valor("SELECT ifood_token FROM empresas"), primeiro);
    EXPECT_NE(TextoDosLogs().find("O IFOOD recusou o token (401): iniciando geração do Token"),
              std::string::npos);
}

TEST_F(PosApiSandbox, EventosPedidoEMudancasNosCaminhosAntigos) {
    TPosAPIIFood cliente(dm, &painel);
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", "CASH"}});
    const std::string referencia = criado["id"];

    // Polling returns a bare JSON list, while the record is read from an object, so the list is
    // wrapped under "items".
    const auto polling = TMerchantPolling::FromJsonString("{\"items\":" + cliente.Polling() + "}");
    ASSERT_TRUE(polling);
    ASSERT_EQ(polling->FItems.size(), 1u);
    EXPECT_EQ(polling->FItems[0]->FfullCode, "PLACED");
    EXPECT_EQ(polling->FItems[0]->ForderId, referencia);

    // LerPedido keeps the order inside the client, where IdPedido, NumeroPedido and FPedido then
    // read it. TemPedido is asserted before FPedido is dereferenced.
    cliente.LerPedido(cliente.BuscarPedido(referencia));
    ASSERT_TRUE(cliente.TemPedido());
    EXPECT_EQ(cliente.IdPedido(), referencia);
    EXPECT_EQ(cliente.NumeroPedido(), criado["displayId"]);
    // The record's own FId differs from the reference. The calls below take the reference, which
    // IdPedido gives, so FId must not be passed in its place.
    EXPECT_NE(cliente.FPedido->FId, referencia);
    EXPECT_FALSE(cliente.FPedido->FItems.empty());
    ASSERT_TRUE(cliente.FPedido->FdeliveryMethod);
    EXPECT_EQ(cliente.FPedido->FdeliveryMethod->Fmode, "DELIVERY");
    ASSERT_FALSE(cliente.FPedido->FPayments.empty());
    EXPECT_EQ(cliente.FPedido->FPayments[0]->FName, "DINHEIRO");

    // Acknowledgment takes the event's id, not the order's.
    cliente.ACK(polling->FItems[0]->FId);
    EXPECT_TRUE(NaLista("reconhecidos", polling->FItems[0]->FId));

    // The order of these calls matters to the checks below: the expected action list follows it
    // one by one, and the cancellation is looked up at index 6, the seventh action.
    cliente.ConfirmarIntegracao(referencia);
    cliente.ConfimarPedido(referencia);
    cliente.ConfirmarDispacho(referencia);
    EXPECT_EQ(cliente.UltimoStatus(), 202);
    EXPECT_EQ(cliente.PedidoProntoParaRetirar(referencia), 202);
    cliente.ConfirmarCancelamentoNegado(referencia);
    cliente.ConfirmarCancelamento(referencia);
    // The quotes inside the reason test the escaping of the JSON body; unescaped, they would end
    // the string early.
    cliente.CancelarPedido(referencia, "501", "Cliente pediu \"cancelar\"");
    EXPECT_EQ(cliente.UltimoStatus(), 202);
    EXPECT_EQ(Acoes(referencia),
              (std::vector<std::string>{"integration", "confirmation", "dispatch", "readyToDeliver",
                                        "consumerCancellationDenied", "consumerCancellationAccepted",
                                        "cancellationRequested"}));
    const Json registro = Controle("GET", "_sandbox/pedidos/" + referencia);
    // On this older path the reason travels as "details", with its inner quotes intact.
    EXPECT_EQ(registro["acoes"][6]["corpo"],
              Json({{"cancellationCode", "501"}, {"details", "Cliente pediu \"cancelar\""}}));
    EXPECT_EQ(registro["estado"], "CANCELLED");
    for (const char* linha :
         {"Pedido integrado no IFOOD referencia: ", "Pedido Confirmado no IFOOD referencia: ",
          "Pedido dispachado no IFOOD referencia: ", "cancelamento do pedido negado no IFOOD referencia: ",
          "Pedido cancelado Confirmado no IFOOD referencia: ",
          "Solicitação de cancelamento no IFOOD referencia: "})
        EXPECT_TRUE(NoPainel(linha + referencia)) << linha;

    // Every call carried the token the password grant gave.
    for (const Json& chamada : Chamadas("/v"))
        EXPECT_EQ(chamada["autorizacao"].get<std::string>().rfind("Bearer ", 0), 0u) << chamada.dump();
}

}  // namespace
}  // namespace pedivia
