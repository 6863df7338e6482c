// The sandbox's Merchant API answers, fetched with the program's own HTTP helper (TLS 1.2, the sandbox's
// CA trusted through [http] ca_file) and read into the program's records, as the iFood cycle will.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/api.h"
#include "ifood/merchant_credencial.h"
#include "ifood/merchant_pedido.h"
#include "ifood/merchant_polling.h"
#include "ifood/merchant_status.h"
#include "pasta_trabalho_teste.h"
#include "sandbox_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using Json = nlohmann::ordered_json;

// Reads the sandbox's raw answers into the program's credential, order, event and status records,
// calling the routes with TAPI directly. The fixture points ca_file at the sandbox, obtains a
// token and then sends its Merchant API calls through one shared TAPI, so api.resposeCode speaks
// only of the latest Consumir and must be checked before the next. Orders are created through a
// separate TAPI, which leaves that code alone. Event and status arrays are wrapped in an object
// first, because the records read them from a named member.
std::string Substituir(std::string texto, const std::string& de, const std::string& para) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again: a to aa turns aba into aabaa. The searched text must not be empty, as
    // that would match at every position.
    for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size()))
        texto.replace(p, de.size(), para);
    return texto;
}

class SandboxRegistrosTest : public ::testing::Test {
protected:
    SandboxRegistrosTest() {
        // The CA has to be configured before Token() makes the first HTTPS call at the end of this
        // constructor.
        config.Definir("http", "ca_file", sandbox.ArquivoCA().string());
        api.Dir_Log = "IFOOD\\";
        // Error statuses must come back as ordinary answers, because the tests look at 401 and 404
        // and at the body that comes with them.
        api.IdHTTP.RetornarErrosHTTP = true;
        token = Token();
    }

    // Exchanges the ready authorization code for a token. A credential that cannot be read is
    // recorded as a failure and gives an empty token; the ASSERT macros are not available here
    // because they need a function returning void.
    std::string Token() {
        TAPI tokenApi;
        tokenApi.URL = sandbox.Endereco() + "authentication/v1.0/oauth/token";
        tokenApi.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
        const TResultadoHTTP resposta = tokenApi.Postar(
            "grantType=authorization_code&clientId=sandbox-client&clientSecret=sandbox-secret&"
            "authorizationCode=SANDBOX-AUTORIZACAO&authorizationCodeVerifier=sandbox-verificador&"
            "refreshToken=");
        EXPECT_EQ(resposta.Status, 200);
        auto credencial = TMerchantCredencial::JsonToClasse(resposta.Corpo);
        EXPECT_TRUE(credencial);
        if (!credencial) return {};
        EXPECT_EQ(credencial->FExpiresIn, 21600);
        EXPECT_FALSE(credencial->FrefreshToken.empty());
        return credencial->FAccessToken;
    }

    // A Merchant API call as the client prepares it: JSON headers and the bearer token.
    std::string Consumir(TMethod metodo, const std::string& caminho, std::vector<std::string> params = {}) {
        api.URL = sandbox.Endereco() + caminho;
        api.Method = metodo;
        // Set on every call, even when empty, since the shared api would otherwise send the
        // parameters of the previous request again.
        api.Params = std::move(params);
        api.IdHTTP.Requisicao.ContentType = "application/json";
        // The token member is read anew for each call, so a test can swap it between requests.
        api.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer " + token);
        return api.Consumir();
    }

    std::string CriarPedido(const Json& descricao) {
        TAPI controle;
        controle.URL = sandbox.Endereco() + "_sandbox/pedidos";
        controle.IdHTTP.Requisicao.ContentType = "application/json";
        const TResultadoHTTP resposta = controle.Postar(descricao.dump());
        EXPECT_EQ(resposta.Status, 201) << resposta.Corpo;
        return Json::parse(resposta.Corpo)["id"];
    }

    // Null stands for an empty answer, the 204 of a poll with nothing pending. Nothing is
    // acknowledged here, so the events remain for the next poll.
    std::unique_ptr<TMerchantPolling> Polling() {
        const std::string eventos = Consumir(TMethod::GET, "order/v1.0/events:polling");
        if (eventos.empty()) return nullptr;
        return TMerchantPolling::FromJsonString("{\"items\":" + eventos + "}");
    }

