// The follow-ups of iFood sales against an HTTPS fake of iFood and the real point-of-sale database:
// which sales each run sends, what it stores from iFood's answer, and iFood's cancellations and
// refusals carried into the sales and the order file queue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "common/data_hora.h"
#include "db/erro_banco.h"
#include "ifood/merchant_pedido.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using teste::TValor;

// Inserir turns this into noon of the current day or noon of the day before, by the database's own
// date.
enum class Dia { Hoje, Ontem };

// One row for Inserir. The defaults describe a sale that BuscarDespacho sends: sit 6, today, canal
// 1, delivered by the store and with no stored status line. A test names just the fields that
// differ, and has to name them in the order declared here, as designated initializers require.
struct TVenda {
    int id;
    std::string pedido;
    int sit = 6;
    Dia dia = Dia::Hoje;
    int canal = 1;
    bool taxaEntrega = true;  // the store delivers itself
    // Left out, it is stored as null. The pickup test also stores an empty string, which is a
    // different value in the column but has to be treated the same way.
    TValor retorno{};         // retorno_despachar
    // Values the tests meet: 0 nothing received by iFood yet, 2 requested and waiting for the
    // event, 1 cancelled, 3 refused or no longer possible.
    int ifoodStatus = 0;
    // Marks a cancellation that came from iFood; BuscarVendasCanceladas must not send such a sale
    // back to it.
    bool canceladoAutomatico = false;
    std::string justificativa{};  // ven_027
};

// Holds the answers of the fake iFood in two maps that the handlers consult at each request, so a
// test can change an answer between two runs of the client without registering the route again.
class AcompanhamentoTest : public teste::AmbienteMerchant {
protected:
    AcompanhamentoTest() {
        // Every order answers as `status` says for its path, 202 unless told otherwise.
        servidor.Responder("POST", std::regex("/order/v1.0/orders/([^/]+)/(\\w+)"),
                           [this](const TRequisicaoFake& r) {
                               // DefinirStatus writes the map under this same lock, so a lookup
                               // cannot overlap a change.
                               std::lock_guard trava(FMutex);
                               const auto s = status.find(r.Caminho);
                               return TRespostaFake{s == status.end() ? 202 : s->second, ""};
                           });
        // A path with no entry in motivos gets 200 and the standard list, so a test sets up only
        // the unusual answers.
        servidor.Responder("GET", std::regex("/order/v1.0/orders/([^/]+)/cancellationReasons"),
                           [this](const TRequisicaoFake& r) {
                               std::lock_guard trava(FMutex);
                               const auto m = motivos.find(r.Caminho);
                               return m == motivos.end() ? TRespostaFake{200, MotivosPadrao} : m->second;
                           });
    }

    // The entry for 501 comes first on purpose of the checks: a text that ends up as 503 or 504
    // shows that a reason was matched, not that the first one was taken.
    static constexpr const char* MotivosPadrao =
        R"([{"cancelCodeId":"501","description":"PROBLEMAS DE SISTEMA"},)"
        R"({"cancelCodeId":"503","description":"ITEM INDISPONIVEL"},)"
        R"({"cancelCodeId":"504","description":"RESTAURANTE SEM MOTOBOY"}])";

    // Writes cancelou_sistema as true and, by default, ifood_cancelado_automatico as false.
    // CancelarPedidoNoBanco flips both, which lets a test count the rows it touched.
    void Inserir(const TVenda& v) {
        banco.Executar(
            "INSERT INTO venda (ven_001, emp_001, pedido_ifood, sit_001, ven_004, canal, b_taxa_entrega, "
            "retorno_despachar, ifood_status, ifood_cancelado_automatico, ven_027, cancelou_sistema) "
            "VALUES ($1, 1, $2, $3, current_date + $4::interval, $5, $6, $7, $8, $9, $10, true)",
            {std::to_string(v.id), v.pedido, std::to_string(v.sit),
             v.dia == Dia::Hoje ? "12 hours" : "-12 hours", std::to_string(v.canal),
             v.taxaEntrega ? "t" : "f", v.retorno, std::to_string(v.ifoodStatus),
             v.canceladoAutomatico ? "t" : "f", v.justificativa});
    }

