// The Merchant API requests of TMerchantIfood against an HTTPS fake of iFood: what goes on the wire,
// what each operation answers and which lines it leaves in the panel and the daily log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "common/ini.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

using teste::TRequisicaoFake;
using teste::TRespostaFake;

// Scripts answers into a local fake server, calls the client, then reads back the recorded
// request, the returned value, the panel lines and the log. Two parametrised suites run one test
// body over a table: one for the shape of the requests, one for the text made from the shop
// status. The other tests take on single rules such as escaping, error statuses and token renewal.
// An answer has to be registered before the call it serves, and tests needing another address or
// an expired token build a second client after changing that setting. The last fixture also moves
// the process's current folder.
constexpr const char* PedidoDaLoja = "f3b1c2d4-5e6f-4a7b-8c9d-0e1f2a3b4c5d";

class MerchantOperacoesTest : public teste::AmbienteMerchant {
protected:
    bool NoLog(const std::string& linha) const {
        const auto log = LinhasLogIfood();
        return std::find(log.begin(), log.end(), linha) != log.end();
    }
};

// One row of the request table. The lambda in chamar hides the differing parameters and return
// types of the operations, so results are dropped here and checked in the tests further down. The
// nome field also becomes the test's suffix, so it must be unique and hold only characters
// googletest accepts in a name.
struct CasoOperacao {
    const char* nome;
    std::function<void(TMerchantIfood&)> chamar;
    const char* metodo;
    std::string caminho;
    std::vector<std::string> painel;  // oldest first
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoOperacao. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoOperacao& caso, std::ostream* os) {
    *os << caso.nome;
}

class Operacoes : public MerchantOperacoesTest, public ::testing::WithParamInterface<CasoOperacao> {};