    // Declared ahead of the configuration and the sandbox, so it is created before them and
    // destroyed after them.
    teste::TPastaTrabalhoTeste pasta;
    teste::TConfiguracaoTeste config;
    teste::TSandboxTeste sandbox{{"--semente", "3"}};
    TAPI api;
    std::string token;
};

TEST_F(SandboxRegistrosTest, PedidosDeTodosOsFormatosSaoLidosPelosRegistros) {
    // Fifteen types, three of them random, and nine payment methods make 24 orders.
    std::vector<Json> descricoes;
    for (const char* tipo : {"entrega_loja", "entrega_ifood", "retirada", "mesa", "agendado", "beneficios",
                             "desconto_taxa_entrega", "dinheiro_troco", "pizza", "taxas_adicionais",
                             "dois_pagamentos", "sem_itens", "aleatorio", "aleatorio", "aleatorio"})
        descricoes.push_back({{"tipo", tipo}});
    for (const char* pagamento : {"ONLINE", "CASH", "CREDIT", "DEBIT", "MEAL_VOUCHER", "FOOD_VOUCHER",
                                  "GIFT_CARD", "WALLET", "OTHER"})
        descricoes.push_back({{"tipo", "entrega_loja"}, {"pagamento", pagamento}});
    std::vector<std::string> ids;
    for (const auto& d : descricoes) ids.push_back(CriarPedido(d));

    const auto polling = Polling();
    ASSERT_TRUE(polling);
    // Events are expected in the order of creation, so position i means the same order in
    // descricoes, ids and FItems. The size must match first, or the loop could read past the end.
    ASSERT_EQ(polling->FItems.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto& evento = *polling->FItems[i];
        SCOPED_TRACE(descricoes[i].dump());
        EXPECT_EQ(evento.FfullCode, "PLACED");
        EXPECT_EQ(evento.FCode, "PLC");
        EXPECT_EQ(evento.ForderId, ids[i]);
        EXPECT_FALSE(evento.FCreatedAt.Vazio());

        const std::string texto = Consumir(TMethod::GET, "order/v1.0/orders/" + evento.ForderId);
        EXPECT_EQ(api.resposeCode, 200);
        // Declared outside the ASSERT_NO_THROW statement, whose own scope would end before the
        // checks that use it.
        std::unique_ptr<TMerchantPedido> pedido;
        ASSERT_NO_THROW(pedido = TMerchantPedido::FromJsonString(texto)) << texto;
        ASSERT_TRUE(pedido);
        EXPECT_EQ(pedido->FId, ids[i]);
        EXPECT_FALSE(pedido->FDisplayId.empty());
        EXPECT_FALSE(pedido->FCreatedAt.Vazio());
        ASSERT_TRUE(pedido->FMerchant && pedido->FCustomer && pedido->FTotal && pedido->FPayments);
        EXPECT_EQ(pedido->FMerchant->FName, "Cantina Bella Napoli");
        ASSERT_FALSE(pedido->FItems.empty());
        // The payments must add up to the order amount exactly, so a value lost while reading
        // shows here.
        Currency pago;
        for (const auto& m : pedido->FPayments->FMethods) pago += m->FValue;
        EXPECT_EQ(pago, pedido->FTotal->FOrderAmount);
        // The delivery record exists for DELIVERY orders and is null for the others.
        EXPECT_EQ(pedido->FDelivery != nullptr, pedido->FOrderType == "DELIVERY");
        if (pedido->FOrderTiming == "SCHEDULED") {
            ASSERT_TRUE(pedido->Fschedule);
            EXPECT_LT(pedido->FCreatedAt, pedido->Fschedule->FdeliveryDateTimeStart);
        }

        // Each event is acknowledged in its turn, which is what empties the queue for the last
        // poll.
        EXPECT_EQ(Consumir(TMethod::POST, "order/v1.0/events/acknowledgment",
                           {"[{\"id\":\"" + evento.FId + "\"}]"}),
                  "");
        EXPECT_EQ(api.resposeCode, 202);
    }
    EXPECT_FALSE(Polling());
    EXPECT_EQ(api.resposeCode, 204);
}

