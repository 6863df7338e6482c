// Linking the store to its iFood account with scripted answers, against an HTTPS fake of iFood.
#include "ifood/ifood_vincular_app.h"

#include <gtest/gtest.h>

#include "ambiente_ifood.h"
#include "common/json_registro.h"
#include "ifood/merchant_ifood.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::CaminhoToken;
using teste::TRespostaFake;

constexpr const char* CaminhoUserCode = "/authentication/v1.0/oauth/userCode";
// These values are distinctive so that finding one in a log or in the panel can only mean it
// leaked there. The link is different: it is meant to be shown.
constexpr const char* Verificador = "verificador-secreto-9d8c7b";
constexpr const char* Autorizacao = "codigo-autorizacao-5e4f3a";
constexpr const char* Link = "https://portal.ifood.com.br/apps/code?c=ABCD-EFGH";

// Linking runs as a conversation between three scripted parties: the fake iFood, which hands out a
// user code and then a token; the prompt, which plays the operator; and the company row, which
// starts with a complete old link. The tests script the answers, call GerarUserCode() and then
// compare requests, conversation, columns and logs. Starting from an old link lets them tell a
// replaced link from one left alone.
class VincularTest : public teste::AmbienteIfood {
protected:
    VincularTest() {
        DefinirAPI(servidor.Endereco("/"));
        DefinirPrompt(&prompt);
        banco.Executar(
            "UPDATE empresas SET ifood_token = 'token-velho', ifood_refreshtoken = 'refresh-velho', "
            "ifood_validade = '2030-01-01 00:00:00', ifood_usercode = 'VELHO' WHERE emp_001 = 1");
    }
    // The prompt is registered by address and is a member of this fixture. The destructor's body
    // runs before the members are destroyed, so the registration is dropped while the object still
    // exists.
    ~VincularTest() override { DefinirPrompt(nullptr); }

    // The answer carries both a plain address and a complete one that includes the user code; the
    // tests expect the complete one to be shown and opened.
    void ResponderCodigo() {
        servidor.Responder(
            "POST", CaminhoUserCode,
            TRespostaFake{200, std::string(R"({"userCode":"ABCD-EFGH","authorizationCodeVerifier":")") +
                                   Verificador +
                                   R"(","verificationUrl":"https://portal.ifood.com.br/apps/code",)"
                                   R"("verificationUrlComplete":")" +
                                   Link + R"(","expiresIn":600})"});
    }

    void ResponderToken() {
        servidor.Responder(
            "POST", CaminhoToken,
            TRespostaFake{200, R"({"accessToken":"a1","expiresIn":21600,"refreshToken":"r1"})"});
    }

    // The tests rely on this column order: 0 to 2 are the token, the refresh token and the
    // validity, 3 to 5 the user code, the verifier and the authorization code. at(0) throws if the
    // company row is missing.
    teste::TLinha ColunasDeToken() {
        return banco
            .Consultar(
                "SELECT ifood_token, ifood_refreshtoken, ifood_validade::text, ifood_usercode, "
                "ifood_authorizationcodeverifier, ifood_authorizationcode FROM empresas WHERE emp_001 = 1")
            .at(0);
    }

    // Call it after the linking has run, since it reads what was written so far. The client id,
    // the user code and the link are left out of the list because the log is expected to show
    // them.
    void ConferirSemSegredos() {
        const std::string logs = TextoDosLogs();
        std::string painelTexto;
        for (const auto& linha : painel.Linhas) painelTexto += linha + "\n";
        for (const std::string segredo : {Verificador, Autorizacao, teste::SecretProducao}) {
            EXPECT_EQ(logs.find(segredo), std::string::npos) << segredo << " está no log:\n" << logs;
            EXPECT_EQ(painelTexto.find(segredo), std::string::npos) << segredo << " está no painel";
        }
    }

    teste::TServidorFake servidor;
    teste::TPainelTeste painel;
    teste::TPromptRoteiro prompt;
};

