// How the HTTP helper's calls share connections: one kept connection per service and thread, counted on
// the HTTPS fake's side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "common/api.h"
#include "pasta_trabalho_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::TConfiguracaoTeste;
using teste::TPastaTrabalhoTeste;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using teste::TServidorFake;
using ::testing::HasSubstr;

// A fresh fake for each test makes its request and connection counts start at zero, so exact
// totals can be asserted. The members are built top to bottom and torn down in reverse, so the
// fake stops before its configuration and work folder go away.
class APIConexoesTest : public ::testing::Test {
protected:
    // Sets Method as well as URL on each call, because the same helper may have been left on POST
    // by the step before. Params is left alone.
    std::string Get(TAPI& api, TServidorFake& destino, const std::string& caminho) {
        api.Method = TMethod::GET;
        api.URL = destino.Endereco(caminho);
        return api.Consumir();
    }

    TPastaTrabalhoTeste pasta;
    TConfiguracaoTeste config;
    TServidorFake servidor;
};

TEST_F(APIConexoesTest, ChamadasSeguidasAUmServicoUsamUmaSoConexaoDeQualquerTAPIDaThread) {
    TServidorFake outro;
    servidor.Responder("GET", "/eventos", {200, "[]"});
    servidor.Responder("POST", "/ack", {200, "ok"});
    outro.Responder("GET", "/cep", {200, "cep"});

    // A long-lived helper, as an integration object keeps one, interleaved with short-lived ones to
    // the same service (a token request) and to another service (a postal-code lookup).
    TAPI cliente;
    // Repeating the round shows that the connection outlives the short-lived helpers: those of
    // round one are destroyed before round two sends anything.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Get(cliente, servidor, "/eventos"), "[]");
        cliente.Method = TMethod::POST;
        cliente.URL = servidor.Endereco("/ack");
        cliente.Params = {"[]"};
        EXPECT_EQ(cliente.Consumir(), "ok");
        {
            // Destroyed at the end of this inner block. If a TAPI closed the connection it had
            // used, the next call of the long-lived helper would need a second handshake and the
            // count of 1 below would fail.
            TAPI token;
            token.URL = servidor.Endereco("/ack");
            EXPECT_EQ(token.Postar("a=1").Status, 200);
        }
        TAPI cep;
        EXPECT_EQ(Get(cep, outro, "/cep"), "cep");
    }

    // Each round sends a GET, a POST and a Postar to this fake and one GET to the other, so three
    // rounds give 9 and 3 requests, carried by one connection per service.
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 9u);
    EXPECT_EQ(servidor.ConexoesTLS(), 1);
    EXPECT_EQ(outro.QuantidadeRequisicoes(), 3u);
    EXPECT_EQ(outro.ConexoesTLS(), 1);
}

// How a call is made, and what it answers when the fake serves it.
struct CasoReenvio {
    // Also becomes the last part of the test's name, where GoogleTest accepts only letters, digits
    // and underscores.
    const char* nome;
    // Makes one complete call and returns a text that can be compared. It runs twice on the same
    // helper, so it must set up all it depends on and give the same result again.
    std::function<std::string(TAPI&, const TServidorFake&, const std::string& arquivo)> chamar;
};
// GoogleTest finds this overload by argument lookup. Without it, a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const CasoReenvio& caso, std::ostream* os) {
    *os << caso.nome;
}

class APIReenvioTest : public APIConexoesTest, public ::testing::WithParamInterface<CasoReenvio> {};