// Every request: the path under the base address, the method, the bearer token and the fixed headers.
TEST_P(Operacoes, EnviaOPedidoComCabecalho) {
    const CasoOperacao& caso = GetParam();
    // Answers whatever address is called, so a wrong path shows up below as a readable mismatch.
    // The empty 202 also matters to the panel column: Polling adds its "sem pedidos novos" line on
    // a 204, not on this answer.
    servidor.ResponderPadrao([](const TRequisicaoFake&) { return TRespostaFake{202, ""}; });
    caso.chamar(*cliente);

    // An assertion rather than an expectation, because the next line needs a recorded request. A
    // count of one also shows that no token was requested first.
    ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u);
    const TRequisicaoFake r = servidor.UltimaRequisicao();
    EXPECT_EQ(r.Metodo, caso.metodo);
    EXPECT_EQ(r.Caminho, caso.caminho);
    // Valores is compared as a whole list, so a header sent twice fails even when both values are
    // right.
    EXPECT_EQ(Valores(r, "Authorization"),
              std::vector<std::string>{std::string("Bearer ") + teste::TokenLoja});
    EXPECT_EQ(Valores(r, "cache-control"), std::vector<std::string>{"no-cache"});
    // The extra headers take the place of the request's own content type and accept value: each goes once.
    EXPECT_EQ(Valores(r, "Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(Valores(r, "Accept"), std::vector<std::string>{"application/json"});
    const std::string nome = caso.nome;
    // The bodies of these two have tests of their own below. The match is by row name, so renaming
    // either row in the table means changing it here too.
    if (nome != "ACK" && nome != "CancelarPedido") {
        EXPECT_EQ(r.Corpo, "") << "only the acknowledgement and the cancellation request carry a body";
    }
    // The whole list is compared: an operation with an empty painel column must leave the panel
    // silent, and an extra line fails as much as a missing one.
    EXPECT_EQ(painel.Mensagens(), caso.painel);
}

const std::string Ordem = std::string("/order/v1.0/orders/") + PedidoDaLoja;

// The last argument names the cases, giving for example
// Casos/Operacoes.EnviaOPedidoComCabecalho/Polling.
INSTANTIATE_TEST_SUITE_P(
    Casos, Operacoes,
    ::testing::Values(
        CasoOperacao{"Polling",
                     [](TMerchantIfood& c) { c.Polling(); },
                     "GET",
                     "/order/v1.0/events:polling",
                     {"Buscando pedidos IFOOD"}},
        CasoOperacao{"ACK",
                     [](TMerchantIfood& c) { c.ACK("evento-1"); },
                     "POST",
                     "/order/v1.0/events/acknowledgment",
                     {}},
        CasoOperacao{
            "BuscarPedido", [](TMerchantIfood& c) { c.BuscarPedido(PedidoDaLoja); }, "GET", Ordem, {}},
        CasoOperacao{"ConfimarPedido",
                     [](TMerchantIfood& c) { c.ConfimarPedido(PedidoDaLoja); },
                     "POST",
                     Ordem + "/confirm",
                     {std::string("Pedido Confirmado no IFOOD referencia: ") + PedidoDaLoja}},
        CasoOperacao{"ConfirmarDispacho",
                     [](TMerchantIfood& c) { c.ConfirmarDispacho(PedidoDaLoja); },
                     "POST",
                     Ordem + "/dispatch",
                     {std::string("Pedido dispachado no IFOOD referencia: ") + PedidoDaLoja}},
        CasoOperacao{"PedidoProntoParaRetirar",
                     [](TMerchantIfood& c) { c.PedidoProntoParaRetirar(PedidoDaLoja); },
                     "POST",
                     Ordem + "/readyToPickup",
                     {}},
        CasoOperacao{"ProntoParaRetirar",
                     [](TMerchantIfood& c) { c.ProntoParaRetirar(PedidoDaLoja); },
                     "POST",
                     Ordem + "/readyToPickup",
                     {}},
        CasoOperacao{"ConfirmarCancelamento",
                     [](TMerchantIfood& c) { c.ConfirmarCancelamento(PedidoDaLoja); },
                     "POST",
                     Ordem + "/acceptCancellation",
                     {std::string("Pedido cancelado Confirmado no IFOOD referencia: ") + PedidoDaLoja}},
        CasoOperacao{"ConfirmarCancelamentoNegado",
                     [](TMerchantIfood& c) { c.ConfirmarCancelamentoNegado(PedidoDaLoja); },
                     "POST",
                     Ordem + "/denyCancellation",
                     {std::string("cancelamento do pedido negado no IFOOD referencia: ") + PedidoDaLoja}},
        CasoOperacao{"CancelarPedido",
                     [](TMerchantIfood& c) { c.CancelarPedido(PedidoDaLoja, "501", "x"); },
                     "POST",
                     Ordem + "/requestCancellation",
                     {std::string("Solicitação de cancelamento no IFOOD referencia: ") + PedidoDaLoja}},
        CasoOperacao{"Statusloja",
                     [](TMerchantIfood& c) { c.Statusloja(); },
                     "GET",
                     std::string("/merchant/v1.0/merchants/") + teste::MerchantLoja + "/status",
                     {"INICIANDO BUSCA DO STATUS DA LOJA", "CONCLUSÃO DA BUSCA DO STATUS DA LOJA"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// An order's reference from a sale stays one segment of its own address, or nothing is sent for it.
TEST_F(MerchantOperacoesTest, AReferenciaDoPedidoEhUmSoSegmento) {
    servidor.ResponderPadrao([](const TRequisicaoFake&) { return TRespostaFake{202, ""}; });
    // Slash, question mark and equals sign must go out percent-encoded, while hyphens and dots
    // stay as they are. Left raw, the last reference would resolve from
    // /order/v1.0/orders/../../events/acknowledgment/confirm to
    // /order/events/acknowledgment/confirm, outside the orders altogether.
    for (const auto& [referencia, segmento] : std::vector<std::pair<const char*, const char*>>{
             {"ab12-cd34", "ab12-cd34"},
             {"a/b", "a%2Fb"},
             {"a?x=1", "a%3Fx%3D1"},
             {"../../events/acknowledgment", "..%2F..%2Fevents%2Facknowledgment"}}) {
        SCOPED_TRACE(referencia);
        // Cleared in each round so that the count below belongs to this reference alone.
        servidor.LimparRequisicoes();
        cliente->ConfimarPedido(referencia);
        ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u);
        // Alvo is compared in its escaped form, since a decoded path could not tell a%2Fb from
        // a/b.
        EXPECT_EQ(servidor.UltimaRequisicao().Alvo,
                  std::string("/order/v1.0/orders/") + segmento + "/confirm");
    }
    servidor.LimparRequisicoes();
    // Escaping cannot help these three: an empty reference leaves no segment, and "." and ".."
    // have nothing to encode yet still mean a folder step. They are refused with the failure value
    // of each operation, -1 for the ones answering a status and an empty string for the one
    // answering a body.
    for (const char* referencia : {"", ".", ".."}) {
        SCOPED_TRACE(referencia);
        EXPECT_EQ(cliente->ConfimarPedido(referencia), -1);
        EXPECT_EQ(cliente->BuscarPedido(referencia), "");
        EXPECT_EQ(cliente->CancelarPedido(referencia, "501", "x"), -1);
    }
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
    EXPECT_NE(TextoDosLogs().find("TMerchantIfood.RequisitarPedido: referência de pedido inválida"),
              std::string::npos);
}

TEST_F(MerchantOperacoesTest, AckEnviaUmArraySemEspacos) {
    servidor.Responder("POST", "/order/v1.0/events/acknowledgment", TRespostaFake{202, ""});
    cliente->ACK("e1f2-\"3\"");
    // Compared byte for byte: one object inside an array, the quotes of the identifier escaped, no
    // spaces, and a closing CRLF.
    EXPECT_EQ(servidor.UltimaRequisicao().Corpo, "[{\"id\":\"e1f2-\\\"3\\\"\"}]\r\n");
}

TEST_F(MerchantOperacoesTest, CancelamentoLevaCodigoEMotivoComoJsonValido) {
    Responder("POST", "/order/v1.0/orders/[^/]+/requestCancellation", TRespostaFake{202, ""});
    // Mixes quotes, a backslash and accented letters. The first two must be escaped for the JSON
    // to stay valid; the accents travel unescaped.
    const std::string motivo = "Cliente pediu \"sem cebola\" \\ não há";
    EXPECT_EQ(cliente->CancelarPedido(PedidoDaLoja, "501", motivo), 202);

    const std::string corpo = servidor.UltimaRequisicao().Corpo;
    EXPECT_EQ(
        corpo,
        "{\"cancellationCode\":\"501\", \"reason\":\"Cliente pediu \\\"sem cebola\\\" \\\\ não há\"}\r\n");
    // An ordered parse keeps the members as they were sent, so begin() really is the first one on
    // the wire. The default json type sorts its keys and could not show that.
    const auto json = nlohmann::ordered_json::parse(corpo);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin().key(), "cancellationCode");
    EXPECT_EQ(json["cancellationCode"], "501");
    EXPECT_EQ(json["reason"], motivo);
}

TEST_F(MerchantOperacoesTest, CodigosDeStatusDasRespostas) {
    Responder("POST", ".*/readyToPickup", TRespostaFake{400, R"({"code":"BadRequest"})"});
    Responder("POST", ".*/requestCancellation", TRespostaFake{409, "conflito"});
    EXPECT_EQ(cliente->PedidoProntoParaRetirar(PedidoDaLoja), 400) << "an error status is an answer";
    EXPECT_EQ(cliente->CancelarPedido(PedidoDaLoja, "501", "motivo"), 409);

    int portaFechada;
    {
        // Lives only for this block: it supplies a port number that was just in use and has no
        // listener once the block ends.
        teste::TServidorFake temporario;
        portaFechada = temporario.Porta();
    }
    DefinirAPI("https://127.0.0.1:" + std::to_string(portaFechada) + "/");
    // Built after the address change, so this client starts out with the closed port.
    TMerchantIfood semIfood(dm, &painel);
    // With no HTTP answer at all the result is -1, which cannot be mistaken for a status such as
    // the 409 above. Polling answers with text, so its failure is an empty string.
    EXPECT_EQ(semIfood.CancelarPedido(PedidoDaLoja, "501", "motivo"), -1);
    EXPECT_EQ(semIfood.PedidoProntoParaRetirar(PedidoDaLoja), -1);
    EXPECT_EQ(semIfood.Polling(), "");
}

TEST_F(MerchantOperacoesTest, DespachoDevolveOCorpoSoCom200) {
    struct Caso {
        int status;
        std::string resultado;
    };
    for (const Caso& caso : {Caso{200, R"({"despachado":true})"}, Caso{202, ""}, Caso{500, ""}}) {
        // The same body is sent with all three statuses, so an empty result can only come from the
        // status. Registering the path again replaces the previous answer.
        servidor.Responder("POST", Ordem + "/dispatch", TRespostaFake{caso.status, R"({"despachado":true})"});
        EXPECT_EQ(cliente->ConfirmarDispacho(PedidoDaLoja), caso.resultado) << caso.status;
    }
    EXPECT_EQ(painel.Mensagens().size(), 3u) << "the panel line comes whatever the answer";
}

TEST_F(MerchantOperacoesTest, GetDevolveOCorpoMesmoDeErro) {
    servidor.Responder("GET", Ordem, TRespostaFake{200, R"({"id":"1","displayId":"Ação"})"});
    // The accents are stripped from the returned text: "Ação" comes back as "Acao".
    EXPECT_EQ(cliente->BuscarPedido(PedidoDaLoja), R"({"id":"1","displayId":"Acao"})");
    servidor.Responder("GET", Ordem, TRespostaFake{404, R"({"error":"not found"})"});
    // A 404 body is returned like any other, so the caller cannot tell an error from an order by
    // getting text back; it has to look at the content.
    EXPECT_EQ(cliente->BuscarPedido(PedidoDaLoja), R"({"error":"not found"})");
}

TEST_F(MerchantOperacoesTest, PollingSemEventos) {
    servidor.Responder("GET", "/order/v1.0/events:polling", TRespostaFake{204, ""});
    EXPECT_EQ(cliente->Polling(), "");
    // Linhas holds the newest line first and has text in front of the " : ", hence ends_with.
    // Mensagens, used elsewhere, gives the bare messages oldest first.
    ASSERT_EQ(painel.Linhas.size(), 2u);
    EXPECT_TRUE(painel.Linhas[0].ends_with(" : sem pedidos novos")) << "newest first";
    EXPECT_TRUE(painel.Linhas[1].ends_with(" : Buscando pedidos IFOOD"));
}

TEST_F(MerchantOperacoesTest, PollingComEventos) {
    const std::string eventos = R"([{"id":"e1","code":"PLC","fullCode":"PLACED","orderId":"o1"}])";
    servidor.Responder("GET", "/order/v1.0/events:polling", TRespostaFake{200, eventos});
    EXPECT_EQ(cliente->Polling(), eventos);
    EXPECT_EQ(painel.Mensagens(), std::vector<std::string>{"Buscando pedidos IFOOD"});
}

TEST_F(MerchantOperacoesTest, TokenVencidoRenovaAntesDoPedido) {
    // Puts the stored token's expiry in the past, before the client under test is built.
    banco.Executar("UPDATE empresas SET ifood_validade = '2020-01-01' WHERE emp_001 = 1");
    servidor.Responder("POST", "/authentication/v1.0/oauth/token",
                       TRespostaFake{200, R"({"accessToken":"token-renovado","expiresIn":21600})"});
    Responder("POST", ".*/confirm", TRespostaFake{202, ""});
    TMerchantIfood renovando(dm, &painel);
    renovando.ConfimarPedido(PedidoDaLoja);

    const auto requisicoes = servidor.Requisicoes();
    // The order is the point: the token request comes first, and the confirmation then carries the
    // token just received instead of the stored one.
    ASSERT_EQ(requisicoes.size(), 2u);
    EXPECT_EQ(requisicoes[0].Caminho, "/authentication/v1.0/oauth/token");
    EXPECT_EQ(requisicoes[1].Cabecalho("Authorization"), "Bearer token-renovado");
}

// One answer of the status service and what must come of it. An empty esperado occurs both for an
// answer with nothing to show and for a failed check; registraFalha is what separates the two.
struct CasoStatus {
    const char* nome;
    TRespostaFake resposta;
    std::string esperado;
    bool registraFalha;
};

void PrintTo(const CasoStatus& caso, std::ostream* os) {
    *os << caso.nome;
}

class StatusDaLoja : public MerchantOperacoesTest, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(StatusDaLoja, TextoDaSituacao) {
    const CasoStatus& caso = GetParam();
    servidor.Responder("GET", std::string("/merchant/v1.0/merchants/") + teste::MerchantLoja + "/status",
                       caso.resposta);
    EXPECT_EQ(cliente->Statusloja(), caso.esperado);

    // A check that failed is not reported as concluded.
    std::vector<std::string> esperado = {"INICIANDO BUSCA DO STATUS DA LOJA"};
    if (!caso.registraFalha) esperado.push_back("CONCLUSÃO DA BUSCA DO STATUS DA LOJA");
    EXPECT_EQ(painel.Mensagens(), esperado);
    // Held in a local copy so that both iterators below point into the same list and can be
    // compared by position.
    const auto log = LinhasLogIfood();
    const auto inicio = std::find(log.begin(), log.end(), "INICIANDO BUSCA DO STATUS DA LOJA");
    const auto fim = std::find(log.begin(), log.end(), "CONCLUSÃO DA BUSCA DO STATUS DA LOJA");
    ASSERT_NE(inicio, log.end());
    if (caso.registraFalha) {
        EXPECT_EQ(fim, log.end());
    } else {
        ASSERT_NE(fim, log.end());
        EXPECT_LT(inicio, fim);
    }
    const bool falhou = std::any_of(log.begin(), log.end(), [](const std::string& l) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        return l.rfind("TMerchantIfood.Statusloja: ", 0) == 0;
    });
    EXPECT_EQ(falhou, caso.registraFalha);
}

// Title, subtitle and description are joined with ", ", skipping an empty or null subtitle or
// description, while an empty title keeps its place and gives ", Pausa". Only the first entry of
// the list counts. An empty body and "[]" are successes with no text; an entry without a message,
// JSON cut short and a 401 are failures.
INSTANTIATE_TEST_SUITE_P(
    Casos, StatusDaLoja,
    ::testing::Values(
        CasoStatus{"SoTitulo",
                   {200, R"([{"operation":"DELIVERY","available":true,"state":"OK",)"
                         R"("message":{"title":"Loja aberta","subtitle":"","description":""}}])"},
                   "Loja aberta",
                   false},
        CasoStatus{
            "NulosViramVazios",
            {200, R"([{"state":"OK","reopenable":{"identifier":null},"message":{"title":"Loja aberta",)"
                  R"("subtitle":null,"description":null}}])"},
            "Loja aberta",
            false},
        CasoStatus{
            "TituloSubtituloDescricao",
            {200, R"([{"message":{"title":"Fechada","subtitle":"Fora do horario","description":"Abre 18h"}},)"
                  R"({"message":{"title":"ignorada"}}])"},
            "Fechada, Fora do horario, Abre 18h",
            false},
        CasoStatus{"SemTituloComSubtitulo",
                   {200, R"([{"message":{"title":"","subtitle":"Pausa"}}])"},
                   ", Pausa",
                   false},
        CasoStatus{"RespostaVazia", {200, ""}, "", false}, CasoStatus{"ListaVazia", {200, "[]"}, "", false},
        CasoStatus{"EntradaSemMensagem", {200, R"([{"state":"OK"}])"}, "", true},
        CasoStatus{"RespostaIlegivel", {200, R"({"items":)"}, "", true},
        CasoStatus{"ErroDoServico", {401, R"({"error":"unauthorized"})"}, "", true}),
    [](const auto& info) { return std::string(info.param.nome); });

// The switch is read from the program folder; a working folder elsewhere is never looked at.
class AceiteAutomatico : public MerchantOperacoesTest {
protected:
    // The base fixture and the trabalho member are already initialised when this body runs, so the
    // folder can be created and entered here.
    AceiteAutomatico() {
        std::filesystem::create_directories(trabalho);
        std::filesystem::current_path(trabalho);
    }
    // The current folder belongs to the whole process, so it is moved back before the base fixture
    // is torn down; otherwise later tests would start inside trabalho.
    ~AceiteAutomatico() override { std::filesystem::current_path(pasta.Caminho()); }

    static void Gravar(const std::filesystem::path& pastaIni, const std::string& valor) {
        TIniFile ini(pastaIni / "configuracao.ini");
        ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", valor);
        ini.Salvar();
    }

    const std::filesystem::path trabalho = pasta.Caminho() / "trabalho";
};

TEST_F(AceiteAutomatico, LidoSoDaPastaDoPrograma) {
    EXPECT_FALSE(cliente->ConfigAceitaAutomaticamenteIntegracao()) << "no file";
    // This file stays in place for the rest of the test. The "0" written next to the program must
    // therefore win over a "1" in the working folder.
    Gravar(trabalho, "1");
    EXPECT_FALSE(cliente->ConfigAceitaAutomaticamenteIntegracao()) << "only in the working folder";
    Gravar(pasta.Caminho(), "0");
    EXPECT_FALSE(cliente->ConfigAceitaAutomaticamenteIntegracao());
    Gravar(pasta.Caminho(), "1");
    // The same client now answers differently, so the file is read again on the call and not
    // remembered from an earlier one.
    EXPECT_TRUE(cliente->ConfigAceitaAutomaticamenteIntegracao());
}

TEST_F(AceiteAutomatico, SemAChaveEhFalso) {
    TIniFile ini(pasta.Caminho() / "configuracao.ini");
    // Right section with the wrong key, then the right key in the wrong section, both set to "1":
    // a lookup that ignored either part would answer true.
    ini.Escrever("GERAL", "OUTRA", "1");
    ini.Escrever("OUTRA", "INTEGRACAO_ACEITA_AUTOMATICO", "1");
    ini.Salvar();
    EXPECT_FALSE(cliente->ConfigAceitaAutomaticamenteIntegracao());
}

}  // namespace
}  // namespace pedivia
