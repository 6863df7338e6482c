/*
 * Tests the HTTP client TAPI against fake servers on loopback, together with a few free functions
 * that judge URLs and Retry-After values. A test registers an answer, sets address, method and
 * parameters on the client, calls it, and then compares three things: the returned text, the
 * response code and the lines written to the daily log. Failures do not raise here: they give an
 * empty or false result, the code -1 and a log entry. Because the log grows with each call in a
 * test's folder, the expected lines depend on the order of the calls.
 */
#include "common/api.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "common/transporte_http.h"
#include "pasta_trabalho_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::TCertificadoFake;
using teste::TConfiguracaoTeste;
using teste::TPastaTrabalhoTeste;
using teste::TProtocoloFake;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using teste::TServidorFake;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using TLinhas = std::vector<std::string>;

// The messages of a daily log, without the time stamp; an empty line stays an empty message.
TLinhas Mensagens(const std::string& log) {
    // Lines without a stamp, such as the later lines of a multi-line message, do not match and are
    // kept whole.
    static const std::regex carimbo(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} - )");
    TLinhas linhas;
    size_t inicio = 0;
    while (inicio < log.size()) {
        size_t fim = log.find("\r\n", inicio);
        // A last line with no CRLF runs to the end of the text.
        if (fim == std::string::npos) fim = log.size();
        std::string linha = log.substr(inicio, fim - inicio);
        std::smatch m;
        linhas.push_back(std::regex_search(linha, m, carimbo) ? m.suffix().str() : linha);
        // Skips the CRLF, so a final CRLF adds no extra entry: "a\r\n\r\n" has cuts at 1 and 3,
        // gives "a" and "", and stops at 5.
        inicio = fim + 2;
    }
    return linhas;
}

// Each test works in its own folder, trusts the test CA and talks to a fresh fake; the helper logs to
// the iFood area.
class APITest : public ::testing::Test {
protected:
    APITest() { api.Dir_Log = "IFOOD\\"; }

    TLinhas Log() const { return Mensagens(pasta.LerLog("IFOOD\\")); }
    // The address must be formed at run time because it includes the fake server's own port.
    std::string LinhaURL(const std::string& caminho, int status) const {
        return "URL: " + servidor.Endereco(caminho) + " - Response Code: " + std::to_string(status);
    }

    // Members are built in this order and destroyed in reverse, so the folder and the
    // configuration outlast the server and the client that work with them.
    TPastaTrabalhoTeste pasta;
    TConfiguracaoTeste config;
    TServidorFake servidor;
    TAPI api;
};

// One POST and what it must yield. The log is compared line by line, empty messages included.
struct CasoPost {
    const char* nome;
    TRespostaFake resposta;
    bool retornarErros;
    std::string resultado;
    TLinhas log;  // "{URL}" stands for the "URL: " line of the call
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CasoPost& caso, std::ostream* os) {
    *os << caso.nome;
}

class APIPostTest : public APITest, public ::testing::WithParamInterface<CasoPost> {};

// With a 200 the log is the URL line, the body and two empty lines. With another status the
// WWW-Authenticate lines come first, or one empty line if there are none, so the 202 case has five
// lines and the 401 case, with two such headers, has six.
TEST_P(APIPostTest, ResultadoCodigoELog) {
    const CasoPost& caso = GetParam();
    servidor.Responder("POST", "/pedidos", caso.resposta);
    api.URL = servidor.Endereco("/pedidos");
    api.Params = {R"({"id":"7"})"};
    api.IdHTTP.RetornarErrosHTTP = caso.retornarErros;

    EXPECT_EQ(api.Consumir(), caso.resultado);
    EXPECT_EQ(api.resposeCode, caso.resposta.Status);
    TLinhas esperado = caso.log;
    // The table is built before any server exists, so the placeholder is replaced here, once the
    // port is known.
    for (std::string& linha : esperado)
        if (linha == "{URL}") linha = LinhaURL("/pedidos", caso.resposta.Status);
    EXPECT_EQ(Log(), esperado);
}