TEST_F(VincularTest, DialogoCompletoTrocaOCodigoPorTokenGravaOVinculoEPedeReinicio) {
    ResponderCodigo();
    ResponderToken();
    prompt.RespostaConfirmar = true;
    prompt.RespostaPerguntar = Autorizacao;

    EXPECT_TRUE(TIfoodVincularAPP(dm, &painel).GerarUserCode());

    const auto pedido = servidor.Requisicoes().at(0);
    EXPECT_EQ(pedido.Metodo, "POST");
    EXPECT_EQ(pedido.Caminho, CaminhoUserCode);
    // The comparison is exact, down to the line break that ends this body; the token request's
    // body below has none.
    EXPECT_EQ(pedido.Corpo, std::string("clientId=") + teste::ClientIdProducao + "\r\n");
    EXPECT_EQ(pedido.Cabecalho("Content-Type"), "application/x-www-form-urlencoded");

    const auto token = servidor.UltimaRequisicao();
    EXPECT_EQ(token.Caminho, CaminhoToken);
    // refreshToken goes out present but empty, because this grant exchanges an authorization code
    // and has no refresh token to send.
    EXPECT_EQ(token.Corpo, std::string("grantType=authorization_code&clientId=") + teste::ClientIdProducao +
                               "&clientSecret=" + teste::SecretProducao + "&authorizationCode=" +
                               Autorizacao + "&authorizationCodeVerifier=" + Verificador + "&refreshToken=");
    const auto mensagens = painel.Mensagens();
    ASSERT_EQ(mensagens.size(), 3u);
    EXPECT_EQ(mensagens[0], "UserCode: ABCD-EFGH");
    EXPECT_EQ(mensagens[1], std::string("Link de vinculação: ") + Link);
    EXPECT_EQ(mensagens[2].rfind("Token gerado com sucesso, validade: ", 0), 0u) << mensagens[2];
    // Comparing the whole list fixes the order too: the portal opens only after the confirmation,
    // the code is asked for after that, and the restart notice comes last.
    EXPECT_EQ(prompt.Conversa, (std::vector<std::string>{
                                   "Confirmar[Confirma]: Deseja acessar portal do parceiro? (ABCD-EFGH)",
                                   std::string("Abrir: ") + Link,
                                   "Perguntar: Atenção | Informe o AuthorizationCode | ",
                                   "Informar[Atenção]: Reinicie a aplicação por favor",
                               }));
    const teste::TLinha colunas = ColunasDeToken();
    EXPECT_EQ(colunas[0], "a1");
    EXPECT_EQ(colunas[1], "r1");
    EXPECT_GT(colunas[2], "2026");
    // The validity at index 2 depends on the clock, so the exact comparison resumes at index 3.
    EXPECT_EQ(teste::TLinha(colunas.begin() + 3, colunas.end()),
              (teste::TLinha{"ABCD-EFGH", Verificador, Autorizacao}));

    const auto log = LinhasLogIfood();
    // The min keeps the range inside the log when it has fewer than three lines; the comparison
    // then fails and prints what was there, instead of reading past the end.
    const std::vector<std::string> inicio(log.begin(), log.begin() + std::min<size_t>(3, log.size()));
    EXPECT_EQ(inicio, (std::vector<std::string>{
                          "TIfoodVincularAPP.GerarUserCode: INICIANDO A GERAÇÃO DO CÓDIGO DE VINCULAÇÃO",
                          "URL: " + servidor.Endereco(CaminhoUserCode),
                          std::string("BODY: clientId=") + teste::ClientIdProducao,
                      }));
    EXPECT_NE(std::find(log.begin(), log.end(), "UserCode: ABCD-EFGH"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), std::string("Link de vinculação: ") + Link), log.end());
    ConferirSemSegredos();
}