    // The column name is joined into the text because SQL cannot take it as a parameter. The cast
    // makes a boolean read "true" or "false" instead of "t" or "f", and a null comes back as
    // std::nullopt.
    TValor Coluna(const std::string& coluna, int id) {
        return banco.ConsultarValor("SELECT " + coluna + "::text FROM venda WHERE ven_001 = $1",
                                    {std::to_string(id)});
    }

    // The answer stays in force for that path until it is set again. The key has to equal the
    // request path exactly, or the order keeps answering 202.
    void DefinirStatus(const std::string& pedido, const std::string& acao, int codigo) {
        std::lock_guard trava(FMutex);
        status["/order/v1.0/orders/" + pedido + "/" + acao] = codigo;
    }

    // The paths of the requests received, in order.
    std::vector<std::string> Caminhos() const {
        // GET and POST requests are both listed, so a cancellation shows up as two paths: the
        // reason lookup and then the request itself.
        std::vector<std::string> caminhos;
        for (const auto& r : servidor.Requisicoes()) caminhos.push_back(r.Caminho);
        return caminhos;
    }

    static std::string Caminho(const std::string& pedido, const std::string& acao) {
        return "/order/v1.0/orders/" + pedido + "/" + acao;
    }

    std::mutex FMutex;
    std::map<std::string, int> status;
    // Tests fill this without taking FMutex, so entries must be in place before the client call
    // whose requests read them.
    std::map<std::string, TRespostaFake> motivos;  // cancellationReasons answers by path

    // Whether a panel line contains the text.
    bool NoPainel(const std::string& trecho) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(trecho) != std::string::npos) return true;
        return false;
    }
};

// Sales 1 to 3 meet every condition for dispatch. Sales 4 to 8 each differ from them in one field
// (day, state, channel, stored status line, delivery), so an unexpected path in the result points
// to the condition that failed.
TEST_F(AcompanhamentoTest, DespachoDasVendasFinalizadasDeHoje) {
    Inserir({.id = 1, .pedido = "pedido-a"});
    Inserir({.id = 2, .pedido = "pedido-b"});
    Inserir({.id = 3, .pedido = "pedido-c"});
    Inserir({.id = 4, .pedido = "pedido-ontem", .dia = Dia::Ontem});
    Inserir({.id = 5, .pedido = "pedido-aberto", .sit = 8});
    Inserir({.id = 6, .pedido = "pedido-site", .canal = 2});
    Inserir({.id = 7, .pedido = "pedido-avisado", .retorno = "HTTP/1.1 202 Accepted"});
    Inserir({.id = 8, .pedido = "pedido-retirada", .taxaEntrega = false});
    cliente->BuscarDespacho();

    const std::vector<std::string> caminhos = Caminhos();
    // A multiset leaves the sending order free but still fails if one order is sent twice.
    EXPECT_EQ(std::multiset<std::string>(caminhos.begin(), caminhos.end()),
              (std::multiset<std::string>{Caminho("pedido-a", "dispatch"), Caminho("pedido-b", "dispatch"),
                                          Caminho("pedido-c", "dispatch")}))
        << "a sale the store does not deliver itself is never dispatched";
    for (int id : {1, 2, 3}) EXPECT_EQ(Coluna("retorno_despachar", id), "HTTP/1.1 202 Accepted") << id;
    EXPECT_EQ(Coluna("retorno_despachar", 8), std::nullopt);
    EXPECT_EQ(Coluna("retorno_despachar", 4), std::nullopt) << "yesterday's sale is never sent";
    EXPECT_EQ(Coluna("retorno_despachar", 7), "HTTP/1.1 202 Accepted");

    // The first run stored a status line in sales 1 to 3, and that alone takes them out of the
    // second run.
    servidor.LimparRequisicoes();
    cliente->BuscarDespacho();
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u) << "accepted notices are not sent again";
}

