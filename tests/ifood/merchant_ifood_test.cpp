// Obtaining and renewing the Merchant API access token against an HTTPS fake of iFood.
#include "ifood/merchant_ifood.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ambiente_ifood.h"
#include "common/formato_regional.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::CaminhoToken;
using teste::TRequisicaoFake;
using teste::TRespostaFake;

// ConferirSemSegredos searches the logs and the panel for this exact text, so it has to be unlike
// anything they would normally contain.
const std::string TokenNovo = "eyJhbGciOiJSUzUxMiJ9.acesso-novo.assinatura";
const std::string RefreshNovo = "eyJhbGciOiJSUzUxMiJ9.refresh-novo.assinatura";

// expiresIn is in seconds. The client keeps a validity 600 seconds shorter: 21600 is stored as
// 21000 seconds from the answer.
std::string RespostaToken(int expiresIn) {
    return R"({"accessToken":")" + TokenNovo + R"(","type":"bearer","expiresIn":)" +
           std::to_string(expiresIn) + R"(,"refreshToken":")" + RefreshNovo + R"("})";
}

// The form fields of a request body, in the order sent, decoded.
std::vector<std::pair<std::string, std::string>> CamposDoFormulario(const std::string& corpo) {
    // Undoes form encoding: a plus sign becomes a space and %2F becomes the byte 0x2F, a slash.
    auto decodificar = [](std::string_view t) {
        std::string s;
        for (size_t i = 0; i < t.size(); ++i) {
            // Two characters must follow the percent sign. In "%2F" the index 0 + 2 is below the
            // length 3, so it is decoded; a cut-off "%2" is copied as it stands.
            if (t[i] == '%' && i + 2 < t.size()) {
                s += static_cast<char>(std::stoi(std::string(t.substr(i + 1, 2)), nullptr, 16));
                // Skips the two digits; the loop's own increment then moves past the percent sign.
                i += 2;
            } else {
                s += t[i] == '+' ? ' ' : t[i];
            }
        }
        return s;
    };
    std::vector<std::pair<std::string, std::string>> campos;
    std::string_view resto = corpo;
    while (!resto.empty()) {
        // For the last pair no separator is found, and substr then takes everything that remains.
        const std::string_view par = resto.substr(0, resto.find('&'));
        const size_t igual = par.find('=');
        // The pair is split before it is decoded, so an encoded & or = inside a value cannot be
        // taken for a separator.
        campos.emplace_back(decodificar(par.substr(0, igual)),
                            igual == std::string_view::npos ? "" : decodificar(par.substr(igual + 1)));
        // Removes the pair and the & after it. The last pair has none: for "a=1" that would be 4
        // of 3 characters, so the amount is limited to what is left.
        resto.remove_prefix(std::min(resto.size(), par.size() + 1));
    }
    return campos;
}

// Each test first writes the token state into the company row, then builds its own client, and
// compares what the client holds in memory with what the row holds afterwards.
class TokenTest : public teste::AmbienteIfood {
protected:
    // The servidor member is already constructed when this body runs, so its address can be stored
    // before any test creates a client.
    TokenTest() { DefinirAPI(servidor.Endereco("/")); }

    // The token state as stored in the company row.
    void Armazenar(const std::string& refresh, const std::string& autorizacao, const std::string& validade) {
        // An empty refresh token or validity is stored as null, while an empty authorization code
        // is stored as an empty string. The old token and the verifier are fixed, so that tests
        // can recognise them later.
        banco.Executar(
            "UPDATE empresas SET ifood_token = 'token-antigo', ifood_refreshtoken = $1, "
            "ifood_authorizationcode = $2, ifood_authorizationcodeverifier = 'verificador-guardado', "
            "ifood_validade = $3::timestamp WHERE emp_001 = 1",
            {refresh.empty() ? teste::TValor() : teste::TValor(refresh), autorizacao,
             validade.empty() ? teste::TValor() : teste::TValor(validade)});
    }

    // Null and empty both come back as "", so a check against "" does not tell them apart.
    std::string Coluna(const std::string& coluna) {
        return banco.ConsultarValor("SELECT " + coluna + " FROM empresas WHERE emp_001 = 1").value_or("");
    }

