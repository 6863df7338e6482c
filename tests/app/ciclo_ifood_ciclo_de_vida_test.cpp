// The order lifecycle end to end, the real program headless against the sandbox as iFood: cancellation
// requests and their failures, the store's own cancellation, the automatic confirmation checked, pickup
// orders never dispatched, and what the kitchen and the courier need on the sale.
#include <gtest/gtest.h>

#include <fstream>

#include "ifood_processo_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::Json;

// Each case starts the program, creates an order in the sandbox and waits until it is a sale. It
// then changes the sale by SQL, adds an iFood event or lets a fault or deadline act. Results are
// read from the sale's columns, the sandbox's record of calls and states, and the program's
// output. The program is a separate process, so a case waits for one visible result before
// checking those that precede it, and waits for further cycles before claiming that nothing more
// was sent.
class CicloDeVidaIfood : public teste::TIfoodProcessoTeste {
protected:
    // Opening the stream replaces the whole file, and the temporary stream closes at the end of
    // the statement, so the setting is on disk before Iniciar is called.
    void AceitarAutomaticamente() {
        std::ofstream(Programa() / "configuracao.ini") << "[GERAL]\nINTEGRACAO_ACEITA_AUTOMATICO=1\n";
    }
    // The order's events the sandbox still holds or holds acknowledged, by fullCode.
    bool EventoReconhecido(const std::string& pedido, const std::string& fullCode) {
        // The answer is kept in a named value because the loop walks a reference into it. Just the
        // acknowledged list is searched, so an event still pending gives false.
        const Json eventos = Controle("GET", "_sandbox/eventos");
        for (const Json& e : eventos["reconhecidos"])
            if (e["orderId"] == pedido && e["fullCode"] == fullCode) return true;
        return false;
    }
    // Waits for a panel line with the text: a line may reach the output a moment after what it tells.
    bool NaSaida(const std::string& trecho) {
        return Esperar([&] { return Saida().find(trecho) != std::string::npos; }, 10s);
    }
};

TEST_F(CicloDeVidaIfood, CancelamentoDaLojaQueOIfoodRecusaDeixaAVendaAtiva) {
    Iniciar();
    const Json criado =
        CriarPedido({{"tipo", "entrega_loja"}, {"recusarCancelamento", "O pedido já saiu para entrega"}});
    const std::string id = criado["id"], numero = criado["displayId"];
    EsperarImportado(criado);

    // The operator's cancellation is imitated in the database alone: the program has to find the
    // changed row by itself, with the reason in ven_027.
    FBanco.Executar("UPDATE venda SET sit_001 = 2, ven_027 = 'Cliente desistiu' WHERE pedido_ifood = $1",
                    {id});
    // A refused cancellation ends in status 3, where an accepted one ends in 1 and an untouched
    // sale stays at 0.
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_status", id) == "3"; })) << Saida();
    EXPECT_TRUE(NaSaida("Pedido " + numero + ": cancelamento solicitado")) << Saida();
    // The sandbox was given "já saiu" and the panel shows "ja saiu", because texts in iFood's
    // answers lose their accents on the way in.
    EXPECT_TRUE(NaSaida("Pedido " + numero +
                        ": o IFOOD recusou o cancelamento (O pedido ja saiu para entrega); "
                        "o pedido continua ativo"))
        << Saida();
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "f");
    ASSERT_TRUE(Esperar([&] { return EventoReconhecido(id, "CANCELLATION_REQUEST_FAILED"); })) << Saida();
    EXPECT_TRUE(EventoReconhecido(id, "CANCELLATION_REQUESTED"));
    // Without these extra cycles the count of one would hold even if the next cycle sent the
    // request again.
    EsperarCiclos(2);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + id + "/requestCancellation").size(), 1u)
        << "a refused cancellation is not sent again";
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + id)["estado"], "PLACED");
}

TEST_F(CicloDeVidaIfood, CancelamentoDaLojaEnviaMotivoPermitidoETerminaNoCancelled) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    EsperarImportado(criado);
    FBanco.Executar("UPDATE venda SET sit_001 = 2, ven_027 = 'item indisponível' WHERE pedido_ifood = $1",
                    {id});
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_status", id) == "1"; })) << Saida();
    const Json pedido = Controle("GET", "_sandbox/pedidos/" + id);
    // Asserted, not expected, because the next check indexes the first action.
    ASSERT_EQ(pedido["acoes"].size(), 1u);
    // The operator's text goes word for word as the reason, accent included, beside a cancellation
    // code.
    EXPECT_EQ(pedido["acoes"][0]["corpo"],
              Json({{"cancellationCode", "503"}, {"reason", "item indisponível"}}));
    EXPECT_EQ(pedido["estado"], "CANCELLED");
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + id + "/cancellationReasons").size(), 1u);
}

TEST_F(CicloDeVidaIfood, SolicitacaoDeCancelamentoDoIfoodNaoCancelaAVenda) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "retirada"}});
    const std::string id = criado["id"], numero = criado["displayId"];
    EsperarImportado(criado);
    const std::string solicitacao = CriarEvento(id, "CANCELLATION_REQUESTED")["id"];
    // The acknowledgement shows that the program has dealt with the event; checked earlier, the
    // "f" below would pass merely because nothing had happened yet.
    ASSERT_TRUE(Esperar([&] { return Reconhecido(solicitacao); })) << Saida();
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "f");
    EXPECT_TRUE(NaSaida("Pedido " + numero + ": cancelamento solicitado")) << Saida();

    // The refusal is made by hand here, its reason carried in the event's metadata, for a
    // cancellation that the store never asked for.
    const std::string falha =
        CriarEvento(id, "CANCELLATION_REQUEST_FAILED", "CARF",
                    {{"CANCEL_CODE", "501"}, {"CANCEL_REASON", "Pedido já despachado"}})["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(falha); })) << Saida();
    EXPECT_TRUE(NaSaida("Pedido " + numero + ": o IFOOD recusou o cancelamento (Pedido ja despachado)"))
        << Saida();
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "f");
    EXPECT_EQ(Coluna("ifood_status", id), "0") << "a sale the operator did not cancel is left as it was";
    EXPECT_NE(FTrabalho.LerLog("IFOOD").find("falhou"), std::string::npos);

    // Only the final CANCELLED marks the sale, which also shows that the column does change in
    // this run and that the two "f" checks meant something.
    const std::string cancelado = CriarEvento(id, "CANCELLED")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(cancelado); })) << Saida();
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "t");
}