// The status line is stored only for a 202. With any other answer tried here, 200 or 500, the
// column stays null, and that null is what makes the next run pick the sale again.
TEST_F(AcompanhamentoTest, DespachoRecusadoVaiDeNovoNaProximaVez) {
    Inserir({.id = 1, .pedido = "pedido-a"});
    Inserir({.id = 2, .pedido = "pedido-b"});
    DefinirStatus("pedido-b", "dispatch", 200);  // only 202 counts as accepted
    cliente->BuscarDespacho();
    EXPECT_EQ(Coluna("retorno_despachar", 1), "HTTP/1.1 202 Accepted");
    EXPECT_EQ(Coluna("retorno_despachar", 2), std::nullopt);

    servidor.LimparRequisicoes();
    DefinirStatus("pedido-b", "dispatch", 500);
    cliente->BuscarDespacho();
    // Only pedido-b goes out, because pedido-a was accepted in the first run.
    EXPECT_EQ(Caminhos(), std::vector<std::string>{Caminho("pedido-b", "dispatch")});
    EXPECT_EQ(Coluna("retorno_despachar", 2), std::nullopt);

    DefinirStatus("pedido-b", "dispatch", 202);
    cliente->BuscarDespacho();
    EXPECT_EQ(Coluna("retorno_despachar", 2), "HTTP/1.1 202 Accepted");
}

// The three follow-ups must return normally when nothing answers; an exception leaving any of them
// would fail the test. The unchanged columns keep both sales eligible for a later run.
TEST_F(AcompanhamentoTest, SemRespostaNadaMuda) {
    Inserir({.id = 1, .pedido = "pedido-a"});
    Inserir({.id = 2, .pedido = "pedido-b", .sit = 2, .justificativa = "desistiu"});
    int portaFechada;
    {
        // This server exists only to obtain a port number. It is destroyed at the end of the
        // block, before the client tries to connect there.
        teste::TServidorFake temporario;
        portaFechada = temporario.Porta();
    }
    DefinirAPI("https://127.0.0.1:" + std::to_string(portaFechada) + "/");
    // Built after DefinirAPI, in place of the fixture's cliente, which was created while the
    // earlier address was in force.
    TMerchantIfood semIfood(dm);
    semIfood.BuscarDespacho();
    semIfood.BuscarProntoPraRetirar();
    semIfood.BuscarVendasCanceladas();
    EXPECT_EQ(Coluna("retorno_despachar", 1), std::nullopt);
    EXPECT_EQ(Coluna("ifood_status", 2), "0");
}

// The counterpart of dispatch: the same column records the notice, but here the sales wanted are
// those with taxaEntrega false. Each sale therefore gets one kind of notice or the other.
TEST_F(AcompanhamentoTest, ProntoParaRetirarSoQuandoALojaNaoEntrega) {
    Inserir({.id = 1, .pedido = "pedido-retira", .taxaEntrega = false});
    // An empty string counts as not yet notified, just as null does.
    Inserir({.id = 2, .pedido = "pedido-retira-vazio", .taxaEntrega = false, .retorno = ""});
    Inserir({.id = 3, .pedido = "pedido-entrega", .taxaEntrega = true});
    Inserir({.id = 4, .pedido = "pedido-retira-ontem", .dia = Dia::Ontem, .taxaEntrega = false});
    Inserir({.id = 5,
             .pedido = "pedido-retira-avisado",
             .taxaEntrega = false,
             .retorno = "HTTP/1.1 202 Accepted"});
    DefinirStatus("pedido-retira-vazio", "readyToPickup", 400);
    cliente->BuscarProntoPraRetirar();

    const std::vector<std::string> caminhos = Caminhos();
    // The set checks which orders were sent in any order, but would hide a repeated one, so the
    // number of requests is checked as well.
    EXPECT_EQ(std::set<std::string>(caminhos.begin(), caminhos.end()),
              (std::set<std::string>{Caminho("pedido-retira", "readyToPickup"),
                                     Caminho("pedido-retira-vazio", "readyToPickup")}));
    EXPECT_EQ(caminhos.size(), 2u);
    EXPECT_EQ(Coluna("retorno_despachar", 1), "HTTP/1.1 202 Accepted");
    EXPECT_EQ(Coluna("retorno_despachar", 2), "") << "not accepted: stays as it was";
    EXPECT_EQ(Coluna("retorno_despachar", 3), std::nullopt);

    // Dispatch runs over the same rows to show that the two selections do not overlap: only sale
    // 3, delivered by the store, is left for it.
    servidor.LimparRequisicoes();
    cliente->BuscarDespacho();
    EXPECT_EQ(Caminhos(), std::vector<std::string>{Caminho("pedido-entrega", "dispatch")})
        << "a sale with a stored status line gets no more notices";
}

