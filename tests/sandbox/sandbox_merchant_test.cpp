// The Merchant API client against the sandbox, linked through its ready authorization code: the first
// call obtains the token, and every request of the client is understood and answered as iFood would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ambiente_sandbox_ifood.h"
#include "ifood/merchant_ifood.h"
#include "ifood/merchant_pedido.h"
#include "ifood/merchant_polling.h"
#include "ifood/negociacao_ifood.h"

namespace pedivia {
namespace {

using Json = nlohmann::ordered_json;

// Runs TMerchantIfood through token, polling, order, acknowledgement, state changes and dispute
// answers, while the control routes create the orders and show what the sandbox recorded. A
// polling answer is a bare JSON array, so it is either wrapped in an object with an items member
// or handed to LerEventosPolling before the records can read it. Events return in later polls
// until ACK names them, which is why a test acknowledges what it has read before it counts again.
class SandboxMerchantTest : public teste::AmbienteSandboxIfood {
protected:
    teste::TPainelTeste painel;
};

TEST_F(SandboxMerchantTest, ClienteConversaComOSandbox) {
    TMerchantIfood cliente(dm, &painel);
    EXPECT_EQ(cliente.Statusloja(), "Loja aberta, Recebendo pedidos normalmente");
    // Both tokens are looked up in the database, since the client has to store what its first call
    // obtained.
    EXPECT_FALSE(banco.ConsultarValor("SELECT ifood_token FROM empresas").value_or("").empty());
    EXPECT_FALSE(banco.ConsultarValor("SELECT ifood_refreshtoken FROM empresas").value_or("").empty());
    // A poll without events gives an empty string, not an empty array, so it must be checked
    // before parsing.
    EXPECT_EQ(cliente.Polling(), "");

    const Json criado = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    const auto polling = TMerchantPolling::FromJsonString("{\"items\":" + cliente.Polling() + "}");
    ASSERT_TRUE(polling);
    ASSERT_EQ(polling->FItems.size(), 1u);
    EXPECT_EQ(polling->FItems[0]->ForderId, id);
    const auto pedido = TMerchantPedido::FromJsonString(cliente.BuscarPedido(id));
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->FDisplayId, criado["displayId"]);

    cliente.ACK(polling->FItems[0]->FId);
    EXPECT_EQ(cliente.Polling(), "");
    EXPECT_EQ(Controle("GET", "_sandbox/eventos")["reconhecidos"][0]["id"], polling->FItems[0]->FId);

    cliente.ConfimarPedido(id);
    EXPECT_EQ(cliente.PedidoProntoParaRetirar(id), 202);
    // The quotes in the reason show that the client escapes it: the recorded body below must hold
    // it exactly as passed.
    EXPECT_EQ(cliente.CancelarPedido(id, "501", "Cliente pediu \"cancelar\""), 202);
    EXPECT_EQ(cliente.CancelarPedido("desconhecido", "501", "x"), 404);
    const Json registro = Controle("GET", "_sandbox/pedidos/" + id);
    ASSERT_EQ(registro["acoes"].size(), 3u);
    EXPECT_EQ(registro["acoes"][0]["acao"], "confirm");
    EXPECT_EQ(registro["acoes"][1]["acao"], "readyToPickup");
    EXPECT_EQ(registro["acoes"][2]["corpo"],
              Json({{"cancellationCode", "501"}, {"reason", "Cliente pediu \"cancelar\""}}));
    EXPECT_EQ(registro["estado"], "CANCELLED");

