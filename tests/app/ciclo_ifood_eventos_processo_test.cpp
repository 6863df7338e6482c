// The iFood cycle end to end on the events iFood documents beside the orders: only this store's events,
// a list out of order, an order cancelled before it was a sale, unreadable events, and negotiations
// answered on the terminal or left to their deadline. The real program headless, the real
// pedivia-sandbox and a real point-of-sale database.
#include <gtest/gtest.h>

#include <filesystem>

#include "ifood_processo_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::Json;

// Cases put events and negotiations into the sandbox, type answers into the program's standard
// input, and read the outcome from the sale, the sandbox's records and the output. For most
// negotiations PedidoEmNegociacao starts the program, imports an order, opens the dispute and
// returns once the terminal asks its question; Responder then types the answer and Estado tells
// what reached the sandbox. NaSaida looks only once, so cases wrap it in Esperar when a line may
// still be on its way.
class CicloIfoodEventos : public teste::TIfoodProcessoTeste {
protected:
    // Opens a negotiation on the order; the sandbox's record of it.
    Json AbrirNegociacao(const std::string& pedido, Json corpo = Json::object()) {
        // corpo is a copy, so the caller's options stay as they were; the order id is set last and
        // wins over one already in it.
        corpo["pedido"] = pedido;
        return Controle("POST", "_sandbox/negociacoes", corpo);
    }
    // Asks the sandbox for the current list on each call, so it can be polled; null means that no
    // such dispute is listed.
    Json Negociacao(const std::string& disputeId) {
        for (const Json& n : Controle("GET", "_sandbox/negociacoes"))
            if (n["disputeId"] == disputeId) return n;
        return nullptr;
    }
    // A dispute not listed gives an empty text instead of an exception from reading a null, so a
    // polling condition is simply false.
    std::string Estado(const std::string& disputeId) {
        const Json n = Negociacao(disputeId);
        return n.is_null() ? "" : n["estado"].get<std::string>();
    }
    // The newline ends the answer as Enter would. Nothing here waits for a question, so callers
    // first wait until the prompt is in the output.
    void Responder(const std::string& linha) { FPrograma->write(QByteArray::fromStdString(linha + "\n")); }
    bool NaSaida(const std::string& texto) { return Saida().find(texto) != std::string::npos; }
    // An imported order with a negotiation open on it, and the question on the terminal.
    std::pair<Json, std::string> PedidoEmNegociacao(Json corpo = Json::object()) {
        Iniciar();
        const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
        EsperarImportado(criado);
        const std::string disputa = AbrirNegociacao(criado["id"], corpo)["disputeId"];
        // EXPECT is used because the ASSERT macros return without a value, which a method
        // returning a pair cannot do; after a failure the case goes on.
        EXPECT_TRUE(Esperar([&] { return NaSaida("Digite o número da opção:"); })) << Saida();
        return {criado, disputa};
    }
};

TEST_F(CicloIfoodEventos, EventoDeOutraLojaNaoEImportadoNemReconhecido) {
    Iniciar();
    const Json outra = CriarPedido({{"merchantId", "outra-loja"}, {"tipo", "retirada"}});
    // The other store's order is created first, so by the time ours is imported its event was
    // already there to be taken by mistake.
    const Json nossa = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(nossa);
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(outra["id"]), 0);
    EXPECT_TRUE(Pendente(outra["evento"]));
    EXPECT_EQ(Reconhecimentos(outra["evento"]), 0);
    // Every poll names this store only.
    const Json polls = Chamadas("/order/v1.0/events:polling");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(polls.empty());
    for (const Json& p : polls) EXPECT_EQ(p["lojas"], teste::Merchant);
}

TEST_F(CicloIfoodEventos, CanceladoListadoAntesDoPedidoNaoDeixaVendaViva) {
    // Every answer with two or more events comes newest first.
    IniciarSandbox(0, {"--eventos-fora-de-ordem", "1"});
    EscreverConfiguracao();
    // The order gets no event of its own. PLACED and CANCELLED are then created by hand before the
    // program starts, so its first poll finds both and lists CANCELLED first.
    const std::string id = CriarPedido({{"tipo", "retirada"}, {"evento", nullptr}})["id"];
    const std::string colocado = CriarEvento(id, "PLACED")["id"];
    const std::string cancelado = CriarEvento(id, "CANCELLED")["id"];
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return Reconhecido(colocado) && Reconhecido(cancelado); })) << Saida();
    // The cancelled order still becomes a sale, marked as cancelled, rather than being dropped or
    // left active.
    EXPECT_EQ(Vendas(id), 1);
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "t");
}

