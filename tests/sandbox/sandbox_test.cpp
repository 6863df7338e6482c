// The pedivia-sandbox program, driven over HTTPS (TLS 1.2, its CA trusted) the way the program's HTTP
// helper talks to iFood.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/api.h"
#include "common/data_hora.h"
#include "pasta_trabalho_teste.h"
#include "sandbox_teste.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using Json = nlohmann::ordered_json;
using teste::TSandboxTeste;

// Talks to the sandbox in plain libcurl requests and checks the JSON that comes back. Chamar makes
// one HTTPS call and returns its outcome as a TResposta; the SandboxTest fixture builds helpers
// for tokens, orders and polling on it. Tests create orders through the control routes, act on
// them through the iFood routes with a bearer token, and read the result from events or the
// recorded state. Events stay pending until acknowledged, so earlier ones must be cleared before
// counting. Tests of seeds, restarts, connections and delays start sandboxes of their own.
const std::string kMerchant = "6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10";
// The form that yields a token without a linking step, because the sandbox has this code and
// verifier ready. The refresh token has no part in this grant and is sent empty.
const std::string kTokenPronto =
    "grantType=authorization_code&clientId=sandbox-client&clientSecret=sandbox-secret&"
    "authorizationCode=SANDBOX-AUTORIZACAO&authorizationCodeVerifier=sandbox-verificador&refreshToken=";

// A transport failure is kept in erro, apart from the HTTP status: a connection closed before any
// answer leaves status at 0. ComoJson throws when the body is not JSON.
struct TResposta {
    CURLcode erro = CURLE_OK;
    long status = 0;
    std::string corpo;
    std::map<std::string, std::string> cabecalhos;  // names in lower case

    Json ComoJson() const { return Json::parse(corpo); }
    // The name must be given in lower case, as the names are stored that way. A header that was
    // not sent gives an empty string, just like one sent without a value.
    std::string Cabecalho(const std::string& nome) const {
        auto it = cabecalhos.find(nome);
        return it == cabecalhos.end() ? std::string() : it->second;
    }
};

// libcurl may hand over the body in several pieces, so each one is appended. Returning anything
// but the number of bytes received would make it abort the transfer.
size_t GuardarCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

// libcurl calls this once per header line. Lines without a colon, such as the status line and the
// blank line that ends the headers, are passed over; of a repeated header the last value stays.
// Names are put in lower case because HTTP does not distinguish case in them.
size_t GuardarCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
    const std::string linha(dados, tamanho * n);
    const auto doisPontos = linha.find(':');
    if (doisPontos != std::string::npos) {
        std::string nome = linha.substr(0, doisPontos);
        // std::tolower is undefined for negative values, which a plain char may hold, hence the
        // step through unsigned char.
        for (char& c : nome) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string valor = linha.substr(doisPontos + 1);
        valor.erase(0, valor.find_first_not_of(' '));
        // If only the line ending is left, find_last_not_of returns npos and adding 1 wraps it to
        // 0, so everything is erased and the header is stored with an empty value.
        valor.erase(valor.find_last_not_of("\r\n") + 1);
        (*static_cast<std::map<std::string, std::string>*>(destino))[nome] = valor;
    }
    return tamanho * n;
}

// One HTTPS call to the sandbox. `corpo` null sends a POST without any body and without Content-Length.
TResposta Chamar(const TSandboxTeste& sandbox, const std::string& metodo, const std::string& caminho,
                 const std::string* corpo = nullptr, const std::vector<std::string>& cabecalhos = {},
                 long limiteMs = 15000) {
    TResposta r;
    CURL* curl = curl_easy_init();
    const std::string url = sandbox.Endereco() + caminho;
    const std::string ca = sandbox.ArquivoCA().string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Sets the lowest and the highest version alike, which pins the connection to TLS 1.2.
    curl_easy_setopt(
        curl, CURLOPT_SSLVERSION,
        static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    // This replaces only the method word. When no body is set below, curl goes on as for a GET,
    // and that is how a POST without body and without Content-Length is made.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limiteMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (corpo) {
        // curl keeps this pointer without copying the data, so the caller's string must live until
        // the transfer ends. With the size given, curl does not measure the text itself, and an
        // empty string is sent as a body of length 0.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo->size()));
    }
    curl_slist* lista = nullptr;
    for (const auto& c : cabecalhos) lista = curl_slist_append(lista, c.c_str());
    // curl does not take over the list: it has to stay alive through the transfer and is freed
    // after it. Without headers the list is null, which leaves curl's own headers in place.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, GuardarCorpo);
    // Body and headers go straight into r while the transfer runs, so whatever arrived before a
    // failure is still returned.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.corpo);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, GuardarCabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.cabecalhos);
    r.erro = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(lista);
    curl_easy_cleanup(curl);
    return r;
}