// Sales 1, 2 and 7 qualify: sit 2, today, not cancelled by iFood and ifood_status 0. Sales 3, 4,
// 5, 6 and 8 each break one of those conditions and must cause no request.
TEST_F(AcompanhamentoTest, CancelamentoDoOperadorComMotivoPermitido) {
    // The leading 503 selects the reason by its code, while the whole text is still sent as the
    // reason. The inner quotes check that the JSON body is escaped.
    Inserir({.id = 1, .pedido = "pedido-codigo", .sit = 2, .justificativa = "503 acabou o \"queijo\""});
    // Equals the description of 504 except for upper and lower case, so it is matched without a
    // panel line about a substitute.
    Inserir({.id = 2, .pedido = "pedido-recusado", .sit = 2, .justificativa = "Restaurante sem motoboy"});
    Inserir({.id = 3, .pedido = "pedido-pelo-ifood", .sit = 2, .canceladoAutomatico = true});
    Inserir({.id = 4, .pedido = "pedido-ja-aceito", .sit = 2, .ifoodStatus = 1});
    Inserir({.id = 5, .pedido = "pedido-ontem", .sit = 2, .dia = Dia::Ontem});
    Inserir({.id = 6, .pedido = "pedido-finalizado", .sit = 6});
    // Equals no description in the list. The nearest one, ITEM INDISPONIVEL, supplies the code
    // 503, and the operator's own words still go as the reason.
    Inserir({.id = 7, .pedido = "pedido-parecido", .sit = 2, .justificativa = "itens indisponíveis hoje"});
    Inserir({.id = 8, .pedido = "pedido-solicitado", .sit = 2, .ifoodStatus = 2});
    DefinirStatus("pedido-recusado", "requestCancellation", 409);
    cliente->BuscarVendasCanceladas();

    std::map<std::string, nlohmann::json> corpos;
    // The reason lookups are GET requests and are left out. Keying by path means the count below
    // is of distinct orders.
    for (const auto& r : servidor.Requisicoes())
        if (r.Metodo == "POST") corpos[r.Caminho] = nlohmann::json::parse(r.Corpo);
    EXPECT_EQ(corpos.size(), 3u);
    // For an order that was not sent, the index operator yields a null JSON value, so the
    // comparison fails instead of reading a missing entry.
    EXPECT_EQ(corpos[Caminho("pedido-codigo", "requestCancellation")],
              (nlohmann::json{{"cancellationCode", "503"}, {"reason", "503 acabou o \"queijo\""}}));
    EXPECT_EQ(corpos[Caminho("pedido-recusado", "requestCancellation")],
              (nlohmann::json{{"cancellationCode", "504"}, {"reason", "Restaurante sem motoboy"}}));
    EXPECT_EQ(corpos[Caminho("pedido-parecido", "requestCancellation")],
              (nlohmann::json{{"cancellationCode", "503"}, {"reason", "itens indisponíveis hoje"}}));
    EXPECT_TRUE(
        NoPainel("pedido-parecido: o motivo \"itens indisponíveis hoje\" não está entre os aceitos "
                 "pelo IFOOD; enviado o mais próximo: 503 - ITEM INDISPONIVEL"));
    // Received is not cancelled: the sale waits for the CANCELLED event.
    EXPECT_EQ(Coluna("ifood_status", 1), "2");
    // The 409 leaves the sale at 0, which makes the next run select it again.
    EXPECT_EQ(Coluna("ifood_status", 2), "0");
    EXPECT_TRUE(NoPainel("pedido-codigo: cancelamento solicitado"));
    EXPECT_TRUE(NoPainel("pedido-recusado: a solicitação de cancelamento ao IFOOD falhou (status 409)"));

    servidor.LimparRequisicoes();
    cliente->BuscarVendasCanceladas();
    // Sales 1 and 7 now stand at 2 and are skipped. The reasons are fetched anew before the second
    // attempt.
    EXPECT_EQ(Caminhos(), (std::vector<std::string>{Caminho("pedido-recusado", "cancellationReasons"),
                                                    Caminho("pedido-recusado", "requestCancellation")}))
        << "a request iFood did not receive is sent again on the same day";

    // Stands for the arrival of the CANCELLED event, which moves the sale from 2 to 1.
    EXPECT_TRUE(cliente->CancelarPedidoNoBanco("pedido-codigo"));
    EXPECT_EQ(Coluna("ifood_status", 1), "1");
    // A refusal by iFood moves a requested cancellation from 2 to 3.
    cliente->CancelamentoRecusado("pedido-parecido");
    EXPECT_EQ(Coluna("ifood_status", 7), "3");
    cliente->CancelamentoRecusado("pedido-finalizado");
    EXPECT_EQ(Coluna("ifood_status", 6), "0") << "a refusal never touches a sale the operator did not cancel";
}