TEST_F(CicloIfoodEventos, CanceladoDePedidoQueNaoEVendaEReconhecidoEOPedidoNaoEntraDepois) {
    Iniciar();
    // Without a PLACED event the cancellation is the first the program hears of this order.
    const Json criado = CriarPedido({{"evento", nullptr}});
    const std::string id = criado["id"];
    const std::string cancelado = CriarEvento(id, "CANCELLED")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(cancelado); })) << Saida();
    ASSERT_TRUE(Esperar([&] {
        return NaSaida(" : Pedido " + criado["displayId"].get<std::string>() +
                       " cancelado pelo iFood antes de virar venda: não será importado");
    })) << Saida();
    // Its PLACED, late, and after a restart.
    Encerrar();
    // The new process must still know of the cancellation, so it cannot live in memory alone.
    Iniciar();
    const std::string colocado = CriarEvento(id, "PLACED")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(colocado); })) << Saida();
    EXPECT_EQ(Vendas(id), 0);
    EXPECT_TRUE(Esperar([&] {
        return NaSaida("já cancelado pelo iFood: evento PLACED reconhecido sem importar");
    })) << Saida();
}

TEST_F(CicloIfoodEventos, EventoIlegivelApareceUmaVezFicaGuardadoEEReconhecidoDepoisDeTresBuscas) {
    Iniciar();
    const std::string pedido = CriarPedido({{"evento", nullptr}})["id"];
    // "talvez" stands where a boolean is expected, which makes this event unreadable.
    const std::string ilegivel = CriarEvento(pedido, "CONCLUDED", "CON", {{"TIMEOUT_EVENT", "talvez"}})["id"];
    const std::string linha = "Evento iFood ilegível " + ilegivel + ": 'talvez' is not a valid boolean";
    ASSERT_TRUE(Esperar([&] {
        return NaSaida("[Pedidos Ifood] 1 pedido do iFood aguardando integração: " + linha);
    })) << Saida();
    ASSERT_TRUE(Esperar([&] { return Reconhecido(ilegivel); })) << Saida();
    EsperarCiclos(2);
    // The leading " : " counts only the panel's line; in the status line the same text follows
    // "integração: ", with no space before the colon.
    EXPECT_EQ(teste::Ocorrencias(Saida(), " : " + linha), 1) << Saida();
    EXPECT_EQ(Reconhecimentos(ilegivel), 1);
    EXPECT_GE(Polls(), 3);
    const auto arquivo = Trabalho() / "LOGS" / "IFOOD" / ("evento_ilegivel_" + ilegivel + ".txt");
    ASSERT_TRUE(std::filesystem::exists(arquivo));
    // The quotes belong to the search: the file must hold the value as it stood in the event's
    // JSON.
    EXPECT_NE(teste::LerArquivo(arquivo).find("\"talvez\""), std::string::npos);
    ASSERT_TRUE(Esperar([&] {
        return NaSaida("[Pedidos Ifood] Nenhum pedido do iFood aguardando integração");
    })) << Saida();
}

TEST_F(CicloIfoodEventos, NegociacaoAceitaNoPrazoCancelaAVenda) {
    // Ten minutes keep the deadline out of the case, and silence would mean refusal, so a
    // cancelled sale can only come from the answer typed below.
    const auto negociacao =
        PedidoEmNegociacao({{"prazoSegundos", 600}, {"semResposta", "REJECT_CANCELLATION"}});
    const Json criado = negociacao.first;
    const std::string disputa = negociacao.second;
    const std::string id = criado["id"], numero = criado["displayId"];
    EXPECT_TRUE(
        NaSaida("[Negociação Ifood] Negociação iFood: o cliente pede cancelamento do pedido " + numero))
        << Saida();
    EXPECT_TRUE(NaSaida("sem resposta, o iFood recusa o cancelamento")) << Saida();
    // The engine goes on while the question waits.
    EsperarCiclos(2);
    Responder("1");
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_cancelado_automatico", id) == "t"; })) << Saida();
    EXPECT_EQ(Estado(disputa), "ACCEPTED");
    ASSERT_TRUE(Esperar([&] {
        return NaSaida("Negociação iFood do pedido " + numero + " aceita; aguardando o iFood");
    })) << Saida();
    // Two messages are expected: the first says the answer was sent, this one that the sale was
    // marked after iFood's own decision.
    ASSERT_TRUE(Esperar([&] {
        return NaSaida("Negociação iFood do pedido " + numero +
                       " aceita: venda marcada como cancelada pelo iFood");
    })) << Saida();
}