TEST_F(CicloDeVidaIfood, ConfirmacaoRespondida500EEnviadaDeNovoAteOConfirmed) {
    AceitarAutomaticamente();
    // Set before the order exists, so the path needs a wildcard for its id. Limiting it to POST
    // leaves the GET that fetches the order alone, and the fault falls on the first confirmation.
    Falhar({{"caminho", "/order/v1.0/orders/*"}, {"metodo", "POST"}, {"tipo", "erro"}, {"status", 500}});
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    EsperarImportado(criado);
    // Status 3 is awaited first, so both attempts are on record by then: the one answered 500 and
    // the repeat answered 202.
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_confirmacao", id) == "3"; })) << Saida();
    const Json confirmacoes = Chamadas("/order/v1.0/orders/" + id + "/confirm");
    ASSERT_EQ(confirmacoes.size(), 2u) << confirmacoes.dump();
    EXPECT_EQ(confirmacoes[0]["status"], 500);
    EXPECT_EQ(confirmacoes[1]["status"], 202);
    EXPECT_TRUE(NaSaida("Confirmação do pedido " + id + " no IFOOD falhou (status 500)")) << Saida();
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + id)["estado"], "CONFIRMED");
    EsperarCiclos(2);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + id + "/confirm").size(), 2u) << "confirmed: no longer sent";
}

TEST_F(CicloDeVidaIfood, RetiradaGanhaReadyToPickupENuncaDispatch) {
    Iniciar();
    const Json retirada = CriarPedido({{"tipo", "retirada"}});
    const Json entrega = CriarPedido({{"tipo", "entrega_loja"}});
    EsperarImportado(retirada);
    EsperarImportado(entrega);
    const std::string idRetirada = retirada["id"], idEntrega = entrega["id"];
    // One statement gives both sales the same status, so any difference in the calls below comes
    // from the order type alone.
    FBanco.Executar("UPDATE venda SET sit_001 = 6 WHERE pedido_ifood IN ($1, $2)", {idRetirada, idEntrega});
    // retorno_despachar is filled for the pickup order too, although its notice is readyToPickup,
    // so it serves as the signal for both.
    ASSERT_TRUE(Esperar([&] {
        return !Coluna("retorno_despachar", idRetirada).empty() &&
               !Coluna("retorno_despachar", idEntrega).empty();
    })) << Saida();
    // Leaves time for a repeated notice, or one of the wrong kind, to show up in the counts.
    EsperarCiclos(2);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idRetirada + "/dispatch").size(), 0u);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idRetirada + "/readyToPickup").size(), 1u);
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + idRetirada)["estado"], "READY_TO_PICKUP");
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idEntrega + "/dispatch").size(), 1u);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idEntrega + "/readyToPickup").size(), 0u);
}

TEST_F(CicloDeVidaIfood, CodigoDeRetiradaENotasDoPedidoNaVenda) {
    Iniciar();
    // The order document is altered before the program imports it, with a different text in each
    // field so that the note shows where each part came from.
    const Json criado = CriarPedidoAlterado({{"tipo", "entrega_loja"}}, [](Json& d) {
        d["delivery"]["pickupCode"] = "4821";
        d["delivery"]["observations"] = "Portão azul";  // answers reach the program without accents
        d["extraInfo"] = "Sem cebola em nada";
        d["items"][0]["observations"] = "bem passado";
    });
    const std::string id = criado["id"];
    EsperarImportado(criado);
    const std::string nota = Valor(
        "SELECT i.ite_006 FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 WHERE v.pedido_ifood = $1 "
        "ORDER BY i.ite_001 LIMIT 1",
        id);
    // rfind from position 0 compares only the start of the note, so text after it is allowed. The
    // order is fixed: pickup code, note on the whole order, delivery note, then the item's own
    // note.
    EXPECT_EQ(nota.rfind("Código de retirada: 4821 | Obs: Sem cebola em nada | Obs entrega: Portao azul | "
                         "bem passado",
                         0),
              0u)
        << nota;
}

class PrazoDeConfirmacaoIfood : public CicloDeVidaIfood {
protected:
    // The base SetUp comes first, then a sandbox with a short confirmation deadline takes over.
    // The configuration is written again afterwards so that the program is pointed at this
    // sandbox.
    void SetUp() override {
        CicloDeVidaIfood::SetUp();
        IniciarSandbox(0, {"--prazo-confirmacao", "3"});
        EscreverConfiguracao();
    }
};

// AceitarAutomaticamente is not called, so the order stays unconfirmed until the deadline passes
// and the sandbox cancels it by itself.
TEST_F(PrazoDeConfirmacaoIfood, PedidoNaoConfirmadoECanceladoPeloIfoodEAVendaMarcada) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    EsperarImportado(criado);
    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_cancelado_automatico", id) == "t"; })) << Saida();
    EXPECT_EQ(Controle("GET", "_sandbox/pedidos/" + id)["estado"], "CANCELLED");
}

}  // namespace
}  // namespace pedivia