// Turns an amount into whole cents, so that sums can be compared exactly. Rounding is needed
// because 0.29 * 100 gives slightly less than 29 in a double, and cutting it off would make 28.
int64_t Centavos(const Json& valor) {
    return std::llround(valor.get<double>() * 100);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own sandbox and no
// orders, events or tokens left by another. The fixed seed keeps the generated orders the same
// from run to run.
class SandboxTest : public ::testing::Test {
protected:
    TResposta Get(const std::string& caminho, const std::vector<std::string>& cabecalhos = {}) {
        return Chamar(sandbox, "GET", caminho, nullptr, cabecalhos);
    }
    TResposta Post(const std::string& caminho, const std::string& corpo,
                   std::vector<std::string> cabecalhos = {}) {
        return Chamar(sandbox, "POST", caminho, &corpo, cabecalhos);
    }
    // The token and user code routes read a form, so the content type matters: the same route
    // answers 400 to a JSON body.
    TResposta Formulario(const std::string& caminho, const std::string& corpo) {
        return Post(caminho, corpo, {"Content-Type: application/x-www-form-urlencoded"});
    }
    // Every call requests another token. If that fails, the status is recorded and get throws on
    // the absent member, which ends the test.
    std::string Token() {
        const TResposta r = Formulario("authentication/v1.0/oauth/token", kTokenPronto);
        EXPECT_EQ(r.status, 200) << r.corpo;
        return r.ComoJson()["accessToken"].get<std::string>();
    }
    // Contains a newly requested token, so a test with many calls takes the headers once and
    // reuses them.
    std::vector<std::string> Portador() {
        return {"Authorization: Bearer " + Token(), "Content-Type: application/json"};
    }
    // Gives the control route's answer, not the order document: the id, the displayId and, under
    // evento, the id of the event that announced the order, or null if it was not announced.
    Json CriarPedido(const Json& descricao) {
        const TResposta r = Post("_sandbox/pedidos", descricao.dump());
        EXPECT_EQ(r.status, 201) << r.corpo;
        return r.ComoJson();
    }
    // Fetches the order as the Merchant API delivers it, with a token requested for this one call.
    Json Documento(const std::string& id) {
        const TResposta r = Get("order/v1.0/orders/" + id, Portador());
        EXPECT_EQ(r.status, 200) << r.corpo;
        return r.ComoJson();
    }
    // Turns the 204 of an empty queue into an empty array, so callers can compare sizes without a
    // special case. It acknowledges nothing, so the same events come back on the next call.
    Json Polling(const std::vector<std::string>& portador) {
        const TResposta r = Get("order/v1.0/events:polling", portador);
        if (r.status == 204) {
            EXPECT_TRUE(r.corpo.empty());
            return Json::array();
        }
        EXPECT_EQ(r.status, 200) << r.corpo;
        return r.ComoJson();
    }
    // Empties the queue, so that the next poll holds only what the test causes from here on. With
    // nothing pending no acknowledgement is sent.
    void ReconhecerTudo(const std::vector<std::string>& portador) {
        Json ids = Json::array();
        // The acknowledgement takes a list of objects, each with the id of an event; the other
        // members of the event are not needed.
        for (const auto& e : Polling(portador)) ids.push_back({{"id", e["id"]}});
        if (!ids.empty()) {
            EXPECT_EQ(Post("order/v1.0/events/acknowledgment", ids.dump(), portador).status, 202);
        }
    }

    TSandboxTeste sandbox{{"--semente", "11"}};
};

TEST_F(SandboxTest, PedidoDoPollingAoReconhecimento) {
    const auto portador = Portador();
    EXPECT_TRUE(Polling(portador).empty());

    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    // Pending events come back in every poll until acknowledged.
    for (int vez = 0; vez < 2; ++vez) {
        const Json eventos = Polling(portador);
        ASSERT_EQ(eventos.size(), 1u);
        // The id given when the order was created is the event's own, the same one the
        // acknowledgement has to name.
        EXPECT_EQ(eventos[0]["id"], criado["evento"]);
        EXPECT_EQ(eventos[0]["code"], "PLC");
        EXPECT_EQ(eventos[0]["fullCode"], "PLACED");
        EXPECT_EQ(eventos[0]["orderId"], id);
        EXPECT_TRUE(LerISO8601(eventos[0]["createdAt"].get<std::string>()).has_value());
    }

    const Json documento = Documento(id);
    EXPECT_EQ(documento["id"], id);
    EXPECT_EQ(documento["displayId"], criado["displayId"]);

    const std::string ack = "[{\"id\":\"" + criado["evento"].get<std::string>() + "\"}]";
    EXPECT_EQ(Post("order/v1.0/events/acknowledgment", ack, portador).status, 202);
    EXPECT_TRUE(Polling(portador).empty());
    // Acknowledging again is harmless.
    EXPECT_EQ(Post("order/v1.0/events/acknowledgment", ack, portador).status, 202);
    // The acknowledgement removes the event and not the order, which can still be fetched.
    EXPECT_EQ(Get("order/v1.0/orders/" + id, portador).status, 200);
}

TEST_F(SandboxTest, MudancasDeEstadoRespondem202EGeramEventos) {
    struct Caso {
        std::string acao;
        std::string corpo;
        std::vector<std::string> eventos;
        std::string estado;
    };
    // The first field is the last part of the route and the event list holds what that action
    // adds, in order. A cancellation adds two, the request and its outcome, whereas a denied
    // consumer cancellation leaves the order in PLACED.
    const std::vector<Caso> casos = {
        {"confirm", "", {"CONFIRMED"}, "CONFIRMED"},
        {"dispatch", "", {"DISPATCHED"}, "DISPATCHED"},
        {"readyToPickup", "", {"READY_TO_PICKUP"}, "READY_TO_PICKUP"},
        {"requestCancellation",
         R"({"cancellationCode": "501", "reason": "Cliente \"desistiu\""})",
         {"CANCELLATION_REQUESTED", "CANCELLED"},
         "CANCELLED"},
        {"acceptCancellation", "", {"CONSUMER_CANCELLATION_ACCEPTED", "CANCELLED"}, "CANCELLED"},
        {"denyCancellation", "", {"CONSUMER_CANCELLATION_DENIED"}, "PLACED"},
    };
    const auto portador = Portador();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.acao);
        // A pickup order is never dispatched.
        const std::string id =
            CriarPedido({{"tipo", caso.acao == "dispatch" ? "entrega_loja" : "retirada"}})["id"];
        // Takes the PLACED event of the new order out of the queue, so the count below is that of
        // the action alone.
        ReconhecerTudo(portador);
        const TResposta r = Post("order/v1.0/orders/" + id + "/" + caso.acao, caso.corpo, portador);
        EXPECT_EQ(r.status, 202) << r.corpo;
        const Json eventos = Polling(portador);
        // A wrong count has to stop the test here, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(eventos.size(), caso.eventos.size());
        for (size_t i = 0; i < eventos.size(); ++i) {
            EXPECT_EQ(eventos[i]["fullCode"], caso.eventos[i]);
            EXPECT_EQ(eventos[i]["orderId"], id);
        }
        const Json registro = Get("_sandbox/pedidos/" + id).ComoJson();
        EXPECT_EQ(registro["estado"], caso.estado);
        ASSERT_EQ(registro["acoes"].size(), 1u);
        EXPECT_EQ(registro["acoes"][0]["acao"], caso.acao);
        if (caso.acao == "requestCancellation") {
            EXPECT_EQ(registro["acoes"][0]["corpo"]["reason"], "Cliente \"desistiu\"");
            EXPECT_EQ(eventos[1]["metadata"]["CANCEL_REASON"], "Cliente \"desistiu\"");
            // The final cancellation refers back to the request that caused it, which comes just
            // before it in the queue.
            EXPECT_EQ(eventos[1]["metadata"]["CANCELLATION_REQUESTED_EVENT_ID"], eventos[0]["id"]);
        }
        ReconhecerTudo(portador);
    }
}

TEST_F(SandboxTest, PostSemCorpoNemContentLengthRespondeNaHora) {
    const auto portador = Portador();
    const std::string id = CriarPedido({{"tipo", "retirada"}})["id"];
    // A null body leaves out Content-Length as well, so the sandbox must treat the request as
    // complete when its headers end. The limit of 3000 ms instead of 15000 makes a server that
    // waits for a body fail quickly.
    const TResposta r =
        Chamar(sandbox, "POST", "order/v1.0/orders/" + id + "/confirm", nullptr, portador, 3000);
    EXPECT_EQ(r.erro, CURLE_OK);
    EXPECT_EQ(r.status, 202);
}

TEST_F(SandboxTest, PedidoDesconhecidoOuCorpoInvalido) {
    const auto portador = Portador();
    const std::string id = CriarPedido({{"tipo", "retirada"}})["id"];
    struct Caso {
        std::string metodo, caminho, corpo;
        long status;
    };
    // A missing order or route gives 404, while a body that cannot be used gives 400. The two bad
    // acknowledgements are valid JSON: one is not a list, the other is a list whose element has no
    // id.
    const std::vector<Caso> casos = {
        {"POST", "order/v1.0/orders/desconhecido/requestCancellation",
         R"({"cancellationCode": "501", "reason": "x"})", 404},
        {"POST", "order/v1.0/orders/desconhecido/confirm", "", 404},
        {"GET", "order/v1.0/orders/desconhecido", "", 404},
        {"POST", "order/v1.0/orders/" + id + "/requestCancellation", R"({"reason": "sem código"})", 400},
        {"POST", "order/v1.0/orders/" + id + "/requestCancellation", "não é json", 400},
        {"POST", "order/v1.0/events/acknowledgment", R"({"id": "não é lista"})", 400},
        {"POST", "order/v1.0/events/acknowledgment", R"([{"codigo": "sem id"}])", 400},
        {"GET", "merchant/v1.0/merchants/outra-loja/status", "", 404},
        {"GET", "order/v1.0/nada", "", 404},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.metodo + " " + c.caminho + " " + c.corpo);
        // A POST sends its body even when empty, with length 0; a GET passes null so that none is
        // sent.
        const TResposta r =
            Chamar(sandbox, c.metodo, c.caminho, c.metodo == "POST" ? &c.corpo : nullptr, portador);
        EXPECT_EQ(r.status, c.status) << r.corpo;
        // Besides the status, each refusal has to be a JSON object with its text under one of
        // these two names.
        EXPECT_TRUE(r.ComoJson().contains("message") || r.ComoJson().contains("error"));
    }
    // Neither of the unusable cancellation bodies may have changed the order.
    EXPECT_EQ(Get("_sandbox/pedidos/" + id).ComoJson()["estado"], "PLACED");
}