// ifood_confirmacao goes from 1 (to send) to 2 (accepted, waiting for the event) to 3 (confirmed).
// Lateness is judged apart from sending: an order over five minutes old is reported in state 1 or
// 2, whether or not a request goes out for it.
TEST_F(AcompanhamentoTest, ConfirmacaoNaoAceitaVaiDeNovoEAtrasadaEMostradaUmaVez) {
    // Sales written two and six minutes ago, waiting to send (1) or for the CONFIRMED event (2).
    auto inserir = [this](int id, const std::string& pedido, int confirmacao, int minutos) {
        // Inserir does not serve here: it fixes the time at noon and writes neither id_ifood_novo
        // nor ifood_confirmacao. Ages are counted back from the database's current time.
        banco.Executar(
            "INSERT INTO venda (ven_001, emp_001, pedido_ifood, id_ifood_novo, sit_001, ven_004, canal, "
            "ifood_confirmacao, ifood_cancelado_automatico) VALUES ($1, 1, $2, $3, 8, "
            "LOCALTIMESTAMP - $4::interval, 1, $5, false)",
            {std::to_string(id), pedido, "N" + std::to_string(id), std::to_string(minutos) + " minutes",
             std::to_string(confirmacao)});
    };
    inserir(1, "pedido-a-enviar", 1, 2);
    // Six minutes is past the five-minute limit, while the two minutes of sale 1 are within it.
    inserir(2, "pedido-recusado", 1, 6);
    // Already accepted by iFood, so it must not be sent again, yet it is late because the event
    // has not come.
    inserir(3, "pedido-enviado", 2, 6);
    inserir(4, "pedido-confirmado", 3, 6);
    DefinirStatus("pedido-recusado", "confirm", 500);
    cliente->BuscarConfirmacoes();
    // The oldest first: nearest to iFood's deadline.
    EXPECT_EQ(Caminhos(), (std::vector<std::string>{Caminho("pedido-recusado", "confirm"),
                                                    Caminho("pedido-a-enviar", "confirm")}));
    EXPECT_EQ(Coluna("ifood_confirmacao", 1), "2");
    // After the 500 the sale stays in state 1, so the next run sends it once more.
    EXPECT_EQ(Coluna("ifood_confirmacao", 2), "1");
    // The panel names the order by id_ifood_novo, not by pedido_ifood.
    for (const char* numero : {"N2", "N3"})
        EXPECT_TRUE(NoPainel(std::string("Pedido ") + numero + " sem confirmação do IFOOD há 5 minutos"))
            << numero;
    // N1 is too recent to be late; N4 is just as old as the late ones but already confirmed.
    EXPECT_FALSE(NoPainel("Pedido N1 sem confirmação"));
    EXPECT_FALSE(NoPainel("Pedido N4 sem confirmação"));

    // The second run has to add something to the panel for the failed attempt, without repeating
    // the lines about late orders.
    const size_t linhas = painel.Mensagens().size();
    servidor.LimparRequisicoes();
    cliente->BuscarConfirmacoes();
    EXPECT_EQ(Caminhos(), std::vector<std::string>{Caminho("pedido-recusado", "confirm")});
    size_t atrasos = 0;
    // The panel is not cleared between runs, so this counts both. Each match adds 1: N2 and N3
    // from the first run, none from the second.
    for (const std::string& m : painel.Mensagens())
        atrasos += m.find("sem confirmação do IFOOD") != std::string::npos;
    EXPECT_EQ(atrasos, 2u) << "each late order is shown once";
    EXPECT_GT(painel.Mensagens().size(), linhas);

    EXPECT_TRUE(cliente->ConfirmarNaBase("pedido-enviado"));
    EXPECT_EQ(Coluna("ifood_confirmacao", 3), "3");
}