    // No credential of the scenario in any daily log or panel line.
    void ConferirSemSegredos() {
        const std::string logs = TextoDosLogs();
        std::string painelTexto;
        for (const auto& linha : painel.Linhas) painelTexto += linha + "\n";
        // Covers the client secret, the new and old access tokens, both refresh tokens, the
        // authorization code and its verifier. A new credential in a scenario has to be added here
        // to be checked.
        for (const std::string& segredo :
             {std::string(teste::SecretProducao), TokenNovo, RefreshNovo, std::string("token-antigo"),
              std::string("refresh-guardado"), std::string("autorizacao-guardada"),
              std::string("verificador-guardado")}) {
            EXPECT_EQ(logs.find(segredo), std::string::npos) << segredo << " está no log:\n" << logs;
            EXPECT_EQ(painelTexto.find(segredo), std::string::npos) << segredo << " está no painel";
        }
    }

    teste::TServidorFake servidor;
    // Clients receive a pointer to this panel. They are locals of the test bodies, so they are
    // gone before it is destroyed.
    teste::TPainelTeste painel;
};

// The comparison is strict: a token is expired one second after its validity but not at the very
// instant. A validity never set is the zero date, which lies in the past and so counts as expired.
TEST(TokenVencido, SoDepoisDaValidade) {
    const TDateTime agora = TDateTime::Agora();
    EXPECT_FALSE(TokenVencido(agora, agora)) << "validade igual a agora ainda vale";
    EXPECT_FALSE(TokenVencido(agora.SomarSegundos(1), agora));
    EXPECT_TRUE(TokenVencido(agora.SomarSegundos(-1), agora));
    EXPECT_TRUE(TokenVencido(TDateTime(), agora));
}

struct CasoEstado {
    const char* nome;
    std::string refresh;
    std::string autorizacao;
    int validadeEmSegundos;  // from now; 0 for a never-set (zero) validity
    bool pedeToken;
    // Empty in the case where no request is expected, as it is then never compared.
    const char* grant;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CasoEstado& caso, std::ostream* os) {
    *os << caso.nome;
}

class EstadosDoToken : public TokenTest, public ::testing::WithParamInterface<CasoEstado> {};

TEST_P(EstadosDoToken, PedeOuNaoPedeToken) {
    const CasoEstado& caso = GetParam();
    // Zero becomes an empty text, which Armazenar stores as null.
    const std::string validade =
        caso.validadeEmSegundos == 0
            ? ""
            : FormatarDataHora("yyyy-mm-dd hh:nn:ss",
                               TDateTime::Agora().SomarSegundos(caso.validadeEmSegundos));
    Armazenar(caso.refresh, caso.autorizacao, validade);
    // Registered even for the case that must not ask, so that zero requests reflect the client's
    // decision and not a missing answer.
    servidor.Responder("POST", CaminhoToken, TRespostaFake{200, RespostaToken(21600)});

    TMerchantIfood cliente(dm, &painel);
    // The two clock readings enclose the unknown moment at which the answer was processed, giving
    // the validity a lower and an upper bound.
    const TDateTime antes = TDateTime::Agora();
    cliente.GerarToken();
    const TDateTime depois = TDateTime::Agora();

    // An unexpired token must leave both the client's copy and the row as they were.
    if (!caso.pedeToken) {
        EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
        EXPECT_EQ(cliente.Configuracao().TOKEN, "token-antigo");
        EXPECT_EQ(Coluna("ifood_token"), "token-antigo");
        return;
    }
    ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u);
    const TRequisicaoFake pedido = servidor.UltimaRequisicao();
    EXPECT_EQ(pedido.Metodo, "POST");
    EXPECT_EQ(pedido.Caminho, CaminhoToken);
    EXPECT_EQ(pedido.Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    // All six fields are sent in this order whatever the grant, with the ones that have no value
    // left empty.
    const decltype(CamposDoFormulario("")) esperado = {
        {"grantType", caso.grant},
        {"clientId", teste::ClientIdProducao},
        {"clientSecret", teste::SecretProducao},
        {"authorizationCode", caso.autorizacao},
        {"authorizationCodeVerifier", "verificador-guardado"},
        {"refreshToken", caso.refresh},
    };
    EXPECT_EQ(CamposDoFormulario(pedido.Corpo), esperado) << pedido.Corpo;

    const TIFoodConfig& config = cliente.Configuracao();
    EXPECT_EQ(config.TOKEN, TokenNovo);
    EXPECT_EQ(config.refreshToken, RefreshNovo);
    // 21600 seconds granted less the 600 held back gives 21000, counted from a moment between
    // antes and depois.
    EXPECT_GE(config.validade, antes.SomarSegundos(21000));
    EXPECT_LE(config.validade, depois.SomarSegundos(21000));
    EXPECT_EQ(Coluna("ifood_token"), TokenNovo);
    EXPECT_EQ(Coluna("ifood_refreshtoken"), RefreshNovo);
    // A fresh configuration is read from the database, which shows that the stored validity equals
    // the one in memory.
    EXPECT_EQ(TIFoodConfig(dm).validade, config.validade);
    EXPECT_EQ(painel.Mensagens(), std::vector<std::string>{"Token gerado com sucesso, validade: " +
                                                           regional::DataHora(config.validade)});
    const auto log = LinhasLogIfood();
    EXPECT_NE(std::find(log.begin(), log.end(), "Iniciando geração do Token"), log.end());
    ConferirSemSegredos();
}

