// The HTTP(S) fake that every client test relies on: routing, recording and its answers.
#include "servidor_https.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/api.h"
#include "common/configuracao.h"
#include "pasta_trabalho_teste.h"

namespace pedivia {
namespace {

using teste::TRequisicaoFake;
using teste::TRespostaFake;

// Members are built top to bottom and destroyed in reverse, so the test settings are in place
// before servidor and api exist and outlast both. Keep that order when adding members.
class ServidorFakeTest : public ::testing::Test {
protected:
    // Leaves api.Method at GET, so a test that posts afterwards has to set the method again.
    std::string Get(const std::string& caminho) {
        api.Method = TMethod::GET;
        api.URL = servidor.Endereco(caminho);
        return api.Consumir();
    }

    teste::TPastaTrabalhoTeste pasta;
    teste::TConfiguracaoTeste config;
    teste::TServidorFake servidor;
    TAPI api;
};

TEST_F(ServidorFakeTest, RotasExatasPadroesEPadrao) {
    servidor.Responder("GET", "/pedidos/1", {200, "exata velha"});
    // Registering the same method and path again replaces the earlier answer, so "exata velha"
    // must never come back.
    servidor.Responder("GET", "/pedidos/1", {200, "exata"});
    // The pattern also fits /pedidos/1, but the exact route wins. It must match the whole path:
    // /pedidos/42/itens falls through to 404. substr(9) drops "/pedidos/", leaving "42".
    servidor.Responder("GET", std::regex("/pedidos/[0-9]+"), [](const TRequisicaoFake& r) {
        return TRespostaFake{200, "padrão " + r.Caminho.substr(9)};
    });
    servidor.Responder("POST", "/pedidos/1", {200, "post"});
    api.IdHTTP.RetornarErrosHTTP = true;

    EXPECT_EQ(Get("/pedidos/1"), "exata");
    EXPECT_EQ(Get("/pedidos/42"), "padrao 42");
    EXPECT_EQ(Get("/pedidos/42/itens"), "");
    EXPECT_EQ(api.resposeCode, 404);

    servidor.ResponderPadrao([](const TRequisicaoFake& r) {
        return TRespostaFake{200, "padrão " + r.Metodo};
    });
    EXPECT_EQ(Get("/qualquer"), "padrao GET");
    // Counts the four Get calls above, including the 404, since requests without a route are
    // recorded too.
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 4u);
    servidor.LimparRequisicoes();
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
}

TEST_F(ServidorFakeTest, RegistraConsultaCabecalhosECorpo) {
    servidor.Responder("POST", "/x", {200, ""});
    api.URL = servidor.Endereco("/x?b=2&a=S%C3%A3o+Paulo&vazio&b=3");
    api.IdHTTP.Requisicao.DefinirCabecalho("X-Loja", "7");
    api.Params = {"corpo"};
    api.Consumir();

    TRequisicaoFake r = servidor.UltimaRequisicao();
    EXPECT_EQ(r.Consulta, "b=2&a=S%C3%A3o+Paulo&vazio&b=3");
    using TPares = std::vector<std::pair<std::string, std::string>>;
    // Pairs keep their order and duplicates. "+" turns into a blank, %C3%A3 into "ã", and a name
    // without "=" gets an empty value.
    EXPECT_EQ(r.Parametros, (TPares{{"b", "2"}, {"a", "São Paulo"}, {"vazio", ""}, {"b", "3"}}));
    // With b=2 and b=3 present, the lookup returns the first.
    EXPECT_EQ(r.Parametro("b"), "2");
    EXPECT_EQ(r.Parametro("c"), "");
    EXPECT_EQ(r.Cabecalho("x-loja"), "7");
    EXPECT_TRUE(r.TemCabecalho("HOST"));
    EXPECT_FALSE(r.TemCabecalho("REMOTE_ADDR"));
    EXPECT_EQ(r.Corpo, "corpo\r\n");
}

TEST_F(ServidorFakeTest, RespostaComCabecalhosEFalhaDoManipulador) {
    // The explicit return type is needed: a body that only throws would deduce void and not fit
    // the handler. The fake turns the exception into a 500 whose body is its message.
    servidor.Responder("GET", "/erro", [](const TRequisicaoFake&) -> TRespostaFake {
        throw std::runtime_error("manipulador quebrou");
    });
    servidor.Responder("POST", "/auth", {401, "", "text/plain", {{"WWW-Authenticate", "Bearer"}}});
    api.IdHTTP.RetornarErrosHTTP = true;

    EXPECT_EQ(Get("/erro"), "manipulador quebrou");
    EXPECT_EQ(api.resposeCode, 500);
    api.Method = TMethod::POST;
    api.URL = servidor.Endereco("/auth");
    api.Consumir();
    EXPECT_NE(pasta.LerLog().find(" - Bearer\r\n"), std::string::npos);
}

TEST(ServidorFake, UltimaRequisicaoSemNenhumaFalha) {
    teste::TServidorFake servidor({.Protocolo = teste::TProtocoloFake::HTTP});
    EXPECT_EQ(servidor.Endereco("/a"), "http://127.0.0.1:" + std::to_string(servidor.Porta()) + "/a");
    // UltimaRequisicao both records a test failure and throws. The inner macro catches the
    // exception, the outer one absorbs the single expected failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(servidor.UltimaRequisicao(), std::runtime_error),
                            "nenhuma requisição");
}

TEST(ConfiguracaoTeste, ApontaOArquivoERestauraAVariavel) {
    ::setenv("PEDIVIA_SETTINGS", "/antes.ini", 1);
    {
        teste::TConfiguracaoTeste config;
        config.Definir("ifood", "api", "https://127.0.0.1:1/");
        EXPECT_EQ(std::string(std::getenv("PEDIVIA_SETTINGS")), config.Arquivo().string());
        EXPECT_EQ(Configuracao(TChaveConfiguracao::HttpCaFile), teste::ArquivosTLSTeste().CA.string());
        EXPECT_EQ(Configuracao(TChaveConfiguracao::IfoodApi), "https://127.0.0.1:1/");
        config.Definir("IFOOD", "API", "https://127.0.0.1:2/");
        EXPECT_EQ(Configuracao(TChaveConfiguracao::IfoodApi), "https://127.0.0.1:2/");
    }
    EXPECT_EQ(std::string(std::getenv("PEDIVIA_SETTINGS")), "/antes.ini");
    ::unsetenv("PEDIVIA_SETTINGS");
}

}  // namespace
}  // namespace pedivia
