// TAPI::Postar: a body sent as given and the whole answer handed back, failures raised.
#include <gtest/gtest.h>

#include "common/api.h"
#include "pasta_trabalho_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::TRespostaFake;

class APIPostarTest : public ::testing::Test {
protected:
    APIPostarTest() {
        api.Dir_Log = "IFOOD\\";
        api.URL = servidor.Endereco("/token");
        // The type is set once for the fixture; the first test checks that it reaches the server
        // with no charset added.
        api.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
    }

    teste::TPastaTrabalhoTeste pasta;
    teste::TConfiguracaoTeste config;
    teste::TServidorFake servidor;
    // Built after the folder, configuration and server; the constructor body needs the server
    // listening to ask for its address.
    TAPI api;
};

TEST_F(APIPostarTest, EnviaOCorpoComoEstaENaoRegistraNada) {
    // A 202 with two headers of the same name shows that Postar hands back the body for a status
    // other than 200 and keeps both header values in order.
    servidor.Responder("POST", "/token",
                       TRespostaFake{202,
                                     "São Paulo",
                                     "text/plain",
                                     {{"WWW-Authenticate", "Bearer a"}, {"WWW-Authenticate", "Basic b"}}});
    const TResultadoHTTP resposta = api.Postar("a=1&segredo=xyz");

    const auto pedido = servidor.UltimaRequisicao();
    EXPECT_EQ(pedido.Corpo, "a=1&segredo=xyz");
    EXPECT_EQ(pedido.Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(resposta.Status, 202);
    EXPECT_EQ(api.resposeCode, 202);
    EXPECT_EQ(resposta.LinhaStatus, "HTTP/1.1 202 Accepted");
    EXPECT_EQ(resposta.WWWAuthenticate, (std::vector<std::string>{"Bearer a", "Basic b"}));
    // The accents survive, and the log below stays empty although the body sent holds a secret.
    EXPECT_EQ(resposta.Corpo, "São Paulo");
    EXPECT_EQ(pasta.LerLog("IFOOD\\"), "");
}

TEST_F(APIPostarTest, StatusDeErroLevantaComALinhaDeStatus) {
    servidor.Responder("POST", "/token", TRespostaFake{401, "{}"});
    try {
        api.Postar("x=1");
        FAIL() << "deveria levantar";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "HTTP/1.1 401 Unauthorized");
    }
    // The failed call leaves -1, not 401; the status is found only in the exception's text.
    EXPECT_EQ(api.resposeCode, -1);

    // With this flag the same 401 becomes an ordinary answer and nothing is raised.
    api.IdHTTP.RetornarErrosHTTP = true;
    EXPECT_EQ(api.Postar("x=1").Status, 401);
}

TEST_F(APIPostarTest, SemConexaoLevanta) {
    int porta;
    {
        // The server lives only for this block, so its port was valid a moment ago and has no
        // listener when Postar connects.
        teste::TServidorFake temporario;
        porta = temporario.Porta();
    }
    api.URL = "https://127.0.0.1:" + std::to_string(porta) + "/token";
    EXPECT_ANY_THROW(api.Postar("x=1"));
    EXPECT_EQ(api.resposeCode, -1);
}

}  // namespace
}  // namespace pedivia