TEST_F(SandboxTest, ChamadasMerchantExigemTokenValido) {
    std::string token = Token();
    std::string adulterado = token;
    // Not the last character: in base64url its low bits may be padding, and changing them changes nothing.
    char& sinal = adulterado[adulterado.size() - 2];
    // Puts A in that place, or B if A is already there, so the altered token differs from the real
    // one whatever it held.
    sinal = sinal == 'A' ? 'B' : 'A';
    const std::string id = CriarPedido({{"tipo", "retirada"}})["id"];
    const std::vector<std::string> caminhos = {"order/v1.0/events:polling", "order/v1.0/orders/" + id,
                                               "merchant/v1.0/merchants/" + kMerchant + "/status"};
    // No header, no token, a token in the wrong form, the wrong scheme and an altered token must
    // all be refused alike.
    const std::vector<std::vector<std::string>> recusados = {{},
                                                             {"Authorization: Bearer "},
                                                             {"Authorization: Bearer xyz"},
                                                             {"Authorization: Basic " + token},
                                                             {"Authorization: Bearer " + adulterado}};
    for (const auto& caminho : caminhos) {
        for (const auto& cabecalhos : recusados) {
            // Of these 30 characters 22 are the header name and the scheme, so a failure message
            // shows just the first 8 of the token.
            SCOPED_TRACE(caminho + (cabecalhos.empty() ? "" : " " + cabecalhos[0].substr(0, 30)));
            const TResposta r = Get(caminho, cabecalhos);
            EXPECT_EQ(r.status, 401);
            EXPECT_NE(r.Cabecalho("www-authenticate").find("invalid_token"), std::string::npos);
        }
        // The same route with the real token answers 200, so the refusals above are due to the
        // token alone. Polling gives 200 and not 204 because the PLACED event of the order is
        // still pending.
        EXPECT_EQ(Get(caminho, {"Authorization: Bearer " + token}).status, 200) << caminho;
    }
    const std::string confirmar = "";
    EXPECT_EQ(Post("order/v1.0/orders/" + id + "/confirm", confirmar).status, 401);

    EXPECT_EQ(Post("_sandbox/tokens/revogar", "").status, 204);
    EXPECT_EQ(Get(caminhos[0], {"Authorization: Bearer " + token}).status, 401);
    // Revoking ends the tokens already issued but does not keep a new one from being obtained.
    EXPECT_EQ(Get(caminhos[0], {"Authorization: Bearer " + Token()}).status, 200);
}

// iFood revoking a token before its time: the access token is refused, its refresh token still renews.
TEST_F(SandboxTest, RevogarSoOsTokensDeAcessoMantemARenovacao) {
    const Json emitido = Formulario("authentication/v1.0/oauth/token", kTokenPronto).ComoJson();
    const std::string acesso = emitido["accessToken"], renovacao = emitido["refreshToken"];
    // 204 means that the token was accepted and nothing is pending; a refused token would give
    // 401.
    EXPECT_EQ(Get("order/v1.0/events:polling", {"Authorization: Bearer " + acesso}).status, 204);
    // This option spares the refresh tokens, which the renewal below depends on.
    EXPECT_EQ(Post("_sandbox/tokens/revogar", R"({"somenteAcesso": true})").status, 204);
    EXPECT_EQ(Get("order/v1.0/events:polling", {"Authorization: Bearer " + acesso}).status, 401);
    const TResposta renovado = Formulario(
        "authentication/v1.0/oauth/token",
        "grantType=refresh_token&clientId=sandbox-client&clientSecret=sandbox-secret&authorizationCode=&"
        "authorizationCodeVerifier=&refreshToken=" +
            renovacao);
    ASSERT_EQ(renovado.status, 200) << renovado.corpo;
    EXPECT_EQ(Get("order/v1.0/events:polling",
                  {"Authorization: Bearer " + renovado.ComoJson()["accessToken"].get<std::string>()})
                  .status,
              204);
}

TEST_F(SandboxTest, ServicoDeToken) {
    struct Caso {
        std::string nome, corpo;
        long status;
    };
    // Wrong credentials, a missing code or an invalid refresh token give 401, whereas a grant type
    // the service does not know gives 400. Client credentials alone are enough for a token,
    // without any code.
    const std::vector<Caso> casos = {
        {"código pronto", kTokenPronto, 200},
        {"credenciais do cliente",
         "grantType=client_credentials&clientId=sandbox-client&clientSecret=sandbox-secret&authorizationCode="
         "&"
         "authorizationCodeVerifier=&refreshToken=",
         200},
        {"segredo errado",
         "grantType=client_credentials&clientId=sandbox-client&clientSecret=outro&authorizationCode=&"
         "authorizationCodeVerifier=&refreshToken=",
         401},
        {"verificador errado",
         "grantType=authorization_code&clientId=sandbox-client&clientSecret=sandbox-secret&"
         "authorizationCode=SANDBOX-AUTORIZACAO&authorizationCodeVerifier=outro&refreshToken=",
         401},
        {"nunca vinculado",
         "grantType=authorization_code&clientId=sandbox-client&clientSecret=sandbox-secret&authorizationCode="
         "&"
         "authorizationCodeVerifier=&refreshToken=",
         401},
        {"refreshToken inválido",
         "grantType=refresh_token&clientId=sandbox-client&clientSecret=sandbox-secret&authorizationCode=&"
         "authorizationCodeVerifier=&refreshToken=abc",
         401},
        {"grant desconhecido", "grantType=password&clientId=sandbox-client&clientSecret=sandbox-secret", 400},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TResposta r = Formulario("authentication/v1.0/oauth/token", c.corpo);
        EXPECT_EQ(r.status, c.status) << r.corpo;
        // A 401 must come with this header, whatever the reason for the refusal.
        if (c.status == 401) {
            EXPECT_FALSE(r.Cabecalho("www-authenticate").empty());
        }
        // Refusals carry no token, so the checks below apply to the accepted requests only.
        if (c.status != 200) continue;
        const Json token = r.ComoJson();
        EXPECT_FALSE(token["accessToken"].get<std::string>().empty());
        EXPECT_FALSE(token["refreshToken"].get<std::string>().empty());
        EXPECT_EQ(token["expiresIn"], 21600);
    }
    // The grant type is one the service accepts, but it comes as JSON where a form is expected.
    EXPECT_EQ(Post("authentication/v1.0/oauth/token", R"({"grantType":"client_credentials"})",
                   {"Content-Type: application/json"})
                  .status,
              400);

    // Renewal with the refresh token that came with a token.
    const Json primeiro = Formulario("authentication/v1.0/oauth/token", kTokenPronto).ComoJson();
    const TResposta renovado = Formulario(
        "authentication/v1.0/oauth/token",
        "grantType=refresh_token&clientId=sandbox-client&clientSecret=sandbox-secret&authorizationCode=&"
        "authorizationCodeVerifier=&refreshToken=" +
            primeiro["refreshToken"].get<std::string>());
    ASSERT_EQ(renovado.status, 200) << renovado.corpo;
    EXPECT_EQ(Get("order/v1.0/events:polling",
                  {"Authorization: Bearer " + renovado.ComoJson()["accessToken"].get<std::string>()})
                  .status,
              204);
    // An access token is not a refresh token.
    EXPECT_EQ(
        Formulario(
            "authentication/v1.0/oauth/token",
            "grantType=refresh_token&clientId=sandbox-client&clientSecret=sandbox-secret&refreshToken=" +
                primeiro["accessToken"].get<std::string>())
            .status,
        401);
}

// Follows the linking of a store step by step: the user code, the portal page that shows the
// authorization code, and the exchange of that code and its verifier for a token.
TEST_F(SandboxTest, VinculacaoPorUserCode) {
    EXPECT_EQ(Formulario("authentication/v1.0/oauth/userCode", "clientId=outro").status, 401);
    const TResposta r = Formulario("authentication/v1.0/oauth/userCode", "clientId=sandbox-client");
    ASSERT_EQ(r.status, 200) << r.corpo;
    const Json codigo = r.ComoJson();
    const std::string userCode = codigo["userCode"];
    EXPECT_LE(userCode.size(), 10u);
    EXPECT_EQ(codigo["expiresIn"], 600);
    const std::string completo = codigo["verificationUrlComplete"];
    // rfind with position 0 looks at the beginning only, so 0 means the link starts with the
    // sandbox's address. The prefix has to be certain, because it is cut off below to get the path
    // of the portal page.
    ASSERT_EQ(completo.rfind(sandbox.Endereco(), 0), 0u) << completo;
    EXPECT_NE(completo.find(userCode), std::string::npos);

    // The portal page shows the authorization code the user types back.
    const TResposta portal = Get(completo.substr(sandbox.Endereco().size()));
    EXPECT_EQ(portal.status, 200);
    std::string autorizacao;
    // The control route lists all links, so the authorization code is picked by the user code it
    // belongs to.
    for (const auto& v : Get("_sandbox/vinculos").ComoJson())
        if (v["userCode"] == userCode) autorizacao = v["authorizationCode"];
    ASSERT_FALSE(autorizacao.empty());
    EXPECT_NE(portal.corpo.find(autorizacao), std::string::npos);

    // Ends right where the verifier goes, so the two requests below differ in nothing else.
    const std::string pedido =
        "grantType=authorization_code&clientId=sandbox-client&clientSecret=sandbox-secret&"
        "authorizationCode=" +
        autorizacao + "&authorizationCodeVerifier=";
    // The wrong verifier is tried first on purpose: it must not use up the code, which is still
    // exchanged successfully afterwards.
    EXPECT_EQ(Formulario("authentication/v1.0/oauth/token", pedido + "errado&refreshToken=").status, 401);
    EXPECT_EQ(Formulario("authentication/v1.0/oauth/token",
                         pedido + codigo["authorizationCodeVerifier"].get<std::string>() + "&refreshToken=")
                  .status,
              200);
}