TEST_P(APIReenvioTest, ConexaoDerrubadaPeloServidorEhRefeitaSemFalha) {
    // Echoing the method and body turns a resend that lost part of its body into a different
    // answer, which the comparison with the first one catches.
    servidor.ResponderPadrao([](const TRequisicaoFake& r) {
        return TRespostaFake{200, r.Metodo + " " + r.Corpo};
    });
    // Upload sends this file, and Download writes next to it under a name derived from it.
    const std::string arquivo = (pasta.Pasta() / "copia.zip").string();
    std::ofstream(arquivo, std::ios::binary) << "bytes do arquivo";
    TAPI api;
    const std::string primeira = GetParam().chamar(api, servidor, arquivo);
    // Two failed calls would both give an empty text and compare as equal, so the first must be
    // known to have worked.
    ASSERT_FALSE(primeira.empty());

    // The server drops the kept connection as the next request arrives on it, before answering.
    servidor.DerrubarProximaRequisicao();
    // The caller must not notice the drop: one call, the same answer as before, although the
    // request travels twice.
    EXPECT_EQ(GetParam().chamar(api, servidor, arquivo), primeira);

    const auto requisicoes = servidor.Requisicoes();
    // The fake also records the request it dropped: the first call, the dropped attempt and its
    // resend make three.
    ASSERT_EQ(requisicoes.size(), 3u);
    EXPECT_EQ(requisicoes[1].Corpo, requisicoes[0].Corpo);
    // For Upload this proves that the resend starts again at the file's first byte and not where
    // the dropped attempt stopped reading.
    EXPECT_EQ(requisicoes[2].Corpo, requisicoes[0].Corpo);
    // One connection for the first call and the dropped attempt, and one opened for the resend.
    EXPECT_EQ(servidor.ConexoesTLS(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, APIReenvioTest,
    ::testing::Values(CasoReenvio{"Get",
                                  [](TAPI& api, const TServidorFake& s, const std::string&) {
                                      api.Method = TMethod::GET;
                                      api.URL = s.Endereco("/eventos");
                                      std::string r = api.Consumir();
                                      EXPECT_EQ(api.resposeCode, 200);
                                      return r;
                                  }},
                      CasoReenvio{"Post",
                                  [](TAPI& api, const TServidorFake& s, const std::string&) {
                                      api.Method = TMethod::POST;
                                      api.URL = s.Endereco("/ack");
                                      api.Params = {R"([{"id":"1"}])"};
                                      std::string r = api.Consumir();
                                      EXPECT_EQ(api.resposeCode, 200);
                                      return r;
                                  }},
                      CasoReenvio{"Upload",
                                  [](TAPI& api, const TServidorFake& s, const std::string& arquivo) {
                                      // Method is not set here, because ConsumirUpload sends a
                                      // POST of its own accord.
                                      api.URL = s.Endereco("/upload");
                                      return api.ConsumirUpload(arquivo);
                                  }},
                      CasoReenvio{"Download",
                                  [](TAPI& api, const TServidorFake& s, const std::string& arquivo) {
                                      api.URL = s.Endereco("/versao.zip");
                                      // Both runs write the same file. Returning its content lets
                                      // the download be compared like the calls that return text.
                                      const std::string destino = arquivo + ".baixado";
                                      EXPECT_TRUE(api.ConsumirDownload(destino));
                                      std::ifstream baixado(destino, std::ios::binary);
                                      return std::string(std::istreambuf_iterator<char>(baixado), {});
                                  }}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(APIConexoesTest, NovaConexaoAoServicoRetomaASessaoTLS) {
    // With a limit of two requests per connection, calls one and two share the first connection
    // and call three has to open the second.
    TServidorFake fechaACada2({.RequisicoesPorConexao = 2});
    fechaACada2.Responder("GET", "/x", {200, "ok"});
    TAPI api;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(api, fechaACada2, "/x"), "ok");
    EXPECT_EQ(fechaACada2.ConexoesTLS(), 2);
    // The second connection resumed the first one's TLS session instead of a whole handshake.
    EXPECT_EQ(fechaACada2.SessoesRetomadas(), 1);
}

TEST_F(APIConexoesTest, CadaThreadTemSuasConexoes) {
    // Each answer carries the path asked for, so an answer delivered to the wrong thread or call
    // shows up as a mismatch.
    servidor.ResponderPadrao([](const TRequisicaoFake& r) { return TRespostaFake{200, r.Caminho}; });
    constexpr int Threads = 6, Chamadas = 20;
    // Each thread writes only its own element, so no lock is needed. A vector of bool would not
    // allow this, since its elements can share a byte.
    std::vector<int> certas(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // The helper belongs to the thread, while the fake is shared by all six.
            TAPI api;
            for (int i = 0; i < Chamadas; ++i) {
                const std::string caminho = "/t" + std::to_string(t) + "/" + std::to_string(i);
                if (Get(api, servidor, caminho) == caminho) ++certas[t];
            }
        });
    // Joining first makes the counts written by the threads visible to the checks below.
    for (auto& t : threads) t.join();

    EXPECT_EQ(certas, std::vector<int>(Threads, Chamadas));
    // The 6 threads make 20 calls each, so 120 requests travel over 6 connections, one per thread.
    EXPECT_EQ(servidor.ConexoesTLS(), Threads);
}

TEST_F(APIConexoesTest, CAFileTrocadoValeJaNaChamadaSeguinte) {
    servidor.Responder("GET", "/x", {200, "ok"});
    TAPI api;
    // Leaves a verified connection open, which the call after the change must not use.
    EXPECT_EQ(Get(api, servidor, "/x"), "ok");

    // The kept connection was verified against the test CA, which is no longer trusted.
    config.Definir("http", "ca_file", "");
    // Reusing the open connection would skip the certificate check and answer "ok", so the change
    // has to be noticed before a connection is chosen.
    EXPECT_EQ(Get(api, servidor, "/x"), "");
    EXPECT_EQ(api.resposeCode, -1);
    EXPECT_THAT(pasta.LerLog(""), HasSubstr("unable to get local issuer certificate"));
    // The refused call ended in the handshake, so the fake still counts only the first request.
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 1u);

    config.Definir("http", "ca_file", teste::ArquivosTLSTeste().CA.string());
    // The same helper works again once the CA is back: the failure leaves nothing behind that has
    // to be reset.
    EXPECT_EQ(Get(api, servidor, "/x"), "ok");
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 2u);
}

}  // namespace
}  // namespace pedivia