// Two ways of having no reason to send are told apart: an empty list is iFood's final answer,
// while a failed lookup says nothing about the order and leaves it for another run.
TEST_F(AcompanhamentoTest, CancelamentoSemMotivoPermitidoOuSemResposta) {
    Inserir({.id = 1, .pedido = "pedido-tarde", .sit = 2, .justificativa = "desistiu"});
    Inserir({.id = 2, .pedido = "pedido-sem-lista", .sit = 2, .justificativa = "desistiu"});
    motivos[Caminho("pedido-tarde", "cancellationReasons")] = {200, "[]"};
    motivos[Caminho("pedido-sem-lista", "cancellationReasons")] = {500, R"({"code":"Internal"})"};
    cliente->BuscarVendasCanceladas();
    // With no reason code to put in the body, no cancellation request may go out for either order.
    for (const auto& r : servidor.Requisicoes()) EXPECT_EQ(r.Metodo, "GET") << r.Caminho;
    // 3 takes the sale out of later runs, since they select only 0.
    EXPECT_EQ(Coluna("ifood_status", 1), "3");
    EXPECT_TRUE(NoPainel("pedido-tarde: o IFOOD não permite mais cancelar o pedido"));
    EXPECT_EQ(Coluna("ifood_status", 2), "0") << "tried again next time";
    EXPECT_TRUE(NoPainel("pedido-sem-lista: a busca dos motivos de cancelamento no IFOOD falhou"));
}

// Covers the direction from iFood to the store: the event only marks the sale in the database and
// sends nothing back.
TEST_F(AcompanhamentoTest, CancelamentoInformadoPeloIfood) {
    Inserir({.id = 1, .pedido = "pedido-existe", .sit = 8});
    Inserir({.id = 2, .pedido = "pedido-outro", .sit = 8});
    // False tells the caller that no sale holds this order.
    EXPECT_FALSE(cliente->CancelarPedidoNoBanco("pedido-nunca-importado"));
    // Inserir leaves every row outside this condition, so a count of 0 proves that neither sale
    // was touched.
    EXPECT_EQ(banco.ConsultarValor("SELECT count(*) FROM venda WHERE ifood_cancelado_automatico "
                                   "OR NOT cancelou_sistema"),
              "0");

    EXPECT_TRUE(cliente->CancelarPedidoNoBanco("pedido-existe"));
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", 1), "true");
    EXPECT_EQ(Coluna("cancelou_sistema", 1), "false");
    EXPECT_EQ(Coluna("sit_001", 1), "8") << "the sale's own state is the point of sale's";
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", 2), "false");
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
}