struct CasoSemVinculo {
    const char* nome;
    std::optional<std::string> resposta;  // the typed authorization code; nothing: cancelled
    // Zero means that the code must never be sent: the test reads it to decide which request
    // should have been the last.
    int statusToken;                      // iFood's answer to the code, when it is asked
    const char* mensagem;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in failures instead
// of the bytes of the struct.
void PrintTo(const CasoSemVinculo& caso, std::ostream* os) {
    *os << caso.nome;
}

// WithParamInterface adds only GetParam() to a fixture that already derives from Test;
// TestWithParam would bring in a second Test base.
class SemVinculoNovoTest : public VincularTest, public ::testing::WithParamInterface<CasoSemVinculo> {};

// A re-link that goes nowhere leaves the working link as it was, and the client still uses it.
TEST_P(SemVinculoNovoTest, OVinculoAtualContinuaValendo) {
    const CasoSemVinculo& caso = GetParam();
    ResponderCodigo();
    // In the cases with status 0 this answer is scripted but must not be used, which the last
    // request's path confirms below.
    servidor.Responder("POST", CaminhoToken, TRespostaFake{caso.statusToken, R"({"error":"invalid_grant"})"});
    prompt.RespostaPerguntar = caso.resposta;
    const teste::TLinha antes = ColunasDeToken();

    // A failure at the code or token step is reported to the operator and returned as false,
    // whereas a bad answer to the user code request throws, as RespostaRuimTest expects.
    EXPECT_FALSE(TIfoodVincularAPP(dm, &painel).GerarUserCode());

    EXPECT_EQ(ColunasDeToken(), antes);
    ASSERT_FALSE(prompt.Conversa.empty());
    const std::string& ultima = prompt.Conversa.back();
    EXPECT_EQ(ultima.rfind("Erro: ", 0), 0u) << ultima;
    EXPECT_NE(ultima.find(caso.mensagem), std::string::npos) << ultima;
    EXPECT_NE(ultima.find("nada foi alterado"), std::string::npos) << ultima;
    for (const auto& linha : prompt.Conversa) EXPECT_EQ(linha.find("Reinicie"), std::string::npos) << linha;
    const bool pediuToken = caso.statusToken != 0;
    // For "espacos" the status is 0, so the last request must be the one for the user code; for
    // "recusado" it is 401, so the token request must have followed. This is checked before the
    // client below is used, as it could send requests of its own.
    EXPECT_EQ(servidor.UltimaRequisicao().Caminho, pediuToken ? CaminhoToken : CaminhoUserCode);

    // A newly built client shows that the old link is still usable, beyond the columns being
    // unchanged.
    TMerchantIfood cliente(dm, &painel);
    cliente.GerarToken();
    EXPECT_EQ(cliente.Configuracao().TOKEN, "token-velho");
    EXPECT_EQ(cliente.Configuracao().refreshToken, "refresh-velho");
    ConferirSemSegredos();
}

// A dismissed prompt (nullopt), an empty text and one of only spaces must all end the same way.
// The last two cases do send a code and fail on iFood's answer, so the message must carry the HTTP
// status. The names become part of the test names, which allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, SemVinculoNovoTest,
    ::testing::Values(CasoSemVinculo{"cancelado", std::nullopt, 0, "Nenhum AuthorizationCode informado"},
                      CasoSemVinculo{"vazio", std::string(), 0, "Nenhum AuthorizationCode informado"},
                      CasoSemVinculo{"espacos", std::string("  "), 0, "Nenhum AuthorizationCode informado"},
                      CasoSemVinculo{"recusado", std::string("codigo-errado"), 401, "401"},
                      CasoSemVinculo{"erro_do_ifood", std::string(Autorizacao), 500, "500"}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoRespostaRuim {
    const char* nome;
    int status;
    const char* corpo;
};

void PrintTo(const CasoRespostaRuim& caso, std::ostream* os) {
    *os << caso.nome;
}

class RespostaRuimTest : public VincularTest, public ::testing::WithParamInterface<CasoRespostaRuim> {};

// The failure comes at the first step, before there is a code to show, so the panel, the
// conversation and the columns must all be untouched.
TEST_P(RespostaRuimTest, TerminaComErroSemMostrarPerguntarOuGravar) {
    servidor.Responder("POST", CaminhoUserCode, TRespostaFake{GetParam().status, GetParam().corpo});
    const teste::TLinha antes = ColunasDeToken();

    EXPECT_ANY_THROW(TIfoodVincularAPP(dm, &painel).GerarUserCode());

    EXPECT_TRUE(painel.Linhas.empty());
    EXPECT_TRUE(prompt.Conversa.empty());
    EXPECT_EQ(ColunasDeToken(), antes);
}

// The case "nao_objeto" has status 200 and valid JSON, so neither the status nor the parsing gives
// it away: it fails only because an array has no named fields.
INSTANTIATE_TEST_SUITE_P(Casos, RespostaRuimTest,
                         ::testing::Values(CasoRespostaRuim{"vazia", 200, ""},
                                           CasoRespostaRuim{"recusada", 401, R"({"error":"invalid_client"})"},
                                           CasoRespostaRuim{"nao_objeto", 200, R"(["ABCD-EFGH"])"}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace pedivia