// The grant depends on the refresh token: without one the authorization code is used, and with one
// the refresh token is used even if no code is stored. A validity still ahead prevents the request
// altogether.
INSTANTIATE_TEST_SUITE_P(
    Casos, EstadosDoToken,
    ::testing::Values(
        CasoEstado{"vinculado_sem_token", "", "autorizacao-guardada", 0, true, "authorization_code"},
        CasoEstado{"token_valido", "refresh-guardado", "autorizacao-guardada", 3600, false, ""},
        CasoEstado{"token_vencido", "refresh-guardado", "autorizacao-guardada", -60, true, "refresh_token"},
        CasoEstado{"vencido_sem_codigo", "refresh-guardado", "", -60, true, "refresh_token"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Armazenar is not called, so there is no token, refresh token or code. The request still goes out
// with an empty code, and the 401 ends up in the log only.
TEST_F(TokenTest, NuncaVinculadoPedeComCodigoVazioERegistraARecusa) {
    servidor.Responder("POST", CaminhoToken,
                       TRespostaFake{401,
                                     R"({"error":"invalid_grant"})",
                                     "application/json",
                                     {{"WWW-Authenticate", R"(Bearer error="invalid_grant")"}}});
    TMerchantIfood cliente(dm, &painel);
    cliente.GerarToken();

    ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u);
    const auto campos = CamposDoFormulario(servidor.UltimaRequisicao().Corpo);
    // Stops the test here if fields are missing, before they are read by index.
    ASSERT_EQ(campos.size(), 6u);
    EXPECT_EQ(campos[0], (std::pair<std::string, std::string>{"grantType", "authorization_code"}));
    EXPECT_EQ(campos[3], (std::pair<std::string, std::string>{"authorizationCode", ""}));
    const auto log = LinhasLogIfood();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) {
                               // rfind with position 0 matches only at the start of the line, so
                               // the entry must begin with the method's name.
                               return l.rfind("TMerchantIfood.GerarToken: ", 0) == 0 &&
                                      l.find("401") != l.npos;
                           }),
              log.end());
    EXPECT_EQ(cliente.Configuracao().TOKEN, "");
    EXPECT_TRUE(cliente.Configuracao().validade.Vazio());
    EXPECT_EQ(Coluna("ifood_token"), "");
    EXPECT_TRUE(painel.Linhas.empty());
    ConferirSemSegredos();
}

// A status other than 200 that is no error either must not be read as a token. The panel shows the
// status line with the WWW-Authenticate header, and the old token stays.
TEST_F(TokenTest, OutroStatusSemErroVaiAoPainelEAoLog) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2020-01-01 00:00:00");
    servidor.Responder(
        "POST", CaminhoToken,
        TRespostaFake{202, "aceito", "text/plain", {{"WWW-Authenticate", R"(Bearer realm="ifood")"}}});
    TMerchantIfood cliente(dm, &painel);
    cliente.GerarToken();

    EXPECT_EQ(painel.Mensagens(),
              std::vector<std::string>{R"(Gerar Token: HTTP/1.1 202 Accepted - Bearer realm="ifood")"});
    const auto log = LinhasLogIfood();
    const auto endereco = std::find(log.begin(), log.end(), servidor.Endereco(CaminhoToken));
    ASSERT_NE(endereco, log.end());
    // The header is expected on the log line right after the address, so that line must exist
    // before it is read.
    ASSERT_NE(endereco + 1, log.end());
    EXPECT_EQ(*(endereco + 1), R"(Bearer realm="ifood")");
    EXPECT_EQ(Coluna("ifood_token"), "token-antigo");
    EXPECT_EQ(cliente.Configuracao().TOKEN, "token-antigo");
    ConferirSemSegredos();
}