// The invariants every generated order keeps, whatever its shape: the program's import relies on them.
void VerificarCoerencia(const Json& d) {
    int64_t subTotal = 0;
    for (const auto& item : d["items"]) {
        int64_t opcoes = 0;
        // An item without this member counts as one without options.
        for (const auto& o : item.value("options", Json::array())) {
            EXPECT_TRUE(o["quantity"].is_number_integer());
            // The addition is charged for each unit: a unit price of 3.00 with an addition of 1.00
            // and a quantity of 2 makes 8.00.
            EXPECT_EQ(Centavos(o["price"]),
                      (Centavos(o["unitPrice"]) + Centavos(o["addition"])) * o["quantity"].get<int>());
            opcoes += Centavos(o["price"]);
        }
        // Must hold before the conversion to int below, which would cut a fraction off without a
        // word.
        ASSERT_TRUE(item["quantity"].is_number_integer());
        const int quantidade = item["quantity"];
        EXPECT_GE(quantidade, 1);
        EXPECT_EQ(Centavos(item["optionsPrice"]), opcoes);
        // Options are charged once per unit of the item: 20.00 with options of 5.00 and a quantity
        // of 2 makes 50.00, not 45.00.
        EXPECT_EQ(Centavos(item["totalPrice"]), (Centavos(item["unitPrice"]) + opcoes) * quantidade);
        subTotal += Centavos(item["totalPrice"]);
    }
    const Json& total = d["total"];
    EXPECT_EQ(Centavos(total["subTotal"]), subTotal);
    int64_t beneficios = 0;
    for (const auto& b : d.value("benefits", Json::array())) {
        int64_t patrocinio = 0;
        for (const auto& s : b["sponsorshipValues"]) patrocinio += Centavos(s["value"]);
        // A benefit is worth exactly what its sponsors contribute together.
        EXPECT_EQ(Centavos(b["value"]), patrocinio);
        beneficios += patrocinio;
    }
    EXPECT_EQ(Centavos(total["benefits"]), beneficios);
    int64_t taxas = 0;
    for (const auto& t : d.value("additionalFees", Json::array())) taxas += Centavos(t["value"]);
    EXPECT_EQ(Centavos(total["additionalFees"]), taxas);
    // Benefits are subtracted and everything else is added: items of 50.00, delivery of 8.00, fees
    // of 0.99 and benefits of 10.00 make 48.99.
    EXPECT_EQ(Centavos(total["orderAmount"]), subTotal + Centavos(total["deliveryFee"]) + taxas - beneficios);

    int64_t pago = 0, pendente = 0;
    for (const auto& m : d["payments"]["methods"]) {
        pago += Centavos(m["value"]);
        // Whatever is not paid online is still to be collected: 30.00 ONLINE and 20.00 CASH leave
        // 20.00 pending, and the payment as a whole is not prepaid.
        if (m["type"] != "ONLINE") pendente += Centavos(m["value"]);
        EXPECT_EQ(m["prepaid"].get<bool>(), m["type"] == "ONLINE");
    }
    EXPECT_EQ(pago, Centavos(total["orderAmount"]));
    EXPECT_EQ(Centavos(d["payments"]["pending"]), pendente);
    EXPECT_EQ(d["payments"]["prepaid"].get<bool>(), pendente == 0);

    const std::string tipo = d["orderType"];
    // An order carries the block of its own type; those of the other types must be absent
    // altogether, since even a null member would count as contained.
    EXPECT_EQ(d.contains("delivery"), tipo == "DELIVERY");
    EXPECT_EQ(d.contains("takeout"), tipo == "TAKEOUT");
    EXPECT_EQ(d.contains("indoor"), tipo == "INDOOR");
    if (tipo == "DELIVERY") {
        const Json& e = d["delivery"]["deliveryAddress"];
        // regex_match covers the whole text, so orders carry the postal code as eight digits
        // without the hyphen that the postal-code service puts in its answers.
        EXPECT_TRUE(std::regex_match(e["postalCode"].get<std::string>(), std::regex("\\d{8}")));
        EXPECT_EQ(e["city"], "São Paulo");
        // A tenth of a degree of latitude is about 11 km, which leaves room for different
        // addresses but not for another city far away.
        EXPECT_NEAR(e["coordinates"]["latitude"].get<double>(), -23.56, 0.1);
        EXPECT_NEAR(e["coordinates"]["longitude"].get<double>(), -46.66, 0.1);
        EXPECT_GT(Centavos(total["deliveryFee"]), 0);
    } else {
        EXPECT_EQ(Centavos(total["deliveryFee"]), 0);
    }
    EXPECT_TRUE(LerISO8601(d["createdAt"].get<std::string>()).has_value());
    EXPECT_TRUE(std::regex_match(d["displayId"].get<std::string>(), std::regex("\\d{4}")));
    // Like the real API: members it does not document, and null members.
    EXPECT_TRUE(d.contains("category"));
    EXPECT_TRUE(d["items"][0]["ean"].is_null());
}

// The pointer leads into the benefit passed in and is valid only as long as that object; it is
// null when no sponsor has the name.
const Json* Patrocinio(const Json& beneficio, const std::string& nome) {
    for (const auto& s : beneficio["sponsorshipValues"])
        if (s["name"] == nome) return &s;
    return nullptr;
}

