// A run of iFood cycles as the import makes them (token, polling, order, postal-code lookup, ack) keeps
// one connection to iFood and one to the postal-code service, counted on each fake's side.
#include <gtest/gtest.h>

#include "common/ini.h"
#include "db/consulta_cep.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

using teste::TRespostaFake;
using teste::TServidorFake;

// Points the postal-code lookup at a second fake through pedivia.ini, since TConsultaCep is built
// without arguments and the test has no other way to hand it an address.
class MerchantConexoesTest : public teste::AmbienteMerchant {
protected:
    MerchantConexoesTest() {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("postal_code", "url", cep.Endereco("/ws/"));
        ini.Salvar(true);
    }

    TServidorFake cep;
};

TEST_F(MerchantConexoesTest, ClienteMerchantEConsultaDeCepGuardamSuasConexoes) {
    // A validity in the past makes the first cycle fetch a token. The answer's 21600 seconds keep
    // it valid for the later cycles.
    banco.Executar("UPDATE empresas SET ifood_validade = '2020-01-01' WHERE emp_001 = 1");
    servidor.Responder("POST", "/authentication/v1.0/oauth/token",
                       TRespostaFake{200, R"({"accessToken":"token-renovado","expiresIn":21600})"});
    servidor.Responder("GET", "/order/v1.0/events:polling", TRespostaFake{200, R"([{"id":"e1"}])"});
    Responder("GET", "/order/v1.0/orders/.*", TRespostaFake{200, R"({"id":"p1"})"});
    servidor.Responder("POST", "/order/v1.0/events/acknowledgment", TRespostaFake{202, ""});
    cep.Responder("GET", std::regex("/ws/[0-9]{8}/json/"), [](const teste::TRequisicaoFake&) {
        return TRespostaFake{200, R"({"cep":"01307-001","ibge":"3550308"})"};
    });

    TMerchantIfood merchant(dm, &painel);
    for (int ciclo = 0; ciclo < 3; ++ciclo) {
        EXPECT_FALSE(merchant.Polling().empty());
        EXPECT_FALSE(merchant.BuscarPedido("p1").empty());
        // A new TConsultaCep is built in each cycle, while the Merchant client is one object
        // throughout. The single connection seen by the postal-code fake must therefore outlive
        // the lookup objects.
        EXPECT_EQ(TConsultaCep().BuscarIbge("01307-001"), std::vector<std::string>{"3550308"});
        merchant.ACK("e1");
    }

    const auto requisicoes = servidor.Requisicoes();
    // One token request plus three cycles of polling, order and acknowledgment: 1 + 3 x 3 = 10.
    ASSERT_EQ(requisicoes.size(), 10u);
    EXPECT_EQ(requisicoes[0].Caminho, "/authentication/v1.0/oauth/token");
    EXPECT_EQ(servidor.ConexoesTLS(), 1);
    EXPECT_EQ(cep.QuantidadeRequisicoes(), 3u);
    EXPECT_EQ(cep.ConexoesTLS(), 1);
}

}  // namespace
}  // namespace pedivia