TEST_F(SandboxRegistrosTest, MudancasDeEstadoEEventosDeCancelamento) {
    // With evento null the order gets no PLACED event, so the poll below holds only what the calls
    // caused.
    const std::string confirmado = CriarPedido({{"tipo", "entrega_loja"}, {"evento", nullptr}});
    const std::string cancelado = CriarPedido({{"tipo", "retirada"}, {"evento", nullptr}});
    Consumir(TMethod::POST, "order/v1.0/orders/" + confirmado + "/confirm");
    EXPECT_EQ(api.resposeCode, 202);
    Consumir(TMethod::POST, "order/v1.0/orders/" + confirmado + "/dispatch");
    EXPECT_EQ(api.resposeCode, 202);
    Consumir(TMethod::POST, "order/v1.0/orders/" + cancelado + "/requestCancellation",
             {R"({"cancellationCode": "501", "reason": "Produto em falta"})"});
    EXPECT_EQ(api.resposeCode, 202);
    Consumir(TMethod::POST, "order/v1.0/orders/nao-existe/requestCancellation",
             {R"({"cancellationCode": "501", "reason": "x"})"});
    EXPECT_EQ(api.resposeCode, 404);

    const auto polling = Polling();
    ASSERT_TRUE(polling);
    std::vector<std::string> codigos;
    for (const auto& e : polling->FItems) codigos.push_back(e->FfullCode);
    EXPECT_EQ(codigos,
              (std::vector<std::string>{"CONFIRMED", "DISPATCHED", "CANCELLATION_REQUESTED", "CANCELLED"}));
    const auto& cancelamento = *polling->FItems[3];
    ASSERT_TRUE(cancelamento.FMetaData);
    EXPECT_EQ(cancelamento.FMetaData->FCANCEL_REASON, "Produto em falta");
    EXPECT_EQ(cancelamento.FMetaData->FCANCEL_ORIGIN, "RESTAURANT");
    EXPECT_EQ(cancelamento.FMetaData->FCANCEL_CODE, "501");
    EXPECT_FALSE(cancelamento.FMetaData->FPAYMENT_TYPE.empty());
    // The outcome names the request that led to it: the event at index 3 points to the id at index
    // 2.
    EXPECT_EQ(cancelamento.FMetaData->FCANCELLATION_REQUESTED_EVENT_ID, polling->FItems[2]->FId);
    ASSERT_TRUE(cancelamento.FMetaData->FCANCELLATION_OCCURRENCE);
    ASSERT_TRUE(cancelamento.FMetaData->FCANCELLATION_OCCURRENCE->FCONSUMER);
    EXPECT_EQ(cancelamento.FMetaData->FCANCELLATION_OCCURRENCE->FCONSUMER->FFINANCIAL_OCCURRENCE, "REFUND");
}

TEST_F(SandboxRegistrosTest, StatusDaLojaPelaRegraDoNull) {
    // Every null is turned into an empty string before reading, so an absent description arrives
    // as empty text. The replacement works on the raw text and would also change the letters null
    // inside a value.
    const std::string texto =
        Consumir(TMethod::GET, "merchant/v1.0/merchants/6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10/status");
    EXPECT_EQ(api.resposeCode, 200);
    const auto status =
        TMerchantStatus::FromJsonString("{\"Items\":" + Substituir(texto, "null", "\"\"") + "}");
    ASSERT_TRUE(status);
    ASSERT_EQ(status->FItems.size(), 1u);
    const auto& item = *status->FItems[0];
    EXPECT_TRUE(item.FAvailable);
    ASSERT_TRUE(item.FMessage);
    EXPECT_EQ(item.FMessage->FTitle, "Loja aberta");
    EXPECT_EQ(item.FMessage->FSubtitle, "Recebendo pedidos normalmente");
    EXPECT_EQ(item.FMessage->FDescription, "");
    ASSERT_TRUE(item.FReopenable);
    EXPECT_FALSE(item.FReopenable->FReopenable);
    EXPECT_EQ(item.FValidations.size(), 2u);
}

TEST_F(SandboxRegistrosTest, TokenRecusado) {
    // Consumir puts this member in its header, so replacing it is enough to be refused.
    token = "expirado";
    EXPECT_NE(Consumir(TMethod::GET, "order/v1.0/events:polling").find("invalid_token"), std::string::npos);
    EXPECT_EQ(api.resposeCode, 401);
}

}  // namespace
}  // namespace pedivia