// A failed connection is caught and logged under the method's name, and the expired token is kept
// rather than cleared.
TEST_F(TokenTest, SemConexaoRegistraEMantemOToken) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2020-01-01 00:00:00");
    int portaFechada;
    {
        // Used only for its port number; the server is destroyed before the client connects.
        teste::TServidorFake temporario;
        portaFechada = temporario.Porta();
    }
    DefinirAPI("https://127.0.0.1:" + std::to_string(portaFechada) + "/");
    TMerchantIfood cliente(dm, &painel);
    cliente.GerarToken();

    const auto log = LinhasLogIfood();
    EXPECT_NE(
        std::find_if(log.begin(), log.end(),
                     [](const std::string& l) { return l.rfind("TMerchantIfood.GerarToken: ", 0) == 0; }),
        log.end());
    EXPECT_EQ(cliente.Configuracao().TOKEN, "token-antigo");
    EXPECT_EQ(Coluna("ifood_token"), "token-antigo");
    ConferirSemSegredos();
}

// The body is valid JSON but an array, so GravarToken rejects it. Token, refresh token and
// validity must all keep their values, because a partial write could lose the refresh token needed
// for the next attempt.
TEST_F(TokenTest, RespostaIlegivelNaoMudaNada) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2020-01-01 00:00:00");
    servidor.Responder("POST", CaminhoToken, TRespostaFake{200, R"(["nao","e","objeto"])"});
    TMerchantIfood cliente(dm, &painel);
    cliente.GerarToken();

    const auto log = LinhasLogIfood();
    EXPECT_NE(std::find(log.begin(), log.end(), "GravarToken: The input value is not a valid Object"),
              log.end());
    EXPECT_EQ(cliente.Configuracao().TOKEN, "token-antigo");
    EXPECT_EQ(cliente.Configuracao().refreshToken, "refresh-guardado");
    EXPECT_EQ(Coluna("ifood_token"), "token-antigo");
    EXPECT_EQ(Coluna("ifood_refreshtoken"), "refresh-guardado");
    EXPECT_EQ(Coluna("ifood_validade"), "2020-01-01 00:00:00");
    EXPECT_TRUE(painel.Linhas.empty());
    ConferirSemSegredos();
}

// Holding back 600 seconds makes a lifetime of 600 end at the moment of the answer, and one of 300
// end 300 seconds before it. Each later call therefore asks again.
TEST_F(TokenTest, ValidadeDeSeiscentosSegundosOuMenosRenovaDeNovo) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2020-01-01 00:00:00");
    servidor.Responder("POST", CaminhoToken, TRespostaFake{200, RespostaToken(600)});
    TMerchantIfood cliente(dm, &painel);
    // A validity equal to the clock is still good: the next call comes once the clock has moved on,
    // however quickly the answer came (the clock counts milliseconds).
    auto depoisDaValidade = [&] {
        // Waits until the clock is strictly past the validity, the condition TokenVencido needs.
        // The limit of 2000 rounds keeps a wrong validity from hanging the test.
        for (int i = 0; i < 2000 && !(TDateTime::Agora() > cliente.Configuracao().validade); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    cliente.GerarToken();
    EXPECT_LE(cliente.Configuracao().validade, TDateTime::Agora());

    servidor.Responder("POST", CaminhoToken, TRespostaFake{200, RespostaToken(300)});
    depoisDaValidade();
    cliente.GerarToken();
    // The validity is the answer's moment less 300 seconds, and the clock is at or after that
    // moment, so it lies before now less 299.
    EXPECT_LT(cliente.Configuracao().validade, TDateTime::Agora().SomarSegundos(-299));
    depoisDaValidade();
    cliente.GerarToken();
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 3u) << "each call finds the token already due";
}

// GravarToken replaces the stored refresh token with what the answer holds, even when the answer
// has none; the old one is not kept.
TEST_F(TokenTest, GravarTokenSemRefreshEsvaziaOGuardado) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2020-01-01 00:00:00");
    TMerchantIfood cliente(dm, &painel);
    cliente.GravarToken(R"({"accessToken":")" + TokenNovo + R"(","expiresIn":3600})");
    EXPECT_EQ(Coluna("ifood_token"), TokenNovo);
    EXPECT_EQ(Coluna("ifood_refreshtoken"), "");
    cliente.GravarToken("");
    EXPECT_EQ(Coluna("ifood_token"), TokenNovo) << "an empty answer does nothing";
    ConferirSemSegredos();
}