TEST_F(SandboxTest, FormatosDePedido) {
    struct Caso {
        std::string tipo;
        std::function<void(const Json&)> verificar;
    };
    // Counts the options by the first three characters of their names, which is how the parts of a
    // pizza are told: a name beginning with 1/2 is counted under 1/2.
    const auto prefixos = [](const Json& d) {
        // A multiset keeps repeated prefixes; in a set, two halves would count as one.
        std::multiset<std::string> p;
        for (const auto& item : d["items"])
            for (const auto& o : item.value("options", Json::array())) {
                const std::string nome = o["name"];
                p.insert(nome.substr(0, 3));
                // A slash in second place marks a part of a pizza, and each part needs an external
                // code.
                if (nome[1] == '/') {
                    EXPECT_FALSE(o["externalCode"].get<std::string>().empty());
                }
            }
        return p;
    };
    // Each function checks only what sets its type apart, as the rules common to all orders are
    // left to VerificarCoerencia.
    const std::vector<Caso> casos = {
        {"entrega_loja", [](const Json& d) { EXPECT_EQ(d["delivery"]["deliveredBy"], "MERCHANT"); }},
        {"entrega_ifood", [](const Json& d) { EXPECT_EQ(d["delivery"]["deliveredBy"], "IFOOD"); }},
        {"retirada", [](const Json& d) { EXPECT_EQ(d["orderType"], "TAKEOUT"); }},
        {"mesa",
         [](const Json& d) {
             EXPECT_EQ(d["orderType"], "INDOOR");
             EXPECT_EQ(d["indoor"]["mode"], "TABLE");
             // Position 0 makes this a test of the beginning, so more text may follow the table.
             EXPECT_EQ(d["extraInfo"].get<std::string>().rfind(
                           "Mesa " + d["indoor"]["table"].get<std::string>(), 0),
                       0u);
             EXPECT_TRUE(d["customer"]["phone"].is_null());
         }},
        {"agendado",
         [](const Json& d) {
             EXPECT_EQ(d["orderTiming"], "SCHEDULED");
             const auto inicio = LerISO8601(d["schedule"]["deliveryDateTimeStart"].get<std::string>());
             const auto fim = LerISO8601(d["schedule"]["deliveryDateTimeEnd"].get<std::string>());
             ASSERT_TRUE(inicio && fim);
             EXPECT_LT(*inicio, *fim);
             EXPECT_LT(*LerISO8601(d["createdAt"].get<std::string>()), *inicio);
         }},
        {"beneficios",
         [](const Json& d) {
             ASSERT_EQ(d["benefits"].size(), 1u);
             // The one benefit is shared: both sponsors must contribute more than nothing.
             EXPECT_GT(Centavos((*Patrocinio(d["benefits"][0], "IFOOD"))["value"]), 0);
             EXPECT_GT(Centavos((*Patrocinio(d["benefits"][0], "MERCHANT"))["value"]), 0);
         }},
        {"desconto_taxa_entrega",
         [](const Json& d) {
             EXPECT_EQ(d["delivery"]["deliveredBy"], "IFOOD");
             ASSERT_EQ(d["benefits"].size(), 1u);
             EXPECT_EQ(d["benefits"][0]["target"], "DELIVERY_FEE");
             // The discount covers the whole delivery fee, and the merchant bears at least a part
             // of it.
             EXPECT_EQ(Centavos(d["benefits"][0]["value"]), Centavos(d["total"]["deliveryFee"]));
             EXPECT_GT(Centavos((*Patrocinio(d["benefits"][0], "MERCHANT"))["value"]), 0);
         }},
        {"dinheiro_troco",
         [](const Json& d) {
             const Json& m = d["payments"]["methods"][0];
             EXPECT_EQ(m["method"], "CASH");
             // changeFor is the amount the customer will hand over, so it has to exceed the
             // payment: 50.00 for a payment of 42.00 means 8.00 of change.
             EXPECT_GT(Centavos(m["cash"]["changeFor"]), Centavos(m["value"]));
         }},
        {"pizza",
         [&](const Json& d) {
             EXPECT_EQ(prefixos(d).count("1/2"), 2u);
             EXPECT_EQ(prefixos(d).count("1/3"), 3u);
         }},
        {"taxas_adicionais",
         [](const Json& d) {
             EXPECT_FALSE(d["additionalFees"].empty());
             EXPECT_EQ(d["payments"]["methods"].size(), 2u);
         }},
        {"dois_pagamentos", [](const Json& d) { EXPECT_EQ(d["payments"]["methods"].size(), 2u); }},
        {"sem_itens", [](const Json& d) { EXPECT_EQ(d["items"][0]["name"], "Sem itens selecionados"); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        const Json d = Documento(CriarPedido({{"tipo", c.tipo}})["id"]);
        VerificarCoerencia(d);
        c.verificar(d);
    }
    // Random orders have no type of their own to check, so only the common rules apply to them.
    for (int i = 0; i < 15; ++i) VerificarCoerencia(Documento(CriarPedido({{"tipo", "aleatorio"}})["id"]));
    // An unknown type or payment method is refused and not replaced by a default.
    EXPECT_EQ(Post("_sandbox/pedidos", R"({"tipo": "inexistente"})").status, 400);
    EXPECT_EQ(Post("_sandbox/pedidos", R"({"pagamento": "CHEQUE"})").status, 400);
}

TEST_F(SandboxTest, CadaFormaDePagamento) {
    // Offline methods reach the program as "IFOOD_" + method (or "CASH"), online ones as "IFOOD_ONLINE".
    const std::map<std::string, std::string> complemento = {{"CREDIT", "card"},
                                                            {"DEBIT", "card"},
                                                            {"MEAL_VOUCHER", "card"},
                                                            {"FOOD_VOUCHER", "card"},
                                                            {"WALLET", "wallet"}};
    for (const std::string pagamento : {"ONLINE", "CASH", "CREDIT", "DEBIT", "MEAL_VOUCHER", "FOOD_VOUCHER",
                                        "GIFT_CARD", "WALLET", "OTHER"}) {
        SCOPED_TRACE(pagamento);
        const Json d = Documento(CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", pagamento}})["id"]);
        VerificarCoerencia(d);
        const Json& m = d["payments"]["methods"][0];
        // An online payment is recognised by its type and its method is not compared, so the
        // offline checks below are passed over.
        if (pagamento == "ONLINE") {
            EXPECT_EQ(m["type"], "ONLINE");
            continue;
        }
        EXPECT_EQ(m["type"], "OFFLINE");
        EXPECT_EQ(m["method"], pagamento);
        // Only methods listed in the map need an object with details: DEBIT must carry card and
        // WALLET must carry wallet, while CASH, GIFT_CARD and OTHER are not checked for one.
        if (auto it = complemento.find(pagamento); it != complemento.end()) {
            EXPECT_TRUE(m[it->second].is_object());
        }
    }
}

// The fields of the program's records for orders, events and the store status, with the JSON type
// each must carry: T text, I whole number, M money, R real, B Boolean, D ISO 8601 date-time; an array
// holds the schema of its elements. Null stands for an absent value anywhere.
const char* const kEsquemaPedido = R"({
  "payments": {"pending": "M", "prepaid": "B", "methods": [{"card": {"brand": "T"}, "wallet": {"name": "T"},
    "cash": {"changeFor": "M"}, "currency": "T", "method": "T", "prepaid": "B", "type": "T", "value": "M"}]},
  "orderType": "T", "orderTiming": "T",
  "benefits": [{"sponsorshipValues": [{"name": "T", "value": "M"}], "target": "T", "targetId": "T", "value": "M"}],
  "customer": {"id": "T", "name": "T", "ordersCountOnRestaurant": "I",
    "phone": {"localizer": "T", "localizerExpiration": "T", "number": "T"}, "documentNumber": "T"},
  "items": [{"unit": "T", "name": "T", "optionsPrice": "M", "unitPrice": "M", "price": "M", "observations": "T",
    "index": "I", "quantity": "I", "totalPrice": "M", "externalCode": "T", "id": "T",
    "options": [{"index": "I", "name": "T", "price": "M", "quantity": "I", "unit": "T", "unitPrice": "M",
      "externalCode": "T", "id": "T", "addition": "M"}]}],
  "total": {"additionalFees": "M", "benefits": "M", "deliveryFee": "M", "orderAmount": "M", "subTotal": "M"},
  "schedule": {"deliveryDateTimeStart": "D", "deliveryDateTimeEnd": "D"},
  "id": "T", "preparationStartDateTime": "D", "displayId": "T", "extraInfo": "T",
  "delivery": {"deliveredBy": "T", "deliveryDateTime": "T", "mode": "T",
    "deliveryAddress": {"city": "T", "coordinates": {"latitude": "R", "longitude": "R"}, "country": "T",
      "formattedAddress": "T", "neighborhood": "T", "postalCode": "T", "reference": "T", "state": "T",
      "streetName": "T", "streetNumber": "T", "complement": "T"}},
  "takeout": {"mode": "T", "takeoutDateTime": "T", "observations": "T"},
  "createdAt": "D", "salesChannel": "T", "isTest": "B",
  "additionalFees": [{"value": "M", "type": "T"}],
  "merchant": {"id": "T", "name": "T", "shortId": "T", "address": {"city": "T", "country": "T",
    "formattedAddress": "T", "neighborhood": "T", "postalCode": "T", "state": "T", "streetName": "T",
    "streetNumber": "T"}},
  "indoor": {"table": "T", "mode": "T", "deliveryDateTime": "D", "observations": "T"}
})";

// Here the key is metaData, whereas the events carry metadata. The two still meet, because
// Conferir compares member names without regard to case.
const char* const kEsquemaEvento = R"({
  "code": "T", "correlationId": "T", "createdAt": "D", "id": "T", "fullCode": "T", "orderId": "T",
  "metaData": {"CANCELLATION_OCCURRENCE": {"CONSUMER": {"FINANCIAL_OCCURRENCE": "T", "PAYMENT_TYPE": "T"},
      "LOGISTIC": {"FINANCIAL_OCCURRENCE": "T", "PAYMENT_TYPE": "T"},
      "RESTAURANT": {"FINANCIAL_OCCURRENCE": "T", "PAYMENT_TYPE": "T"}},
    "CANCELLATION_REQUESTED_EVENT_ID": "T", "CANCEL_CODE": "T", "CANCEL_ORIGIN": "T", "CANCEL_REASON": "T",
    "CANCEL_STAGE": "T", "CANCEL_USER": "T", "PAYMENT_TYPE": "T", "TIMEOUT_EVENT": "B"}
})";