// Gives the client a current order. Its FId forms the request path and its FDisplayId names the
// archived file.
class ArquivosDoDiaTest : public AcompanhamentoTest {
protected:
    ArquivosDoDiaTest() {
        pedido.FId = "pedido-rejeitado";
        pedido.FDisplayId = "4821";
        cliente->FPedido = &pedido;
    }

    // Computed from the clock at each call, to follow the folder of the current day that the
    // client works in.
    fs::path PastaDoDia() const {
        return pasta.Caminho() / "Pedidos" / FormatarDataHora("dd-mm-yyyy", TDateTime::Agora());
    }

    // The temporary stream is closed at the end of its statement, so the file is complete before
    // the client moves it.
    void CriarArquivo(const std::string& nome) const {
        fs::create_directories(PastaDoDia());
        std::ofstream(PastaDoDia() / (nome + ".txt")) << R"({"id":"pedido-rejeitado"})";
    }

    merchant::TMerchantPedido pedido;
};

// The caller's code and reason go out as given, and the order file is moved out of the day's
// folder into Canceledos.
TEST_F(ArquivosDoDiaTest, RejeitarEnviaOCancelamentoEArquivaOPedido) {
    CriarArquivo("4821");
    cliente->Rejeitar("501", "venda NÃO gerada: falhou");

    const TRequisicaoFake r = servidor.UltimaRequisicao();
    EXPECT_EQ(r.Caminho, Caminho("pedido-rejeitado", "requestCancellation"));
    EXPECT_EQ(nlohmann::json::parse(r.Corpo),
              (nlohmann::json{{"cancellationCode", "501"}, {"reason", "venda NÃO gerada: falhou"}}));
    EXPECT_FALSE(fs::exists(PastaDoDia() / "4821.txt"));
    EXPECT_TRUE(fs::exists(PastaDoDia() / "Canceledos" / "4821.txt"));
}

// The single request shows that no reason list is fetched for a rejection. With no file to move,
// the archive folder is not created either.
TEST_F(ArquivosDoDiaTest, RejeitarSemArquivoAindaEnviaOCancelamento) {
    cliente->Rejeitar("501", "");
    ASSERT_EQ(servidor.QuantidadeRequisicoes(), 1u);
    EXPECT_EQ(servidor.UltimaRequisicao().Caminho, Caminho("pedido-rejeitado", "requestCancellation"));
    EXPECT_FALSE(fs::exists(PastaDoDia() / "Canceledos"));
}

// A file still in the day's folder is enough to settle the request: it is archived, iFood is not
// called and the sale row is left alone.
TEST_F(ArquivosDoDiaTest, SolicitacaoComArquivoDoDiaSoArquiva) {
    Inserir({.id = 1, .pedido = "pedido-rejeitado", .sit = 8});
    CriarArquivo("77");
    EXPECT_TRUE(cliente->VerificarSolicitacaoCancelamento("pedido-rejeitado", "77"));
    EXPECT_TRUE(fs::exists(PastaDoDia() / "Canceledos" / "4821.txt")) << "named by the current order";
    EXPECT_FALSE(fs::exists(PastaDoDia() / "77.txt"));
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
    EXPECT_EQ(Coluna("sit_001", 1), "8");
}