// Only the 401 case needs retornarErros; a 202 is not an error status, so it comes back as an
// answer with the flag off.
INSTANTIATE_TEST_SUITE_P(
    Casos, APIPostTest,
    ::testing::Values(
        CasoPost{"Status200DevolveOTexto",
                 {200, R"({"ok":true})"},
                 false,
                 R"({"ok":true})",
                 {"{URL}", R"({"ok":true})", "", ""}},
        // Any other status leaves the result empty and logs the WWW-Authenticate lines (none here).
        CasoPost{"Status202DevolveVazio",
                 {202, R"({"fila":3})"},
                 false,
                 "",
                 {"", "{URL}", R"({"fila":3})", "", ""}},
        CasoPost{"Status401ComoResposta",
                 {401,
                  "negado",
                  "text/plain",
                  {{"WWW-Authenticate", R"(Bearer realm="ifood")"}, {"WWW-Authenticate", "Basic"}}},
                 true,
                 "",
                 {R"(Bearer realm="ifood")", "Basic", "{URL}", "negado", "", ""}}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(APITest, PostEnviaCorpoComCRLFCabecalhosEUTF8) {
    servidor.Responder("POST", "/pedidos", {200, "ok"});
    api.URL = servidor.Endereco("/pedidos?loja=1");
    api.IdHTTP.Requisicao.ContentType = "application/json";
    api.IdHTTP.Requisicao.CharSet = "utf-8";
    api.IdHTTP.Requisicao.Accept = "application/json";
    api.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer velho");
    api.IdHTTP.Requisicao.DefinirCabecalho("x-loja", "7");
    // Header names are matched without regard to case, so this replaces "Bearer velho" rather than
    // adding a header; that leaves the two extras counted at the end.
    api.IdHTTP.Requisicao.DefinirCabecalho("authorization", "Bearer novo");

    struct Caso {
        std::vector<std::string> params;
        std::string corpo;
    };
    // Each parameter is sent followed by CRLF, even an empty one: {"a", "", "b"} becomes
    // "a\r\n\r\nb\r\n", while an empty list sends an empty body.
    for (const Caso& caso :
         {Caso{{"única linha"}, "única linha\r\n"}, Caso{{"a", "", "b"}, "a\r\n\r\nb\r\n"}, Caso{{}, ""}}) {
        api.Params = caso.params;
        ASSERT_EQ(api.Consumir(), "ok");
        // The query is split from the path by the fake, so "?loja=1" shows up as a parameter and
        // not in Caminho.
        TRequisicaoFake r = servidor.UltimaRequisicao();
        EXPECT_EQ(r.Metodo, "POST");
        EXPECT_EQ(r.Caminho, "/pedidos");
        EXPECT_EQ(r.Parametro("loja"), "1");
        EXPECT_EQ(r.Corpo, caso.corpo);
        EXPECT_EQ(r.Cabecalho("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.Cabecalho("Accept"), "application/json");
        EXPECT_EQ(r.Cabecalho("Authorization"), "Bearer novo");
        EXPECT_EQ(r.Cabecalho("x-loja"), "7");
        EXPECT_EQ(r.VersaoTLS, "TLSv1.2");
    }
    EXPECT_EQ(api.IdHTTP.Requisicao.CabecalhosExtras.size(), 2u);
}

// An extra header wins over the dedicated field as a whole: the charset set below is dropped too,
// and the type arrives as plain "application/json".
TEST_F(APITest, CabecalhoExtraDeMesmoNomeSubstituiOTipoEOAccept) {
    servidor.Responder("POST", "/x", {200, ""});
    api.URL = servidor.Endereco("/x");
    api.IdHTTP.Requisicao.ContentType = "application/json";
    api.IdHTTP.Requisicao.CharSet = "UTF-8";
    api.IdHTTP.Requisicao.Accept = "Application/json";
    api.IdHTTP.Requisicao.DefinirCabecalho("content-type", "application/json");
    api.IdHTTP.Requisicao.DefinirCabecalho("ACCEPT", "text/plain");
    api.Consumir();
    // Counted over the full header list because looking up one value by name would not reveal a
    // duplicate.
    int tipos = 0, accepts = 0;
    for (const auto& [nome, valor] : servidor.UltimaRequisicao().Cabecalhos) {
        if (strcasecmp(nome.c_str(), "Content-Type") == 0) ++tipos;
        if (strcasecmp(nome.c_str(), "Accept") == 0) ++accepts;
    }
    EXPECT_EQ(tipos, 1);
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(servidor.UltimaRequisicao().Cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(servidor.UltimaRequisicao().Cabecalho("Accept"), "text/plain");
}

// Left to itself, libcurl labels a POST body application/x-www-form-urlencoded; the client has to
// suppress that when no type was set.
TEST_F(APITest, PostSemTipoNaoEnviaTipoDeFormulario) {
    servidor.Responder("POST", "/x", {200, ""});
    api.URL = servidor.Endereco("/x");
    api.Params = {"a=1"};
    api.Consumir();
    EXPECT_FALSE(servidor.UltimaRequisicao().TemCabecalho("Content-Type"));
}

TEST_F(APITest, GetDevolveOTextoQualquerQueSejaOStatus) {
    servidor.Responder("GET", "/vazio", {204, ""});
    servidor.Responder("GET", "/faltando", {404, R"({"erro":"não achei"})"});
    api.Method = TMethod::GET;
    // A GET sends no body, so parameters left over from an earlier call do no harm.
    api.Params = {"ignorado"};

    api.URL = servidor.Endereco("/vazio");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, 204);
    EXPECT_EQ(servidor.UltimaRequisicao().Metodo, "GET");
    EXPECT_EQ(servidor.UltimaRequisicao().Corpo, "");

    // Without this flag the 404 would count as a failure, with code -1 and an empty result.
    api.IdHTTP.RetornarErrosHTTP = true;
    api.URL = servidor.Endereco("/faltando");
    EXPECT_EQ(api.Consumir(), R"({"erro":"nao achei"})");
    EXPECT_EQ(api.resposeCode, 404);
    EXPECT_EQ(api.LinhaStatus, "HTTP/1.1 404 Not Found");

    // Four lines for each call: the URL, the body and two empty lines. The 204 has an empty body,
    // hence three empty lines in a row.
    EXPECT_EQ(Log(), (TLinhas{LinhaURL("/vazio", 204), "", "", "", LinhaURL("/faltando", 404),
                              R"({"erro":"não achei"})", "", ""}));
}

// Unlike POST, which returns text only for a 200, PUT hands back the body of a 409 as well.
TEST_F(APITest, PutEnviaOCorpoEDevolveARespostaQualquerQueSejaOStatus) {
    servidor.Responder("PUT", "/status", {409, "conflito"});
    api.Method = TMethod::PUT;
    api.URL = servidor.Endereco("/status");
    api.Params = {"pronto"};
    api.IdHTTP.RetornarErrosHTTP = true;
    EXPECT_EQ(api.Consumir(), "conflito");
    EXPECT_EQ(api.resposeCode, 409);
    EXPECT_EQ(servidor.UltimaRequisicao().Metodo, "PUT");
    EXPECT_EQ(servidor.UltimaRequisicao().Corpo, "pronto\r\n");
}

TEST_F(APITest, StatusDeErroSemRetornarErrosEhFalha) {
    servidor.Responder(
        "GET", "/token",
        {401, "segredo do corpo", "text/plain", {{"WWW-Authenticate", R"(Bearer error="invalid_token")"}}});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/token");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    EXPECT_EQ(api.LinhaStatus, "");
    // The status line and the WWW-Authenticate value share one line, separated by a space. The
    // answer's body is not logged, and neither is a URL line.
    EXPECT_EQ(Log(), (TLinhas{R"(HTTP/1.1 401 Unauthorized Bearer error="invalid_token")", "", ""}));
}

TEST_F(APITest, AcentosSaemDoResultadoMasFicamNoLog) {
    servidor.Responder("GET", "/cidade", {200, R"({"cidade":"São Paulo","obs":"Ação Ç"})"});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/cidade");
    EXPECT_EQ(api.Consumir(), R"({"cidade":"Sao Paulo","obs":"Acao C"})");
    // Entry 0 is the URL line, so entry 1 is the body, logged before the accents are removed.
    EXPECT_EQ(Log().at(1), R"({"cidade":"São Paulo","obs":"Ação Ç"})");
}

TEST_F(APITest, EnderecoQueNaoResolveEhFalhaRegistrada) {
    api.Method = TMethod::GET;
    // The .invalid top-level domain is reserved and never resolves, so the test needs no network.
    api.URL = "https://pedivia-nao-existe.invalid/merchants";
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    TLinhas log = Log();
    ASSERT_EQ(log.size(), 3u);
    // The failure's cause with libcurl's text, the empty Retorno, a space and no WWW-Authenticate lines.
    EXPECT_THAT(log[0], StartsWith("endereço do serviço não encontrado (Could not resolve host: "
                                   "pedivia-nao-existe.invalid"));
    // Falha holds the cause alone; the log line adds one space after it, which is cut off before
    // comparing.
    EXPECT_EQ(api.Falha, log[0].substr(0, log[0].size() - 1));
    EXPECT_EQ(log[0].back(), ' ');
    EXPECT_EQ(log[1], "");
    EXPECT_EQ(log[2], "");
    // The failure goes only to the client's own area, not to the log kept under the empty folder
    // name.
    EXPECT_EQ(pasta.LerLog(""), "");
}

TEST_F(APITest, FalhaZeraOCodigoDaChamadaAnterior) {
    servidor.Responder("GET", "/ok", {200, "ok"});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/ok");
    // The first call has to succeed, so that a leftover 200 would be noticed after the failure.
    ASSERT_EQ(api.Consumir(), "ok");
    ASSERT_EQ(api.resposeCode, 200);
    api.URL = "https://127.0.0.1:1/recusado";
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
}

// A 302 is not treated as a failure even with RetornarErrosHTTP off: the code is 302, not -1. The
// single request counted shows that "/novo" was not fetched.
TEST_F(APITest, RedirecionamentoNaoEhSeguido) {
    servidor.Responder("GET", "/antigo", {302, "", "text/plain", {{"Location", "/novo"}}});
    servidor.Responder("GET", "/novo", {200, "destino"});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/antigo");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, 302);
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 1u);
}

TEST_F(APITest, RespostaComCredencialLogaSoAURL) {
    servidor.Responder("POST", "/oauth/token", {200, R"({"accessToken":"tok-secreto"})"});
    api.URL = servidor.Endereco("/oauth/token");
    api.Params = {"clientSecret=abc"};
    // Must be called before each request whose answer holds a credential, since the first Consumir
    // uses the mark up. The marked call logs three lines, without the body; the next one logs
    // four.
    api.MarcarCredencial();
    EXPECT_EQ(api.Consumir(), R"({"accessToken":"tok-secreto"})");
    // The mark is for one call: the next answer is logged again.
    EXPECT_EQ(api.Consumir(), R"({"accessToken":"tok-secreto"})");
    EXPECT_EQ(Log(), (TLinhas{LinhaURL("/oauth/token", 200), "", "", LinhaURL("/oauth/token", 200),
                              R"({"accessToken":"tok-secreto"})", "", ""}));
}

// Masking touches only what is logged: the server still receives the real token, and serialHD
// stays readable in the log.
TEST_F(APITest, TokenDaConsultaSaiMascaradoNoLog) {
    servidor.Responder("GET", "/api/vendas", {200, "[]"});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/api/vendas?serialHD=0A1B2C3D&token=segredo123");
    api.Consumir();
    EXPECT_EQ(servidor.UltimaRequisicao().Parametro("token"), "segredo123");
    EXPECT_EQ(Log().at(0), "URL: " + servidor.Endereco("/api/vendas?serialHD=0A1B2C3D&token=********") +
                               " - Response Code: 200");
    EXPECT_THAT(pasta.LerLog("IFOOD\\"), Not(HasSubstr("segredo123")));
}

// The parameter name must match whole, in either case, so "tokens" and "mytoken" are left alone.
// An empty value is not masked, each repeated token is, and what follows '#' is not part of the
// query.
TEST(URLParaLog, SoOValorDeTokenEhMascarado) {
    struct Caso {
        const char* url;
        const char* log;
    } casos[] = {
        {"https://a.b/c", "https://a.b/c"},
        {"https://a.b/c?token=x1", "https://a.b/c?token=********"},
        {"https://a.b/c?a=1&Token=x1&b=2", "https://a.b/c?a=1&Token=********&b=2"},
        {"https://a.b/c?tokens=x1&mytoken=y&token=", "https://a.b/c?tokens=x1&mytoken=y&token="},
        {"https://a.b/c?token=x1&token=y2#token=z", "https://a.b/c?token=********&token=********#token=z"},
    };
    for (const Caso& caso : casos) EXPECT_EQ(URLParaLog(caso.url), caso.log) << caso.url;
}

// One way for the TLS handshake to fail, with a fragment of the error text that the log must
// contain.
struct CasoTLS {
    const char* nome;
    teste::TOpcoesServidorFake opcoes;
    bool confiarNaCATeste;
    const char* falha;
};
void PrintTo(const CasoTLS& caso, std::ostream* os) {
    *os << caso.nome;
}

class APITLSTest : public APITest, public ::testing::WithParamInterface<CasoTLS> {};

TEST_P(APITLSTest, ServidorNaoVerificadoEhFalha) {
    TServidorFake outro(GetParam().opcoes);
    // Clearing ca_file takes the test CA away from the client, so even the fake's normal
    // certificate is no longer trusted.
    if (!GetParam().confiarNaCATeste) config.Definir("http", "ca_file", "");
    outro.Responder("GET", "/x", {200, "não deveria chegar"});
    api.Method = TMethod::GET;
    api.URL = outro.Endereco("/x");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    // The handshake fails before HTTP begins, so neither the request nor its headers leave the
    // client.
    EXPECT_EQ(outro.QuantidadeRequisicoes(), 0u);
    TLinhas log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_THAT(log[0], HasSubstr(GetParam().falha));
}

// The last case fails because the client does not go up to TLS 1.3, in line with the TLSv1.2 seen
// in the POST test. The third uses the server's default options: only the trust setting differs.
INSTANTIATE_TEST_SUITE_P(
    Casos, APITLSTest,
    ::testing::Values(CasoTLS{"CertificadoDeOutraCA",
                              {.Certificado = TCertificadoFake::NaoConfiavel},
                              true,
                              "unable to get local issuer certificate"},
                      CasoTLS{"CertificadoDeOutroNome",
                              {.Certificado = TCertificadoFake::OutroNome},
                              true,
                              "no alternative certificate subject name matches"},
                      CasoTLS{
                          "SemACATesteNasConfiaveis", {}, false, "unable to get local issuer certificate"},
                      CasoTLS{"ServidorSoComTLS13", {.SomenteTLS13 = true}, true, "protocol version"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A CA file that cannot be read stops the call, and the log names it; the client does not carry on
// with other certificates.
TEST_F(APITest, ArquivoDeCAIlegivelEhFalha) {
    config.Definir("http", "ca_file", (pasta.Pasta() / "nao_existe.pem").string());
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/x");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    EXPECT_THAT(Log().at(0), HasSubstr("nao_existe.pem"));
}

TEST_F(APITest, HTTPSimplesESemSSL) {
    TServidorFake http({.Protocolo = TProtocoloFake::HTTP});
    http.Responder("GET", "/site", {200, "aberto"});
    // The constructor's false gives a client without TLS. It reads plain HTTP like the other one,
    // but its https call below fails before any request reaches the server.
    TAPI semSSL(false);
    semSSL.Method = api.Method = TMethod::GET;
    semSSL.URL = api.URL = http.Endereco("/site");
    EXPECT_EQ(api.Consumir(), "aberto");
    EXPECT_EQ(semSSL.Consumir(), "aberto");
    EXPECT_EQ(http.Requisicoes().at(0).VersaoTLS, "");

    servidor.Responder("GET", "/site", {200, "seguro"});
    semSSL.URL = servidor.Endereco("/site");
    EXPECT_EQ(semSSL.Consumir(), "");
    EXPECT_EQ(semSSL.resposeCode, -1);
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
}

TEST(EnderecoSeguro, SoHttpsOuHttpNoEnderecoDeLoopback) {
    struct TCaso {
        const char* url;
        bool seguro;
    };
    const TCaso casos[] = {
        {"https://merchant-api.ifood.com.br/", true},
        {"HTTPS://painel.exemplo.com/", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.9.0.1/api", true},
        {"http://[::1]:9000/", true},
        {"http://localhost/", true},
        {"http://usuario@127.0.0.1/", true},
        {"http://merchant-api.ifood.com.br/", false},
        {"http://192.168.0.10/", false},
        {"http://127.0.0.1.exemplo.com/", false},
        {"http://exemplo.com/?volta=127.0.0.1", false},
        {"http://127.0.0.1@exemplo.com/", false},
        {"ftp://127.0.0.1/", false},
        {"", false},
    };
    for (const TCaso& c : casos) EXPECT_EQ(EnderecoSeguro(c.url), c.seguro) << c.url;
}

// A token must not cross the network in clear: a client with TLS refuses a plain-HTTP address off the
// loopback address before any connection, says so in its log, and serves the loopback one.
TEST_F(APITest, HttpForaDoLoopbackEhRecusadoSemConexao) {
    api.Method = TMethod::GET;
    api.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer segredo");
    api.URL = "http://pedivia-ifood.invalid/order/v1.0/events:polling?token=segredo";
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    TLinhas log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_THAT(log[0], StartsWith("endereço sem https recusado: http://pedivia-ifood.invalid/"));
    // The secret is both in the header and in the URL's token parameter, so this covers the
    // refusal message as well.
    EXPECT_EQ(pasta.LerLog("IFOOD\\").find("segredo"), std::string::npos);

    // Without credentials, or without TLS (the signed updates), the request is made.
    TAPI cep;
    cep.SemCredenciais = true;
    cep.Method = TMethod::GET;
    cep.Dir_Log = "CEP\\";
    cep.URL = "http://pedivia-cep.invalid/ws/";
    EXPECT_EQ(cep.Consumir(), "");
    // The request was made: the address could not be resolved, not refused.
    EXPECT_THAT(Mensagens(pasta.LerLog("CEP\\")).at(0),
                StartsWith("endereço do serviço não encontrado (Could not resolve host"));

    // The same client, still carrying its Authorization header, is now served over plain HTTP
    // because the fake listens on loopback.
    TServidorFake http({.Protocolo = TProtocoloFake::HTTP});
    http.Responder("GET", "/merchant", {200, "aberto"});
    api.URL = http.Endereco("/merchant");
    EXPECT_EQ(api.Consumir(), "aberto");
    EXPECT_EQ(http.Requisicoes().at(0).Cabecalho("Authorization"), "Bearer segredo");
}

TEST_F(APITest, CabecalhoComQuebraDeLinhaEhRecusado) {
    servidor.Responder("GET", "/x", {200, "ok"});
    api.Method = TMethod::GET;
    api.URL = servidor.Endereco("/x");
    // The CRLF would end this header and begin a second one on the wire, so the client refuses the
    // call before sending anything.
    api.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer x\r\nX-Injetado: 1");
    EXPECT_EQ(api.Consumir(), "");
    EXPECT_EQ(api.resposeCode, -1);
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
    // Removal also ignores case, and the refusal leaves no lasting state: the same client then
    // works.
    api.IdHTTP.Requisicao.RemoverCabecalho("authorization");
    EXPECT_EQ(api.Consumir(), "ok");
}

class APIUploadTest : public APITest {
protected:
    std::string Arquivo(const std::string& bytes) {
        std::string nome = (pasta.Pasta() / "backup.zip").string();
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the upload opens the file.
        std::ofstream(nome, std::ios::binary) << bytes;
        return nome;
    }
};

TEST_F(APIUploadTest, EnviaOsBytesDoArquivo) {
    // Large enough that libcurl would ask for "100-continue" of its own accord.
    std::string bytes("PK\x03\x04\0\r\n\xff fim", 12);
    // Multiplying by 7, an odd number, makes the low byte run through all 256 values, zero and
    // line breaks among them, so a text conversion on the way would show.
    for (int i = 0; bytes.size() < 2'000'000; ++i) bytes += static_cast<char>(i * 7);
    servidor.Responder("POST", "/upload", {200, R"({"name":"Cópia.zip"})"});
    api.URL = servidor.Endereco("/upload");
    api.IdHTTP.Requisicao.ContentType = "application/octet-stream";
    api.IdHTTP.Requisicao.DefinirCabecalho("Dropbox-API-Arg", R"({"path":"/b.zip"})");
    // An upload takes its body from the file alone; the parameters are ignored.
    api.Params = {"não vai no corpo"};

    EXPECT_EQ(api.ConsumirUpload(Arquivo(bytes)), R"({"name":"Copia.zip"})");
    // The code reads -1 even after a 200, so a caller must judge an upload by the returned text
    // and not by resposeCode.
    EXPECT_EQ(api.resposeCode, -1);
    TRequisicaoFake r = servidor.UltimaRequisicao();
    EXPECT_EQ(r.Metodo, "POST");
    EXPECT_EQ(r.Corpo.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two megabytes of binary.
    EXPECT_TRUE(r.Corpo == bytes);
    EXPECT_FALSE(r.TemCabecalho("Expect"));
    EXPECT_EQ(r.Cabecalho("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.Cabecalho("Dropbox-API-Arg"), R"({"path":"/b.zip"})");
    // A finished upload logs a single empty line, with neither the URL nor the answer.
    EXPECT_EQ(Log(), TLinhas{""});
}

// Only a 200 returns the body. A 201 gives an empty result, and its log is the same as that of a
// successful upload.
TEST_F(APIUploadTest, OutroStatusDevolveVazio) {
    servidor.Responder("POST", "/upload", {201, "criado"});
    api.URL = servidor.Endereco("/upload");
    EXPECT_EQ(api.ConsumirUpload(Arquivo("x")), "");
    EXPECT_EQ(Log(), TLinhas{""});
}

// The file is opened before any connection is made, so the server sees nothing and the log names
// the file.
TEST_F(APIUploadTest, ArquivoQueNaoAbreEhFalha) {
    api.URL = servidor.Endereco("/upload");
    EXPECT_EQ(api.ConsumirUpload((pasta.Pasta() / "sumiu.zip").string()), "");
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
    TLinhas log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr("sumiu.zip"));
    EXPECT_EQ(log[1], "");
}

class APIDownloadTest : public APITest {
protected:
    // Set to POST on purpose for these tests: ConsumirDownload sends a GET whatever Method says,
    // which the first test checks.
    APIDownloadTest() { api.Method = TMethod::POST; }

    std::string Destino() const { return (pasta.Pasta() / "Pedivia.zip").string(); }
    // Reads in binary mode to keep every byte; a file that does not exist yields an empty string.
    static std::string Ler(const std::string& arquivo) {
        std::ifstream in(arquivo, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(APIDownloadTest, GravaOsBytesNoArquivoEContaOProgresso) {
    std::string bytes("PK\x03\x04\0\r\n\xc3\xa7", 10);
    for (int i = 0; bytes.size() < 3'000'000; ++i) bytes += static_cast<char>(i * 13);
    servidor.Responder("GET", "/Pedivia/Pedivia.zip", {200, bytes, "application/zip"});
    // A file already at the destination is replaced; the byte comparison below would show anything
    // left of it.
    std::ofstream(Destino()) << "arquivo anterior, mais longo que nada";
    api.URL = servidor.Endereco("/Pedivia/Pedivia.zip");
    std::vector<std::pair<int64_t, int64_t>> progresso;

    // Returning true lets the transfer go on. The last call reports received and total both equal
    // to the file's size.
    ASSERT_TRUE(api.ConsumirDownload(Destino(), [&](int64_t recebidos, int64_t total) {
        progresso.emplace_back(recebidos, total);
        return true;
    }));
    EXPECT_EQ(api.resposeCode, 200);
    EXPECT_TRUE(Ler(Destino()) == bytes);
    EXPECT_EQ(servidor.UltimaRequisicao().Metodo, "GET");
    ASSERT_FALSE(progresso.empty());
    EXPECT_EQ(progresso.back(),
              std::make_pair(static_cast<int64_t>(bytes.size()), static_cast<int64_t>(bytes.size())));
    // Counts may repeat between calls but must not go back.
    for (size_t i = 1; i < progresso.size(); ++i) EXPECT_GE(progresso[i].first, progresso[i - 1].first);
    EXPECT_EQ(Log(), (TLinhas{LinhaURL("/Pedivia/Pedivia.zip", 200), ""}));
}

TEST_F(APIDownloadTest, FalhaNaoDeixaArquivo) {
    servidor.Responder("GET", "/ausente", {404, "<h1>nada aqui</h1>", "text/html"});
    servidor.Responder("GET", "/grande", {200, std::string(2'000'000, 'x'), "application/zip"});
    TServidorFake http({.Protocolo = TProtocoloFake::HTTP});
    http.Responder("GET", "/v", {200, "1.0.0.2"});
    struct {
        const char* nome;
        std::string url;
        TProgressoDownload progresso;
        const char* falha;
    } casos[] = {
        {"status de erro", servidor.Endereco("/ausente"), {}, "404"},
        {"cancelado pelo progresso", servidor.Endereco("/grande"),
         [](int64_t recebidos, int64_t) { return recebidos < 100'000; }, ""},
        {"servidor fechado", "http://127.0.0.1:1/v", {}, ""},
    };
    for (const auto& c : casos) {
        // The file is put there before each case, so its absence afterwards proves that a failed
        // download removes it, even when the connection was never made.
        std::ofstream(Destino()) << "resto";
        api.URL = c.url;
        EXPECT_FALSE(api.ConsumirDownload(Destino(), c.progresso)) << c.nome;
        EXPECT_EQ(api.resposeCode, -1) << c.nome;
        EXPECT_FALSE(std::filesystem::exists(Destino())) << c.nome;
        TLinhas log = Log();
        ASSERT_GE(log.size(), 2u) << c.nome;
        // The cases share one log, so the newest entry is read from its end: the last line is
        // empty and the one before it holds the failure.
        EXPECT_THAT(log[log.size() - 2], HasSubstr(c.falha)) << c.nome;
        // The 404 page's text must reach neither the destination file nor the log.
        EXPECT_THAT(log[log.size() - 2], Not(HasSubstr("nada aqui"))) << c.nome;
    }
    TAPI semSSL(false);
    semSSL.URL = http.Endereco("/v");
    // The progress callback is optional, and a client without TLS can download over plain HTTP.
    EXPECT_TRUE(semSSL.ConsumirDownload(Destino()));
    EXPECT_EQ(Ler(Destino()), "1.0.0.2");
}

// A listening socket whose queue is full and never accepted: a new connection is never made, so only
// the connect time-out ends the wait.
TEST_F(APITest, TempoDeConexaoEncerraATentativa) {
    int ouvinte = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(ouvinte, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(ouvinte, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(ouvinte, 0), 0);
    // The address was bound with port 0, so the system picked a free port; getsockname reads it
    // back for the URL.
    socklen_t tamanho = sizeof endereco;
    ::getsockname(ouvinte, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    std::vector<int> ocupantes;
    // Even a backlog of 0 can admit a connection, so several are opened to fill the queue. They
    // are non-blocking because a blocking connect would hang here once it is full.
    for (int i = 0; i < 4; ++i) {
        int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
        ocupantes.push_back(s);
    }

    TAPI semSSL(false);
    semSSL.Method = TMethod::GET;
    // sin_port is in network byte order and must be converted before it is printed.
    semSSL.URL = "http://127.0.0.1:" + std::to_string(ntohs(endereco.sin_port)) + "/Pedivia/versao";
    semSSL.IdHTTP.TempoConexaoMs = 500;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(semSSL.Consumir(), "");
    const auto duracao = std::chrono::steady_clock::now() - inicio;
    EXPECT_EQ(semSSL.resposeCode, -1);
    // The lower bound, 50 ms under the 500 ms limit, shows that the call really waited instead of
    // being refused at once; the upper one shows that the limit set here ended it.
    EXPECT_GE(duracao, std::chrono::milliseconds(450));
    EXPECT_LT(duracao, std::chrono::seconds(10));
    // Closed only after the timing, so the queue stays occupied during the whole attempt.
    for (int s : ocupantes) ::close(s);
    ::close(ouvinte);
}

}  // namespace
}  // namespace pedivia

namespace pedivia {
namespace {

// Spaces around the number are accepted. 99999999999 does not fit in 32 bits, yet it must end as
// 86400 and not wrap. An unreadable value gives nullopt, which a caller can tell apart from 0, the
// answer for "no wait".
TEST(SegundosRetryAfter, SegundosOuDataHTTP) {
    EXPECT_EQ(SegundosRetryAfter("120"), 120);
    EXPECT_EQ(SegundosRetryAfter(" 0 "), 0);
    EXPECT_EQ(SegundosRetryAfter("99999999999"), 86400);                // held to a day
    EXPECT_EQ(SegundosRetryAfter("Wed, 21 Oct 2015 07:28:00 GMT"), 0);  // passed already
    EXPECT_EQ(SegundosRetryAfter("Fri, 31 Dec 2100 23:59:59 GMT"), 86400);
    for (const char* invalido : {"", "-5", "1.5", "amanhã"})
        EXPECT_EQ(SegundosRetryAfter(invalido), std::nullopt) << invalido;
}

}  // namespace
}  // namespace pedivia