// Describes a single element, as the status route answers with a list that the test goes through
// one by one.
const char* const kEsquemaStatus = R"({
  "available": "B", "message": {"description": "T", "subtitle": "T", "title": "T"}, "operation": "T",
  "reopenable": {"identifier": "T", "reopenable": "B", "type": "T"}, "salesChannel": "T", "state": "T",
  "validations": [{"code": "T", "id": "T", "message": {"description": "T", "subtitle": "T", "title": "T"}, "state": "T"}]
})";

// The sizes are compared first because std::equal reads as many characters from b as a has, and
// would run past the end of a shorter one.
bool IgualSemCaixa(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Checks the value against the schema and notes every field path it carries (null values included).
void Conferir(const Json& esquema, const Json& valor, const std::string& caminho,
              std::set<std::string>& vistos) {
    vistos.insert(caminho);
    if (valor.is_null()) return;
    if (esquema.is_string()) {
        const std::string tipo = esquema;
        // The types M and R have no branch of their own: both end in the last one, which takes any
        // JSON number, whole or not.
        const bool certo = tipo == "T"   ? valor.is_string()
                           : tipo == "I" ? valor.is_number_integer()
                           : tipo == "B" ? valor.is_boolean()
                           : tipo == "D"
                               ? valor.is_string() && LerISO8601(valor.get<std::string>()).has_value()
                               : valor.is_number();
        EXPECT_TRUE(certo) << caminho << " (" << tipo << "): " << valor;
        return;
    }
    if (esquema.is_array()) {
        ASSERT_TRUE(valor.is_array()) << caminho;
        // All elements share one path, so a field counts as seen when any element has it. An empty
        // list adds the path of the list but none for its elements.
        for (const auto& elemento : valor) Conferir(esquema[0], elemento, caminho + "[]", vistos);
        return;
    }
    ASSERT_TRUE(valor.is_object()) << caminho;
    // Goes through the pairs of schema keys and members. A member the schema does not know is
    // passed over, and a key without a member is simply not noted; that gap shows later, when the
    // seen paths are compared with those of Caminhos.
    for (const auto& [chave, sub] : esquema.items())
        for (const auto& [membro, v] : valor.items())
            if (IgualSemCaixa(chave, membro)) Conferir(sub, v, caminho + "." + chave, vistos);
}

// Lists all paths a schema can produce, in the spelling Conferir uses, and the two must stay in
// step for the comparison to work. The schema {"a": [{"b": "T"}]} gives the empty path, .a, .a[]
// and .a[].b.
void Caminhos(const Json& esquema, const std::string& caminho, std::set<std::string>& todos) {
    todos.insert(caminho);
    if (esquema.is_array()) Caminhos(esquema[0], caminho + "[]", todos);
    if (esquema.is_object())
        for (const auto& [chave, sub] : esquema.items()) Caminhos(sub, caminho + "." + chave, todos);
}

TEST_F(SandboxTest, DocumentosTrazemOsCamposDosRegistrosComSeusTipos) {
    const auto portador = Portador();
    // The seen paths are gathered over many documents, because no single order can have all
    // fields: the delivery, takeout and indoor blocks exclude one another.
    struct Registro {
        Json esquema;
        std::set<std::string> vistos;
    };
    Registro pedido{Json::parse(kEsquemaPedido), {}}, evento{Json::parse(kEsquemaEvento), {}},
        status{Json::parse(kEsquemaStatus), {}};
    std::vector<Json> descricoes;
    const Json tipos = Get("_sandbox/tipos").ComoJson();
    // The types come from the sandbox itself, so one added there is checked here without a change
    // to this test.
    for (const auto& tipo : tipos["tipos"]) descricoes.push_back({{"tipo", tipo}});
    // These orders are wanted for their documents only, so no event announces them.
    for (const auto& pagamento : tipos["pagamentos"])
        descricoes.push_back({{"tipo", "entrega_loja"}, {"pagamento", pagamento}, {"evento", nullptr}});
    for (const auto& d : descricoes) {
        SCOPED_TRACE(d.dump());
        Conferir(pedido.esquema, Documento(CriarPedido(d)["id"]), "", pedido.vistos);
    }
    // A cancellation is needed for the event schema, whose metadata fields describe one; a plain
    // PLACED event would leave them unseen.
    const std::string id = CriarPedido({{"tipo", "retirada"}})["id"];
    EXPECT_EQ(Post("order/v1.0/orders/" + id + "/requestCancellation",
                   R"({"cancellationCode": "501", "reason": "x"})", portador)
                  .status,
              202);
    for (const auto& e : Polling(portador)) Conferir(evento.esquema, e, "", evento.vistos);
    for (const auto& s : Get("merchant/v1.0/merchants/" + kMerchant + "/status", portador).ComoJson())
        Conferir(status.esquema, s, "", status.vistos);

    // Can only be judged after all documents were read, since a field may appear in just one of
    // them.
    for (auto* r : {&pedido, &evento, &status}) {
        std::set<std::string> todos;
        Caminhos(r->esquema, "", todos);
        for (const auto& caminho : todos)
            EXPECT_TRUE(r->vistos.count(caminho)) << "campo nunca enviado: " << caminho;
    }
}

TEST_F(SandboxTest, ControleDePedidosEEventos) {
    const auto portador = Portador();
    // An order iFood has but never announced, then a cancellation request for it.
    const Json criado = CriarPedido({{"tipo", "retirada"}, {"evento", nullptr}});
    EXPECT_TRUE(criado["evento"].is_null());
    EXPECT_TRUE(Polling(portador).empty());
    const std::string id = criado["id"];
    // The event is injected through the control route, as no action of the store leads to it.
    const TResposta injetado =
        Post("_sandbox/eventos", Json{{"pedido", id}, {"fullCode", "CANCELLATION_REQUESTED"}}.dump());
    ASSERT_EQ(injetado.status, 201) << injetado.corpo;
    const Json eventos = Polling(portador);
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0]["code"], "CAR");
    EXPECT_EQ(eventos[0]["metadata"]["CANCEL_ORIGIN"], "IFOOD");
    EXPECT_EQ(Post("_sandbox/eventos", R"({"pedido": "desconhecido", "fullCode": "CANCELLED"})").status, 404);

    // An order whose text cannot be read, mended later.
    const std::string quebrado = CriarPedido({{"tipo", "retirada"}, {"texto", "{\"id\": "}})["id"];
    // The text given at creation is delivered as it stands in place of the document, here cut
    // short so that it does not parse.
    EXPECT_EQ(Get("order/v1.0/orders/" + quebrado, portador).corpo, "{\"id\": ");
    // A null text ends the replacement, and the changes under alterar then show in a document that
    // can be read again.
    ASSERT_EQ(
        Post("_sandbox/pedidos/" + quebrado, R"({"texto": null, "alterar": {"extraInfo": "consertado"}})")
            .status,
        200);
    EXPECT_EQ(Documento(quebrado)["extraInfo"], "consertado");

    const Json estado = Get("_sandbox/estado").ComoJson();
    EXPECT_EQ(estado["ifood"]["pedidos"].size(), 2u);
    // The injected cancellation request and the PLACED event of the second order, neither of them
    // acknowledged. The first order was created without an event, so it adds no PLACED of its own.
    EXPECT_EQ(estado["ifood"]["eventosPendentes"].size(), 2u);
}