    // The token is never in what the sandbox printed.
    const std::string token = banco.ConsultarValor("SELECT ifood_token FROM empresas").value_or("");
    // An empty token would be found in every line and fail this loop, so the check cannot pass for
    // want of a token.
    for (const auto& linha : sandbox.Saida()) EXPECT_EQ(linha.find(token), std::string::npos) << linha;
}

// The events of one poll, as the client reads them.
std::vector<std::unique_ptr<merchant::TItemPedidos>> Eventos(TMerchantIfood& cliente) {
    const std::string resposta = cliente.Polling();
    // An empty string is not valid JSON and has to be caught before parsing.
    if (resposta.empty()) return {};
    // The items are held by unique_ptr and must be moved out, since the record they come from ends
    // with this statement.
    return std::move(LerEventosPolling(resposta).lidos->FItems);
}

TEST_F(SandboxMerchantTest, PollingSoDaLojaPedidaENegociacaoComUmaRespostaNoPrazo) {
    TMerchantIfood cliente(dm, &painel);
    // This order belongs to another store, so only the event of the next one may reach the client.
    Controle("POST", "_sandbox/pedidos", {{"tipo", "retirada"}, {"merchantId", "outra-loja"}});
    const std::string id = Controle("POST", "_sandbox/pedidos", {{"tipo", "entrega_loja"}})["id"];
    auto eventos = Eventos(cliente);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0]->ForderId, id);
    EXPECT_EQ(eventos[0]->FmerchantId, teste::kMerchantSandbox);
    cliente.ACK(eventos[0]->FId);

    // The refund is given in cents: 800 arrives at the client as a maximum of 8.
    Controle("POST", "_sandbox/negociacoes", {{"pedido", id}, {"reembolso", 800}});
    eventos = Eventos(cliente);
    ASSERT_EQ(eventos.size(), 1u);
    ASSERT_EQ(eventos[0]->FfullCode, "HANDSHAKE_DISPUTE");
    const TNegociacaoIfood negociacao = LerNegociacao(eventos[0]->FTexto);
    EXPECT_EQ(negociacao.orderId, id);
    EXPECT_EQ(negociacao.acaoSemResposta, "ACCEPT_CANCELLATION");
    ASSERT_EQ(negociacao.alternativas.size(), 1u);
    EXPECT_EQ(negociacao.alternativas[0].valorMaximo, Currency::DeInteiro(8));
    EXPECT_GT(negociacao.prazo, TDateTime::AgoraUTC());
    cliente.ACK(eventos[0]->FId);

    // A rejection needs its reason, a refund stays within what iFood offers, and one answer is all.
    EXPECT_EQ(cliente.RecusarNegociacao(negociacao, ""), 400);
    // Asks for 9 where at most 8 is offered. Neither this 400 nor the one before it uses up the
    // single answer, as the acceptance that follows still gets 201.
    TAlternativaNegociacao demais = negociacao.alternativas[0];
    demais.valorMaximo = Currency::DeInteiro(9);
    EXPECT_EQ(cliente.ProporAlternativa(negociacao, demais), 400);
    EXPECT_EQ(cliente.AceitarNegociacao(negociacao), 201);
    EXPECT_EQ(cliente.AceitarNegociacao(negociacao), 409);
    TNegociacaoIfood desconhecida = negociacao;
    desconhecida.disputeId = "desconhecida";
    EXPECT_EQ(cliente.AceitarNegociacao(desconhecida), 404);

    eventos = Eventos(cliente);
    // One acceptance produces both events, the settlement first and the cancellation after it.
    ASSERT_EQ(eventos.size(), 2u);
    EXPECT_EQ(eventos[0]->FfullCode, "HANDSHAKE_SETTLEMENT");
    const TDesfechoNegociacao desfecho = LerDesfechoNegociacao(eventos[0]->FTexto);
    EXPECT_EQ(desfecho.status, "ACCEPTED");
    EXPECT_EQ(EfeitoDesfecho(desfecho, &negociacao), TEfeitoDesfecho::Cancelar);
    EXPECT_EQ(eventos[1]->FfullCode, "CANCELLED");
}

TEST_F(SandboxMerchantTest, PollingForaDeOrdemAindaSaiOrdenadoPeloCliente) {
    // This second sandbox has its own CA and address, so pedivia.ini is rewritten before the
    // client is created; the fixture's sandbox is left unused.
    teste::TSandboxTeste foraDeOrdem{{"--client-id", teste::ClientIdProducao, "--client-secret",
                                      teste::SecretProducao, "--eventos-fora-de-ordem", "1"}};
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("http", "ca_file", foraDeOrdem.ArquivoCA().string());
    ini.Escrever("ifood", "api", foraDeOrdem.Endereco());
    ini.Salvar(true);
    TMerchantIfood cliente(dm, &painel);
    const std::string id = foraDeOrdem.Controle("POST", "_sandbox/pedidos", Json{{"tipo", "retirada"}})["id"];
    foraDeOrdem.Controle("POST", "_sandbox/eventos", Json{{"pedido", id}, {"fullCode", "CANCELLED"}});
    const Json lista = Json::parse(cliente.Polling());
    ASSERT_EQ(lista.size(), 2u);
    // The raw answer must really hold the later event first, or the sorted result below would
    // prove nothing.
    EXPECT_EQ(lista[0]["fullCode"], "CANCELLED");
    const auto eventos = LerEventosPolling(lista.dump()).lidos;
    ASSERT_EQ(eventos->FItems.size(), 2u);
    EXPECT_EQ(eventos->FItems[0]->FfullCode, "PLACED");
    EXPECT_EQ(eventos->FItems[1]->FfullCode, "CANCELLED");
}

}  // namespace
}  // namespace pedivia