// With no file for the order, the sale itself decides. It is deleted only after iFood answers 202
// to acceptCancellation.
TEST_F(ArquivosDoDiaTest, SolicitacaoAceitaExcluiAVenda) {
    Inserir({.id = 1, .pedido = "pedido-rejeitado", .sit = 8});
    DefinirStatus("pedido-rejeitado", "acceptCancellation", 500);
    // The result is true even though iFood answered 500 and the sale remains, so true does not
    // mean that the sale was deleted.
    EXPECT_TRUE(cliente->VerificarSolicitacaoCancelamento("pedido-rejeitado", "77"));
    EXPECT_EQ(Caminhos(), std::vector<std::string>{Caminho("pedido-rejeitado", "acceptCancellation")});
    EXPECT_EQ(banco.ConsultarValor("SELECT count(*) FROM venda"), "1") << "not accepted: the sale stays";

    DefinirStatus("pedido-rejeitado", "acceptCancellation", 202);
    EXPECT_TRUE(cliente->VerificarSolicitacaoCancelamento("pedido-rejeitado", "77"));
    EXPECT_EQ(banco.ConsultarValor("SELECT count(*) FROM venda"), "0");

    servidor.LimparRequisicoes();
    // With neither file nor sale there is nothing to accept, and iFood is not called.
    EXPECT_TRUE(cliente->VerificarSolicitacaoCancelamento("pedido-sem-venda", "78"));
    EXPECT_EQ(servidor.QuantidadeRequisicoes(), 0u);
}

// Two sales with two items and two prepayments each, so Linhas gives 1, 2, 2 for an untouched
// sale. The second sale shows whether a deletion reaches beyond its own order.
class ExcluirVendaTest : public AcompanhamentoTest {
protected:
    ExcluirVendaTest() {
        for (const auto& [id, pedido] : {std::pair{10, "pedido-excluir"}, std::pair{11, "pedido-fica"}}) {
            Inserir({.id = id, .pedido = pedido, .sit = 8});
            for (int linha : {1, 2}) {
                banco.Executar("INSERT INTO vendaitem (ven_001, ite_001) VALUES ($1, $2)",
                               {std::to_string(id), std::to_string(linha)});
                banco.Executar("INSERT INTO venda_pag_antecipado (id_venda, valor) VALUES ($1, 10)",
                               {std::to_string(id)});
            }
        }
    }

    // Rows of the sale in VENDA, VENDAITEM and VENDA_PAG_ANTECIPADO.
    std::vector<std::string> Linhas(int id) {
        const std::string v = std::to_string(id);
        // count(*) returns a row with a number even when nothing matches, so the dereferenced
        // values are present.
        return {*banco.ConsultarValor("SELECT count(*) FROM venda WHERE ven_001 = $1", {v}),
                *banco.ConsultarValor("SELECT count(*) FROM vendaitem WHERE ven_001 = $1", {v}),
                *banco.ConsultarValor("SELECT count(*) FROM venda_pag_antecipado WHERE id_venda = $1", {v})};
    }
};

TEST_F(ExcluirVendaTest, ExcluiVendaItensEPagamentos) {
    cliente->ExcluirVendaDB("pedido-excluir");
    EXPECT_EQ(Linhas(10), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(Linhas(11), (std::vector<std::string>{"1", "2", "2"}));
    // An unknown order must neither throw nor delete anything.
    cliente->ExcluirVendaDB("pedido-inexistente");
    EXPECT_EQ(Linhas(11), (std::vector<std::string>{"1", "2", "2"}));
}

// The trigger makes the deletion of the VENDA row fail. Items and prepayments must then still be
// there, which holds only if all the deletions share one transaction that is rolled back.
TEST_F(ExcluirVendaTest, FalhaNoMeioNaoDeixaVendaPelaMetade) {
    banco.Executar(
        "CREATE FUNCTION recusar_exclusao() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'venda presa'; END $$;"
        "CREATE TRIGGER recusar BEFORE DELETE ON venda FOR EACH ROW EXECUTE FUNCTION recusar_exclusao();");
    EXPECT_THROW(cliente->ExcluirVendaDB("pedido-excluir"), EDatabaseError);
    EXPECT_EQ(Linhas(10), (std::vector<std::string>{"1", "2", "2"}));
    // A transaction left open after the error would make PostgreSQL refuse the later commands on
    // this connection.
    EXPECT_FALSE(dm.conexao.EmTransacao());

    banco.Executar("DROP TRIGGER recusar ON venda");
    cliente->ExcluirVendaDB("pedido-excluir");
    EXPECT_EQ(Linhas(10), (std::vector<std::string>{"0", "0", "0"})) << "the connection is usable afterwards";
}

}  // namespace
}  // namespace pedivia