// iFood, the partner and the site answer their order control routes alike; only the partner refuses a
// change whose body is not an object, before it looks the order up.
TEST_F(SandboxTest, ControleDePedidosDosTresServicos) {
    // The three services differ in the route prefix and in the names of the members that hold the
    // id and the document, so one loop can check them all.
    struct TCaso {
        std::string prefixo, campoId, campoDocumento;
        long naoObjeto;  // the answer to a change whose body is a list
    };
    for (const TCaso& c :
         {TCaso{"_sandbox/", "id", "documento", 200}, TCaso{"_sandbox/vitrinet/", "id", "documento", 400},
          TCaso{"_sandbox/site/", "idPedido", "pedido", 200}}) {
        SCOPED_TRACE(c.prefixo);
        const TResposta tipos = Get(c.prefixo + "tipos");
        ASSERT_EQ(tipos.status, 200);
        EXPECT_FALSE(tipos.ComoJson()["tipos"].empty());

        const TResposta criado = Post(c.prefixo + "pedidos", "{}");
        ASSERT_EQ(criado.status, 201) << criado.corpo;
        const Json idJson = criado.ComoJson()[c.campoId];
        // An id may be text or a number. Text is taken as it is, because dump() would put quotes
        // around it and spoil the route.
        const std::string id = idJson.is_string() ? idJson.get<std::string>() : idJson.dump();
        const Json lista = Get(c.prefixo + "pedidos").ComoJson();
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_EQ(lista[0][c.campoId], idJson);

        const TResposta alterado =
            Post(c.prefixo + "pedidos/" + id, R"({"alterar": {"observacaoTeste": "mudou"}})");
        ASSERT_EQ(alterado.status, 200) << alterado.corpo;
        EXPECT_EQ(alterado.ComoJson()[c.campoId], idJson);
        const TResposta completo = Get(c.prefixo + "pedidos/" + id);
        ASSERT_EQ(completo.status, 200);
        EXPECT_EQ(completo.ComoJson()[c.campoDocumento]["observacaoTeste"], "mudou");

        const TResposta desconhecido = Get(c.prefixo + "pedidos/999999");
        EXPECT_EQ(desconhecido.status, 404);
        EXPECT_EQ(desconhecido.ComoJson()["message"], "pedido desconhecido");
        EXPECT_EQ(Post(c.prefixo + "pedidos/999999", "{}").status, 404);
        EXPECT_EQ(Post(c.prefixo + "pedidos/" + id, "[]").status, c.naoObjeto);
        EXPECT_EQ(Post(c.prefixo + "pedidos/999999", "[]").status, c.naoObjeto == 400 ? 400 : 404);
        EXPECT_EQ(Post(c.prefixo + "pedidos/" + id, "não é json").status, 400);
    }
}

TEST_F(SandboxTest, FalhasSimuladas) {
    const auto portador = Portador();
    // Of the rules that match a request, the earliest with uses left applies: two calls get 503,
    // the third is closed and the fourth is held for 3 seconds. A rule without vezes serves once,
    // as the fifth call shows by getting its normal answer.
    const TResposta regra = Post("_sandbox/falhas", R"([
        {"caminho": "/order/v1.0/events:polling", "tipo": "erro", "status": 503, "vezes": 2},
        {"caminho": "/order/v1.0/events:polling", "tipo": "fechar"},
        {"caminho": "/order/*", "metodo": "GET", "tipo": "tempo", "segundos": 3}])");
    ASSERT_EQ(regra.status, 201) << regra.corpo;
    for (int vez = 0; vez < 2; ++vez) EXPECT_EQ(Get("order/v1.0/events:polling", portador).status, 503);
    const TResposta fechada = Get("order/v1.0/events:polling", portador);
    EXPECT_NE(fechada.erro, CURLE_OK);
    EXPECT_EQ(fechada.status, 0);
    // The client gives up after 1000 ms, well before the 3 seconds of the rule are over.
    const TResposta lenta = Chamar(sandbox, "GET", "order/v1.0/events:polling", nullptr, portador, 1000);
    EXPECT_EQ(lenta.erro, CURLE_OPERATION_TIMEDOUT);
    // Used up: the next calls are answered normally.
    EXPECT_EQ(Get("order/v1.0/events:polling", portador).status, 204);
    EXPECT_TRUE(Get("_sandbox/falhas").ComoJson().empty());

    const Json registradas = Get("_sandbox/requisicoes?caminho=/order/v1.0/events:polling").ComoJson();
    // Two answers of 503, the closed connection, the call that timed out and the normal one make
    // five. A request that got no answer is recorded with status 0 and the name of its fault.
    ASSERT_EQ(registradas.size(), 5u);
    EXPECT_EQ(registradas[0]["status"], 503);
    EXPECT_EQ(registradas[2]["falha"], "fechar");
    EXPECT_EQ(registradas[2]["status"], 0);
    EXPECT_EQ(registradas[4]["status"], 204);

    // An unknown kind of fault and a rule that would never apply are both refused when they are
    // set.
    EXPECT_EQ(Post("_sandbox/falhas", R"({"caminho": "/x", "tipo": "explodir"})").status, 400);
    EXPECT_EQ(Post("_sandbox/falhas", R"({"caminho": "/x", "vezes": 0})").status, 400);
}

TEST_F(SandboxTest, StatusDaLoja) {
    const auto portador = Portador();
    const std::string caminho = "merchant/v1.0/merchants/" + kMerchant + "/status";
    Json status = Get(caminho, portador).ComoJson();
    ASSERT_TRUE(status.is_array());
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status[0]["available"].get<bool>());
    EXPECT_EQ(status[0]["message"]["title"], "Loja aberta");
    EXPECT_TRUE(status[0]["reopenable"].is_object());

    ASSERT_EQ(
        Post("_sandbox/loja", R"({"disponivel": false, "titulo": "Loja fechada", "subtitulo": ""})").status,
        200);
    status = Get(caminho, portador).ComoJson();
    EXPECT_FALSE(status[0]["available"].get<bool>());
    // The control request says nothing of the state; it follows from the store being unavailable.
    EXPECT_EQ(status[0]["state"], "CLOSED");
    EXPECT_EQ(status[0]["message"]["title"], "Loja fechada");
    // An empty subtitle is delivered as null and not as empty text.
    EXPECT_TRUE(status[0]["message"]["subtitle"].is_null());
}

TEST_F(SandboxTest, ServicoDeCep) {
    struct Caso {
        std::string cep;
        long status;
        std::string localidade;
    };
    // A well-formed code that does not exist is answered with 200 and an error object, so the
    // status alone does not show a hit. Only a code of the wrong length or with a letter gives
    // 400.
    for (const auto& c : std::vector<Caso>{{"01307001", 200, "São Paulo"},
                                           {"01307-001", 200, "São Paulo"},
                                           {"13015002", 200, "Campinas"},
                                           {"99999999", 200, ""},
                                           {"123", 400, ""},
                                           {"0130700A", 400, ""}}) {
        SCOPED_TRACE(c.cep);
        const TResposta r = Get("ws/" + c.cep + "/json/");
        EXPECT_EQ(r.status, c.status);
        if (c.status != 200) continue;
        const Json j = r.ComoJson();
        if (c.localidade.empty()) {
            // Compares the whole object, so no address member may come along with the error.
            EXPECT_EQ(j, Json({{"erro", true}}));
        } else {
            EXPECT_EQ(j["localidade"], c.localidade);
            // The answer has the hyphen whether or not the request did.
            EXPECT_TRUE(std::regex_match(j["cep"].get<std::string>(), std::regex("\\d{5}-\\d{3}")));
            for (const char* chave : {"logradouro", "bairro", "uf", "ibge"}) {
                EXPECT_FALSE(j[chave].get<std::string>().empty());
            }
        }
    }
    // Every buyer's postal code is known to the postal-code service.
    for (int i = 0; i < 10; ++i) {
        const Json d = Documento(CriarPedido({{"tipo", "entrega_loja"}})["id"]);
        const TResposta r =
            Get("ws/" + d["delivery"]["deliveryAddress"]["postalCode"].get<std::string>() + "/json/");
        // More than existence is checked: the street must be the one in the order's address.
        EXPECT_EQ(r.ComoJson()["logradouro"], d["delivery"]["deliveryAddress"]["streetName"]);
    }
}