// A token iFood revoked before its validity ran out: without the renewal the store would be cut off
// for up to six hours.
TEST_F(TokenTest, RespostaQuatrocentosEUmRenovaOTokenNaProximaRequisicao) {
    // The validity lies far ahead, so a renewal in this test can come only from the 401 and not
    // from the clock.
    Armazenar("refresh-guardado", "autorizacao-guardada", "2999-01-01 00:00:00");
    constexpr const char* Eventos = "/order/v1.0/events:polling";
    servidor.Responder("GET", Eventos, TRespostaFake{401, R"({"message":"token revogado"})"});
    TMerchantIfood cliente(dm, &painel);
    cliente.Polling();
    ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u) << "a valid token is not renewed beforehand";

    servidor.Responder("POST", CaminhoToken, TRespostaFake{200, RespostaToken(21600)});
    servidor.Responder("GET", Eventos, TRespostaFake{204, ""});
    // The first of these polls renews the token before asking for events; the second shows that
    // the need to renew was cleared by the success.
    cliente.Polling();
    cliente.Polling();
    const auto requisicoes = servidor.Requisicoes();
    // In order: the refused polling, the token request, the polling with the new token and one
    // more polling.
    ASSERT_EQ(requisicoes.size(), 4u);
    EXPECT_EQ(requisicoes[1].Caminho, CaminhoToken);
    const auto campos = CamposDoFormulario(requisicoes[1].Corpo);
    EXPECT_EQ(campos[0], (std::pair<std::string, std::string>{"grantType", "refresh_token"}));
    // The renewal uses the refresh token stored before the 401, not one from the new answer.
    EXPECT_EQ(campos[5], (std::pair<std::string, std::string>{"refreshToken", "refresh-guardado"}));
    EXPECT_EQ(requisicoes[2].Cabecalho("Authorization"), "Bearer " + TokenNovo);
    EXPECT_EQ(requisicoes[3].Caminho, Eventos) << "renewed once: the next request uses the new token";
    EXPECT_EQ(Coluna("ifood_token"), TokenNovo);
    ConferirSemSegredos();
}

// A direct GerarToken leaves a refused token request in the log only. When the renewal follows a
// 401 from iFood, the operator also has to see it on the panel.
TEST_F(TokenTest, RenovacaoDepoisDeQuatrocentosEUmQueFalhaApareceNoPainel) {
    Armazenar("refresh-guardado", "autorizacao-guardada", "2999-01-01 00:00:00");
    servidor.Responder("GET", "/order/v1.0/events:polling", TRespostaFake{401, ""});
    servidor.Responder("POST", CaminhoToken,
                       TRespostaFake{401,
                                     R"({"error":"invalid_grant"})",
                                     "application/json",
                                     {{"WWW-Authenticate", R"(Bearer error="invalid_grant")"}}});
    TMerchantIfood cliente(dm, &painel);
    cliente.Polling();
    EXPECT_EQ(painel.Linhas.size(), 1u) << "only the polling's own line";
    // The renewal is attempted at the start of this poll, since the first one only learned that
    // the token was refused.
    cliente.Polling();
    const auto mensagens = painel.Mensagens();
    EXPECT_NE(std::find_if(mensagens.begin(), mensagens.end(),
                           [](const std::string& m) {
                               return m.rfind("O IFOOD recusou o token e não foi possível renová-lo: ", 0) ==
                                      0;
                           }),
              mensagens.end())
        << ::testing::PrintToString(mensagens);
    EXPECT_EQ(Coluna("ifood_token"), "token-antigo");
    // Each refusal leads to one more attempt.
    cliente.Polling();
    size_t pedidosDeToken = 0;
    // Three polls give two token requests: the first poll comes before any refusal, and each of
    // the next two tries to renew.
    for (const auto& r : servidor.Requisicoes()) pedidosDeToken += r.Caminho == CaminhoToken;
    EXPECT_EQ(pedidosDeToken, 2u);
    ConferirSemSegredos();
}

}  // namespace
}  // namespace pedivia