TEST_F(CicloIfoodEventos, NegociacaoRecusadaComMotivoDeixaAVenda) {
    const auto negociacao = PedidoEmNegociacao();
    const Json criado = negociacao.first;
    const std::string disputa = negociacao.second;
    const std::string id = criado["id"];
    Responder("2");
    // Option 2 asks a second question, so the reason is typed only after its prompt appears.
    ASSERT_TRUE(Esperar([&] { return NaSaida("Motivo da recusa"); })) << Saida();
    Responder("O pedido saiu completo");
    ASSERT_TRUE(Esperar([&] { return Estado(disputa) == "REJECTED"; })) << Saida();
    EXPECT_EQ(Negociacao(disputa)["resposta"]["corpo"], Json({{"reason", "O pedido saiu completo"}}));
    ASSERT_TRUE(Esperar([&] {
        return NaSaida("Negociação iFood do pedido " + criado["displayId"].get<std::string>() +
                       " recusada: O pedido saiu completo; aguardando o iFood");
    })) << Saida();
    // Gives a wrong cancellation time to reach the sale before the column is checked.
    EsperarCiclos(2);
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "f");
}

TEST_F(CicloIfoodEventos, NegociacaoComReembolsoAnotaNaVenda) {
    // The amount is in cents: 800 goes back to iFood as the text "800" and is noted on the sale as
    // R$ 8,00.
    const auto negociacao = PedidoEmNegociacao({{"reembolso", 800}});
    const Json criado = negociacao.first;
    const std::string disputa = negociacao.second;
    Responder("3");
    ASSERT_TRUE(Esperar([&] { return Estado(disputa) == "ALTERNATIVE_REPLIED"; })) << Saida();
    EXPECT_EQ(Negociacao(disputa)["resposta"]["corpo"]["metadata"]["amount"]["value"], "800");
    ASSERT_TRUE(Esperar([&] {
        return Coluna("observacao_ifood", criado["id"]).rfind("REEMBOLSO PARCIAL IFOOD R$ 8,00", 0) == 0;
    })) << Saida();
    // A partial refund settles the dispute without cancelling the sale.
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", criado["id"]), "f");
}

TEST_F(CicloIfoodEventos, NegociacaoSemRespostaNoPrazoSegueAAcaoDoIfood) {
    // PedidoEmNegociacao is not used because standard input has to be closed before the dispute
    // opens.
    Iniciar();
    // Nobody at the terminal.
    FPrograma->closeWriteChannel();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    EsperarImportado(criado);
    // The reverse of the accepted case: a short deadline, and silence that means acceptance, so
    // the sale is cancelled with no answer given.
    const std::string disputa = AbrirNegociacao(
        criado["id"], {{"prazoSegundos", 3}, {"semResposta", "ACCEPT_CANCELLATION"}})["disputeId"];
    ASSERT_TRUE(Esperar([&] { return NaSaida("sem resposta, o iFood aceita o cancelamento"); })) << Saida();
    // EXPIRED rather than ACCEPTED shows that the program sent no answer of its own.
    ASSERT_TRUE(Esperar([&] { return Estado(disputa) == "EXPIRED"; })) << Saida();
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_cancelado_automatico", criado["id"]) == "t"; }))
        << Saida();
    EXPECT_TRUE(Esperar([&] {
        return NaSaida("encerrada sem resposta no prazo: venda marcada como cancelada");
    })) << Saida();
}

}  // namespace
}  // namespace pedivia