TEST_F(SandboxTest, ImprimeERegistraSemSegredos) {
    const TResposta r = Formulario("authentication/v1.0/oauth/token", kTokenPronto);
    const Json token = r.ComoJson();
    const std::string acesso = token["accessToken"];
    EXPECT_EQ(Get("order/v1.0/events:polling", {"Authorization: Bearer " + acesso}).status, 204);
    // The output arrives on its own time, so the test waits for both lines. Searching it earlier
    // could miss a secret printed a moment later.
    ASSERT_TRUE(sandbox.EsperarSaida("GET /order/v1.0/events:polling 204"));
    EXPECT_TRUE(sandbox.EsperarSaida("POST /authentication/v1.0/oauth/token 200"));

    const std::string requisicoes = Get("_sandbox/requisicoes").corpo;
    std::string saida;
    // The lines are joined into one text, so that each secret takes a single search.
    for (const auto& linha : sandbox.Saida()) saida += linha + "\n";
    for (const std::string& segredo :
         {acesso, token["refreshToken"].get<std::string>(), std::string("sandbox-secret"),
          std::string("SANDBOX-AUTORIZACAO"), std::string("sandbox-verificador")}) {
        EXPECT_EQ(saida.find(segredo), std::string::npos) << segredo;
        EXPECT_EQ(requisicoes.find(segredo), std::string::npos) << segredo;
    }
    const Json lista = Json::parse(requisicoes);
    // Just the token request and the poll are listed; reading the list does not add itself to it.
    ASSERT_EQ(lista.size(), 2u);
    // The form is still recorded with its ordinary fields readable, so the absence of the secrets
    // is not due to the body being left out.
    EXPECT_NE(lista[0]["corpo"].get<std::string>().find("grantType=authorization_code"), std::string::npos);
    // The last four characters stay visible, so requests with different tokens can be told apart:
    // a token ending in wxyz is recorded as Bearer ****wxyz.
    EXPECT_EQ(lista[1]["autorizacao"], "Bearer ****" + acesso.substr(acesso.size() - 4));
    EXPECT_EQ(sandbox.Parar(), 0);
}

// Replaces each UTC date-time with milliseconds by the letter T. These values depend on when an
// order was created, and would make two documents from the same seed differ.
std::string SemHorarios(const Json& documento) {
    static const std::regex kHorario(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    return std::regex_replace(documento.dump(), kHorario, "T");
}

TEST(SandboxSemente, MesmaSementeMesmosPedidos) {
    std::vector<std::string> documentos[2];
    // Each turn starts a new sandbox with the same seed and creates the same six orders, so the
    // two lists must match in content and in order.
    for (auto& lista : documentos) {
        TSandboxTeste sandbox({"--semente", "2024"});
        const std::string corpo = R"({"tipo": "aleatorio"})";
        for (int i = 0; i < 6; ++i) {
            const Json criado = Json::parse(Chamar(sandbox, "POST", "_sandbox/pedidos", &corpo).corpo);
            const Json registro = Json::parse(
                Chamar(sandbox, "GET", "_sandbox/pedidos/" + criado["id"].get<std::string>()).corpo);
            // The event id goes in front of the document, so one comparison covers both. The last
            // check of this test gets the id back as the first 36 characters, the length of a UUID
            // in text form.
            lista.push_back(criado["evento"].get<std::string>() + SemHorarios(registro["documento"]));
        }
    }
    EXPECT_EQ(documentos[0], documentos[1]);
    // Another seed has to change the result, or equal lists would only show that the seed has no
    // effect.
    TSandboxTeste outra({"--semente", "2025"});
    const std::string corpo = R"({"tipo": "aleatorio"})";
    const Json criado = Json::parse(Chamar(outra, "POST", "_sandbox/pedidos", &corpo).corpo);
    EXPECT_NE(documentos[0][0].substr(0, 36), criado["evento"].get<std::string>());
}

TEST(SandboxEstado, EstadoETokensSobrevivemAoReinicio) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folder; what an earlier run may have left there is removed next.
    const fs::path pasta =
        fs::temp_directory_path() / ("pedivia_sandbox_estado_" + std::to_string(::getpid()));
    fs::remove_all(pasta);
    const std::vector<std::string> argumentos = {"--estado", (pasta / "estado.json").string()};
    const std::string formulario = kTokenPronto;
    const std::string pizza = R"({"tipo": "pizza"})";
    std::string id, displayId, portador, documento;
    {
        // Both sandboxes get the same folder and the same state file, which is the only link
        // between them.
        TSandboxTeste primeiro(argumentos, pasta);
        portador = "Authorization: Bearer " +
                   Json::parse(Chamar(primeiro, "POST", "authentication/v1.0/oauth/token", &formulario,
                                      {"Content-Type: application/x-www-form-urlencoded"})
                                   .corpo)["accessToken"]
                       .get<std::string>();
        const Json criado = Json::parse(Chamar(primeiro, "POST", "_sandbox/pedidos", &pizza).corpo);
        id = criado["id"];
        displayId = criado["displayId"];
        documento = Chamar(primeiro, "GET", "order/v1.0/orders/" + id, nullptr, {portador}).corpo;
        const std::string vazio;
        EXPECT_EQ(Chamar(primeiro, "POST", "order/v1.0/orders/" + id + "/confirm", &vazio, {portador}).status,
                  202);
        // The first sandbox has to end, with exit code 0, before its successor starts on the same
        // state file.
        EXPECT_EQ(primeiro.Parar(), 0);
    }
    // The permissions must be exactly these two: a single further bit, such as reading by the
    // group, makes the comparison fail.
    EXPECT_EQ(fs::status(pasta / "estado.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    {
        TSandboxTeste segundo(argumentos, pasta);
        // The token is still good, the order and its unacknowledged events are still there.
        const TResposta eventos = Chamar(segundo, "GET", "order/v1.0/events:polling", nullptr, {portador});
        ASSERT_EQ(eventos.status, 200) << eventos.corpo;
        const Json lista = eventos.ComoJson();
        // The creation and the confirmation in the first run each left one event, and both must
        // return in their old order.
        ASSERT_EQ(lista.size(), 2u);
        EXPECT_EQ(lista[0]["fullCode"], "PLACED");
        EXPECT_EQ(lista[1]["fullCode"], "CONFIRMED");
        // The document is compared as raw text, so even the order of its members has to survive
        // the restart.
        EXPECT_EQ(Chamar(segundo, "GET", "order/v1.0/orders/" + id, nullptr, {portador}).corpo, documento);
        EXPECT_EQ(Json::parse(Chamar(segundo, "GET", "_sandbox/pedidos/" + id).corpo)["estado"], "CONFIRMED");
        // Numbering goes on where it stopped.
        const Json outro = Json::parse(Chamar(segundo, "POST", "_sandbox/pedidos", &pizza).corpo);
        // displayId is text, so it is converted before counting: after 1041 the next order must
        // get 1042, not begin again.
        EXPECT_EQ(std::stoi(outro["displayId"].get<std::string>()), std::stoi(displayId) + 1);
    }
    fs::remove_all(pasta);
}

TEST(SandboxConexoes, ConexaoFicaAbertaParaAsRequisicoesSeguintes) {
    TSandboxTeste sandbox;
    teste::TPastaTrabalhoTeste pasta;
    teste::TConfiguracaoTeste config;
    config.Definir("http", "ca_file", sandbox.ArquivoCA().string());
    // One TAPI object serves all requests below, since it is the client's side that has to hold
    // the connection open.
    TAPI api;
    api.Method = TMethod::GET;
    // More requests than cpp-httplib serves on one connection unless told otherwise.
    for (int i = 0; i < 12; ++i) {
        // Even turns ask the postal-code service and odd ones a control route, so the connection
        // must also last across a change of service.
        api.URL = sandbox.Endereco() + (i % 2 ? "_sandbox/tipos" : "ws/01307001/json/");
        EXPECT_FALSE(api.Consumir().empty());
    }
    api.URL = sandbox.Endereco() + "_sandbox/estado";
    const Json estado = Json::parse(api.Consumir());
    // The request for this number uses the same connection, so 13 requests in all came over a
    // single one.
    EXPECT_EQ(estado["conexoes"]["tls"], 1);
}

TEST(SandboxAtraso, CadaRespostaEsperaOAtraso) {
    using Relogio = std::chrono::steady_clock;
    TSandboxTeste sandbox({"--atraso-ms", "300"});
    // The last route does not exist, so its error answer must be held back like the others.
    for (const std::string caminho : {"_sandbox/tipos", "ws/01307001/json/", "rota/que/nao/existe"}) {
        const auto inicio = Relogio::now();
        const TResposta r = Chamar(sandbox, "GET", caminho);
        // Only the lower bound is checked. The time also includes connecting and the TLS
        // handshake, and how long those take depends on the machine.
        EXPECT_GE(Relogio::now() - inicio, std::chrono::milliseconds(300)) << caminho;
        EXPECT_EQ(r.erro, CURLE_OK) << caminho;
        EXPECT_NE(r.status, 0) << caminho;
    }
}

}  // namespace
}  // namespace pedivia
