// The iFood cycle end to end: the real program headless, the real pedivia-sandbox as iFood and a real
// point-of-sale database with the demo restaurant. The cycle runs every second and deferred jobs wait
// a fifth of a second, so each case sees several cycles.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "common/data_hora.h"
#include "ifood_processo_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::Json;

// Base for all cases here, including the backup ones further down, which derive from it. Starting
// the program, creating orders and waiting on results come from the parent class; this class adds
// just the linking run.
class CicloIfoodProcesso : public teste::TIfoodProcessoTeste {
protected:
    // Starts `pedivia --vincular-ifood` in the working folder with the program's environment.
    void IniciarVinculacao(QProcess& vinculo) {
        // QProcess would otherwise hand the child the test's own environment and current folder,
        // and the linking run would not work on this case's configuration. Both must be set before
        // start().
        vinculo.setProcessEnvironment(Ambiente());
        vinculo.setWorkingDirectory(QString::fromStdString(Trabalho().string()));
        vinculo.start(teste::ExecutavelPedivia, {"--vincular-ifood"});
    }
};

// Follows one new cash order to everything it must leave behind: one sale, one text file, the
// acknowledgements and the console and log lines.
TEST_F(CicloIfoodProcesso, PedidoNovoViraUmaVendaUmArquivoEReconhecimentos) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", "CASH"}});
    const std::string id = criado["id"], displayId = criado["displayId"];
    EsperarImportado(criado);
    // The order is already in at this point; the extra cycles give a second sale, file or status
    // line time to appear before the counts are checked.
    EsperarCiclos(2);

    EXPECT_EQ(Vendas(id), 1);
    EXPECT_EQ(Coluna("canal", id), "1");
    EXPECT_EQ(Coluna("sit_001", id), "8");
    // PostgreSQL gives booleans as the text "t" or "f". A PLACED order is not yet confirmed, so
    // importing it must leave the flag off.
    EXPECT_EQ(Coluna("confirmou_ifood", id), "f");
    EXPECT_EQ(Coluna("id_ifood_novo", id), displayId);
    // Acknowledged once it was imported, and once more as any event is.
    EXPECT_EQ(Reconhecimentos(criado["evento"]), 2);

    // Order files are kept in one folder per day, named like 05-03-2024 for 5 March, so the test
    // builds today's name with the same formatter.
    const auto pasta = Trabalho() / "Pedidos" / "IFOOD" / FormatarDataHora("dd-mm-yyyy", TDateTime::Agora());
    ASSERT_TRUE(std::filesystem::exists(pasta)) << pasta;
    // The distance between a fresh iterator and the end iterator is the number of entries. A file
    // written again under another name would make it 2.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(pasta), std::filesystem::directory_iterator()), 1);
    const std::string arquivo = teste::LerArquivo(pasta / (displayId + ".txt"));
    // Has to stop the case on an empty file, because back() on an empty string is undefined.
    ASSERT_FALSE(arquivo.empty());
    EXPECT_EQ(arquivo.back(), '\n');
    EXPECT_EQ(Json::parse(arquivo)["id"], id);

    EXPECT_NE(Saida().find(" : Pedido encontrado referencia " + displayId), std::string::npos) << Saida();
    // Expected once although several cycles have run: the open state is announced, not repeated in
    // each cycle.
    EXPECT_EQ(teste::Ocorrencias(Saida(), "[Status Ifood] Loja aberta, Recebendo pedidos normalmente"), 1)
        << Saida();
    EXPECT_NE(FTrabalho.LerLog().find(" - PLC " + criado["evento"].get<std::string>()), std::string::npos);
}

// The confirmation arrives for an order that already has its sale, so it must change that row and
// not insert another.
TEST_F(CicloIfoodProcesso, ConfirmacaoDePedidoImportadoMarcaAVenda) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "retirada"}});
    const std::string id = criado["id"];
    EsperarImportado(criado);
    // Fixes the starting state. Without it, a sale imported as already confirmed would pass the
    // check for "t" below without the event having done anything.
    ASSERT_EQ(Coluna("confirmou_ifood", id), "f");

    const std::string evento = CriarEvento(id, "CONFIRMED")["id"];
    // The column is read as soon as the acknowledgement is seen, with no further wait. The case
    // therefore also demands that the sale is updated before the event is acknowledged; the other
    // order could lose the confirmation if the program stopped in between.
    ASSERT_TRUE(Esperar([&] { return Reconhecido(evento); })) << Saida();
    EXPECT_EQ(Coluna("confirmou_ifood", id), "t");
    EXPECT_EQ(Vendas(id), 1);
}

// Here CONFIRMED is the first event the program gets for the order, with no PLACED before it. It
// has to import the order and set the flag in one go.
TEST_F(CicloIfoodProcesso, ConfirmacaoDePedidoNovoImportaJaConfirmado) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "mesa"}, {"evento", "CONFIRMED"}});
    EsperarImportado(criado);
    EXPECT_EQ(Coluna("confirmou_ifood", criado["id"]), "t");
}

// A cancellation coming from iFood has its own column, kept apart from cancelou_sistema, which
// must stay off. The sale row is marked, not deleted.
TEST_F(CicloIfoodProcesso, CancelamentoDoIfoodMarcaAVenda) {
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "entrega_ifood"}});
    const std::string id = criado["id"];
    EsperarImportado(criado);

    const std::string evento = CriarEvento(id, "CANCELLED")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(evento); })) << Saida();
    EXPECT_EQ(Coluna("ifood_cancelado_automatico", id), "t");
    EXPECT_EQ(Coluna("cancelou_sistema", id), "f");
    EXPECT_EQ(Vendas(id), 1);
}

// The repeated event must be acknowledged, or it would keep coming back, yet it may neither add a
// sale nor count as a confirmation of the existing one.
TEST_F(CicloIfoodProcesso, PedidoNovoRepetidoDeVendaExistenteNaoConfirmaAVenda) {
    Iniciar();
    const Json criado = CriarPedido();
    const std::string id = criado["id"];
    EsperarImportado(criado);
    // iFood sends the order's PLACED again, as when an acknowledgement never arrived.
    const std::string evento = CriarEvento(id, "PLACED")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(evento); })) << Saida();
    EXPECT_EQ(Coluna("confirmou_ifood", id), "f");
    EXPECT_EQ(Vendas(id), 1);
}

TEST_F(CicloIfoodProcesso, CancelamentoDePedidoNuncaImportadoFicaPendente) {
    Iniciar();
    // A null event creates the order without announcing it, so the cancellation request below is
    // the first the program hears of it.
    const std::string id = CriarPedido({{"evento", nullptr}})["id"];
    const std::string evento = CriarEvento(id, "CANCELLATION_REQUESTED")["id"];
    // Success here means that nothing happens, so there is no condition to wait for. Four cycles
    // leave one to spare for the three fetches expected below.
    EsperarCiclos(4);
    EXPECT_TRUE(Pendente(evento));
    EXPECT_EQ(Reconhecimentos(evento), 0);
    EXPECT_EQ(Vendas(id), 0);
    // Fetched again in every cycle: it came back.
    EXPECT_GE(Chamadas("/order/v1.0/orders/" + id).size(), 3u);
}

// An event that needs no change to the sale is still acknowledged, just once, unlike the two
// acknowledgements of an imported order, and it is logged under its short code.
TEST_F(CicloIfoodProcesso, OutrosEventosSaoReconhecidosERegistrados) {
    Iniciar();
    const Json criado = CriarPedido();
    EsperarImportado(criado);
    const std::string evento = CriarEvento(criado["id"], "CONCLUDED", "CON")["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(evento); })) << Saida();
    EXPECT_EQ(Reconhecimentos(evento), 1);
    // The log is polled because its line may reach the file a moment after the sandbox has seen
    // the acknowledgement.
    EXPECT_TRUE(Esperar([&] { return FTrabalho.LerLog().find(" - CON " + evento) != std::string::npos; }, 5s))
        << FTrabalho.LerLog();
}

TEST_F(CicloIfoodProcesso, ImportacaoQueFalhaETentadaACadaCicloEEntraUmaVez) {
    FBanco.Executar(
        "CREATE FUNCTION recusar_pagamento() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'pagamento recusado pelo teste'; END $$;"
        "CREATE TRIGGER recusar_pagamento BEFORE INSERT ON venda_pag_antecipado "
        "FOR EACH ROW EXECUTE FUNCTION recusar_pagamento()");
    Iniciar();
    const Json criado = CriarPedido({{"tipo", "dois_pagamentos"}});
    const std::string id = criado["id"], displayId = criado["displayId"], evento = criado["evento"];
    const std::string falha = "Pedido " + displayId + " não integrado, nova tentativa no próximo ciclo: ";
    ASSERT_TRUE(Esperar([&] { return teste::Ocorrencias(Saida(), falha) >= 3; })) << Saida();
    EXPECT_NE(Saida().find("pagamento recusado pelo teste"), std::string::npos) << Saida();
    EXPECT_GE(teste::Ocorrencias(FTrabalho.LerLog("IFOOD\\"), falha), 3);
    // One attempt per cycle.
    const std::string saida = Saida();
    EXPECT_LE(teste::Ocorrencias(saida, " : Pedido encontrado referencia " + displayId),
              teste::Ocorrencias(saida, "Buscando pedidos IFOOD"))
        << saida;
    EXPECT_EQ(Vendas(id), 0);
    EXPECT_TRUE(Pendente(evento));
    EXPECT_EQ(Reconhecimentos(evento), 0);

    FBanco.Executar("DROP TRIGGER recusar_pagamento ON venda_pag_antecipado");
    EsperarImportado(criado);
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(id), 1);
    EXPECT_EQ(Valor("SELECT count(*) FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda "
                    "WHERE v.pedido_ifood = $1",
                    id),
              "2");
    // Never refused on iFood.
    EXPECT_TRUE(Controle("GET", "_sandbox/pedidos/" + id)["acoes"].empty());
}

TEST_F(CicloIfoodProcesso, InativoNaoChamaNada) {
    // Must come before the start, so that even the first cycle finds the integration switched off.
    FBanco.Executar("UPDATE empresas SET ifood_ativo = false");
    Iniciar();
    const Json criado = CriarPedido();
    // There is no event to wait for when nothing should happen, so a fixed pause covers several of
    // the one-second cycles.
    teste::Aguardar(4s);
    Saida();
    // Without a path the check covers calls of every kind, so a token request or a store status
    // query would fail it as well.
    EXPECT_TRUE(Chamadas().empty()) << Chamadas().dump();
    EXPECT_EQ(Saida().find("[Ifood] "), std::string::npos) << Saida();
    EXPECT_EQ(Saida().find("[Status Ifood]"), std::string::npos) << Saida();
    EXPECT_EQ(Vendas(criado["id"]), 0);
}

// The operator's actions are only changes in the sale row. The cycle has to notice them, tell
// iFood, and record the answer so that each notice is not sent again.
TEST_F(CicloIfoodProcesso, AcompanhamentosLevamDespachoECancelamentoDoOperador) {
    Iniciar();
    const Json entrega = CriarPedido({{"tipo", "entrega_loja"}});
    const Json cancelado = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(entrega);
    EsperarImportado(cancelado);
    const std::string idEntrega = entrega["id"], idCancelado = cancelado["id"];

    // The first dispatch notice is refused: the next cycle sends it again.
    Falhar({{"caminho", "/order/v1.0/orders/" + idEntrega + "/dispatch"}, {"tipo", "erro"}, {"status", 500}});
    // Written straight into the table, as the point of sale does: status 6 leads to the dispatch
    // notice, status 2 to the cancellation request, with ven_027 as its reason.
    FBanco.Executar("UPDATE venda SET sit_001 = 6 WHERE pedido_ifood = $1", {idEntrega});
    FBanco.Executar("UPDATE venda SET sit_001 = 2, ven_027 = 'Cliente desistiu' WHERE pedido_ifood = $1",
                    {idCancelado});
    // Waits for the column to be filled, then looks for 202 in it. If the refused call had stored
    // its answer too, the wait would end on the 500 and the next check would fail.
    ASSERT_TRUE(Esperar([&] { return !Coluna("retorno_despachar", idEntrega).empty(); })) << Saida();
    EXPECT_NE(Coluna("retorno_despachar", idEntrega).find("202"), std::string::npos);
    const Json despachos = Chamadas("/order/v1.0/orders/" + idEntrega + "/dispatch");
    // The order matters as well as the number: first the refused call, then one that is accepted.
    // ASSERT protects the two index accesses below.
    ASSERT_EQ(despachos.size(), 2u) << despachos.dump();
    EXPECT_EQ(despachos[0]["status"], 500);
    EXPECT_EQ(despachos[1]["status"], 202);

    ASSERT_TRUE(Esperar([&] { return Coluna("ifood_status", idCancelado) == "1"; })) << Saida();
    const Json pedido = Controle("GET", "_sandbox/pedidos/" + idCancelado);
    ASSERT_EQ(pedido["acoes"].size(), 1u);
    // Compares the whole body, so an extra or missing field fails too. The reason is the
    // operator's own text from ven_027.
    EXPECT_EQ(pedido["acoes"][0]["corpo"],
              Json({{"cancellationCode", "501"}, {"reason", "Cliente desistiu"}}));
    // Once accepted, neither notice may go out again. A notice sent in each cycle would push the
    // counts past 2 and 1 here.
    EsperarCiclos(2);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idEntrega + "/dispatch").size(), 2u);
    EXPECT_EQ(Chamadas("/order/v1.0/orders/" + idCancelado + "/requestCancellation").size(), 1u);
}

TEST_F(CicloIfoodProcesso, SobreviveAErrosDoSandboxSemPerderNemDobrarPedido) {
    Iniciar();
    // One clean cycle first, so the faults hit a program that is already running and not its
    // start-up.
    EsperarCiclos(1);
    const Json criado = CriarPedido();
    const std::string id = criado["id"];
    // Six faults in all: two failed pollings, a closed connection and a 404 on the order, and two
    // refused acknowledgements. An entry without "vezes" applies once. The refused
    // acknowledgements let the event return for an order that already has its sale, which is where
    // a double import would show.
    Falhar(Json::array({
        {{"caminho", "/order/v1.0/events:polling"}, {"tipo", "erro"}, {"status", 503}, {"vezes", 2}},
        {{"caminho", "/order/v1.0/orders/" + id}, {"metodo", "GET"}, {"tipo", "fechar"}},
        {{"caminho", "/order/v1.0/orders/" + id}, {"metodo", "GET"}, {"tipo", "erro"}, {"status", 404}},
        {{"caminho", "/order/v1.0/events/acknowledgment"}, {"tipo", "erro"}, {"status", 500}, {"vezes", 2}},
    }));
    EsperarImportado(criado);
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(id), 1);
    // A fault still listed would mean the program never ran into it, and the case would have
    // passed without testing it.
    EXPECT_TRUE(Controle("GET", "_sandbox/falhas").empty());
    EXPECT_NE(Saida().find("Pedido " + id + " não pôde ser obtido do IFOOD"), std::string::npos) << Saida();
}

TEST_F(CicloIfoodProcesso, SobreviveAoSandboxSemResponderEIndoEmbora) {
    Iniciar();
    EsperarCiclos(1);
    const Json primeiro = CriarPedido();
    // An answer that never comes: the program gives up after its 30-second read time-out.
    Falhar({{"caminho", "/order/v1.0/orders/" + primeiro["id"].get<std::string>()},
            {"metodo", "GET"},
            {"tipo", "tempo"}});
    // The longer limit has to hold the 30-second read time-out plus the later cycle that fetches
    // the order again.
    EsperarImportado(primeiro, 90s);

    // No order can be fetched until the sandbox has gone away and come back on the same port.
    Falhar({{"caminho", "/order/v1.0/orders/*"}, {"metodo", "GET"}, {"tipo", "fechar"}, {"vezes", 1000}});
    const Json segundo = CriarPedido();
    // The port is read before the sandbox stops and reused afterwards, because the running program
    // keeps calling the address it was started with.
    const int porta = FSandbox->Porta();
    FSandbox->Parar();
    // Several cycles must pass with nothing listening on the port; the program has to keep cycling
    // for the second order to get in later.
    EsperarCiclos(3);
    IniciarSandbox(porta);
    EsperarImportado(segundo);
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(primeiro["id"]), 1);
    EXPECT_EQ(Vendas(segundo["id"]), 1);
}

// iFood down for a few cycles is said once when it starts and once when it is back, the status line
// saying so meanwhile; a check that failed is never reported as concluded or as a quiet day.
TEST_F(CicloIfoodProcesso, IfoodForaDoArEDitoUmaVezEAVoltaTambem) {
    Iniciar();
    EsperarCiclos(1);
    const int porta = FSandbox->Porta();
    FSandbox->Parar();
    ASSERT_TRUE(Esperar([&] { return Saida().find("iFood inacessível: ") != std::string::npos; })) << Saida();
    EsperarCiclos(2);
    const std::string fora = Saida().substr(Saida().find("iFood inacessível: "));
    EXPECT_EQ(teste::Ocorrencias(fora, "CONCLUSÃO DA BUSCA DO STATUS DA LOJA"), 0) << fora;
    EXPECT_EQ(teste::Ocorrencias(fora, "sem pedidos novos"), 0) << fora;
    EXPECT_NE(fora.find("[Status Ifood] iFood inacessível: conexão recusada"), std::string::npos) << fora;
    IniciarSandbox(porta);
    ASSERT_TRUE(Esperar([&] { return Saida().find("iFood de volta") != std::string::npos; })) << Saida();
    EsperarCiclos(2);
    const std::string tudo = Saida();
    EXPECT_EQ(teste::Ocorrencias(tudo, " : iFood inacessível: "), 1) << tudo;
    EXPECT_EQ(teste::Ocorrencias(tudo, " : iFood de volta"), 1) << tudo;
    // The store status is back on the status line.
    const std::string depois = tudo.substr(tudo.find("iFood de volta"));
    EXPECT_NE(depois.find("[Status Ifood] Loja aberta"), std::string::npos) << depois;
    EXPECT_NE(FTrabalho.LerLog("IFOOD").find("A comunicação com o iFood falhou: "), std::string::npos);
}

TEST_F(CicloIfoodProcesso, SobreviveAoBancoFicarForaSemPerderNemDobrarPedido) {
    Iniciar();
    EsperarCiclos(1);
    // Every connection of the program is cut and no new one is let in: a restart, as the program sees it.
    FBanco.PermitirConexoes(false);
    // Runs after new connections are barred; the other way round the program could reconnect
    // between the two steps. pg_backend_pid() spares the session that runs this very statement,
    // which the test still needs.
    FBanco.Executar(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> "
        "pg_backend_pid()",
        {FBanco.nome()});
    const Json criado = CriarPedido();
    const std::string evento = criado["evento"];
    // Three fetches of the order show that the cycle goes on, and retries, while the database is
    // out of reach.
    ASSERT_TRUE(Esperar([&] {
        return Chamadas("/order/v1.0/orders/" + criado["id"].get<std::string>()).size() >= 3;
    })) << Saida();
    // The event must stay unacknowledged as long as there is no sale, since an acknowledged event
    // would not be delivered again and the order would be lost.
    EXPECT_TRUE(Pendente(evento));
    EXPECT_EQ(Reconhecimentos(evento), 0);
    EXPECT_NE(FTrabalho.LerLog().find("Erro de banco de dados: "), std::string::npos) << FTrabalho.LerLog();

    FBanco.PermitirConexoes(true);
    EsperarImportado(criado);
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(criado["id"]), 1);
}

// Free texts longer than their columns used to keep the order out of the point of sale for ever; an
// identifier that does not fit still fails, and the operator sees it.
TEST_F(CicloIfoodProcesso, TextosLongosEntramCortadosEDocumentoLongoFicaVisivel) {
    Iniciar();
    const Json longo = CriarPedidoAlterado({{"tipo", "entrega_loja"}}, [](Json& d) {
        d["delivery"]["deliveryAddress"]["reference"] = std::string(105, 'R');
        d["merchant"]["name"] = std::string(51, 'L');
        d["items"][0]["observations"] = std::string(600, 'o');
    });
    EsperarImportado(longo);
    const std::string id = longo["id"];
    EXPECT_EQ(Coluna("nome_loja", id), std::string(50, 'L'));
    EXPECT_EQ(Valor("SELECT c.cli_007 FROM clientes c JOIN venda v ON v.cli_001 = c.cli_001 "
                    "WHERE v.pedido_ifood = $1",
                    id),
              std::string(100, 'R'));
    EXPECT_EQ(Valor("SELECT max(length(i.ite_006)) FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 "
                    "WHERE v.pedido_ifood = $1",
                    id),
              "500");
    EXPECT_NE(FTrabalho.LerLog("IFOOD\\").find("Texto cortado para caber em venda.nome_loja"),
              std::string::npos);

    const Json documento = CriarPedidoAlterado(
        {{"tipo", "retirada"}}, [](Json& d) { d["customer"]["documentNumber"] = std::string(24, '1'); });
    const std::string displayId = documento["displayId"];
    const std::string aviso = "[Pedidos Ifood] 1 pedido do iFood aguardando integração: Pedido " + displayId +
                              ": venda NÃO gerada: ";
    ASSERT_TRUE(Esperar([&] { return Saida().find(aviso) != std::string::npos; })) << Saida();
    EXPECT_NE(Saida().find("o documento do cliente (24 caracteres) não cabe em clientes.cli_004 (20)",
                           Saida().find(aviso)),
              std::string::npos)
        << Saida();
    EXPECT_EQ(teste::Ocorrencias(Saida(), "[Pedidos Ifood] "), 1) << "one line when the count changes";
    EXPECT_GE(teste::Ocorrencias(Saida(), "Pedido " + displayId + " não integrado, nova tentativa"), 3);
    EXPECT_EQ(Vendas(documento["id"]), 0);
    EXPECT_TRUE(Pendente(documento["evento"]));

    // iFood cancels it: it is no longer waited for.
    CriarEvento(documento["id"], "CANCELLED");
    ASSERT_TRUE(Esperar([&] {
        return Saida().find("[Pedidos Ifood] Nenhum pedido do iFood aguardando integração") !=
               std::string::npos;
    })) << Saida();
}

// A product that cannot be created (a code longer than the product code column takes) keeps the whole
// order out of the point of sale instead of selling product 0: it stays pending on iFood, with the
// product named in the panel.
TEST_F(CicloIfoodProcesso, ProdutoQueNaoSePodeCadastrarDeixaOPedidoPendenteNoIfood) {
    Iniciar();
    const std::string codigo(300, 'c');
    const Json criado = CriarPedidoAlterado({{"tipo", "retirada"}}, [&](Json& d) {
        d["items"][0]["externalCode"] = codigo;
        d["items"][0]["id"] = codigo;
    });
    const std::string displayId = criado["displayId"];
    const std::string aviso = "[Pedidos Ifood] 1 pedido do iFood aguardando integração: Pedido " + displayId +
                              ": venda NÃO gerada: produto " + codigo + " não pôde ser cadastrado: ";
    ASSERT_TRUE(Esperar([&] { return Saida().find(aviso) != std::string::npos; })) << Saida();
    EsperarCiclos(1);
    EXPECT_EQ(Vendas(criado["id"]), 0);
    EXPECT_EQ(FBanco.ConsultarValor("SELECT count(*) FROM vendaitem WHERE mat_001 = 0"), "0");
    EXPECT_TRUE(Pendente(criado["evento"]));
    EXPECT_TRUE(Chamadas("/order/v1.0/orders/" + criado["id"].get<std::string>() + "/confirm").empty());
}

// An order text that cannot be read is no silent log line: the panel says why, and it is counted.
TEST_F(CicloIfoodProcesso, PedidoIlegivelApareceNoPainelEConta) {
    Iniciar();
    const Json criado = CriarPedido({{"evento", nullptr}});
    const std::string id = criado["id"];
    Json documento = Controle("GET", "_sandbox/pedidos/" + id)["documento"];
    documento["total"]["orderAmount"] = "NaN";
    documento["createdAt"] = 1e300;
    Controle("POST", "_sandbox/pedidos/" + id, {{"texto", documento.dump()}});
    CriarEvento(id, "PLACED");
    ASSERT_TRUE(Esperar([&] {
        return Saida().find("[Pedidos Ifood] 1 pedido do iFood aguardando integração: Pedido " + id +
                            ": o texto do pedido não pôde ser lido: ") != std::string::npos;
    })) << Saida();
    EXPECT_NE(Saida().find(" : Pedido " + id + " ilegível, nova tentativa no próximo ciclo: "),
              std::string::npos);
    EXPECT_EQ(Vendas(id), 0);
}

// A line or option of zero or minus three dishes makes no sale: the order stays pending on iFood, with
// the reason in the panel, while a sound order beside it comes in.
TEST_F(CicloIfoodProcesso, QuantidadeQueNaoEPositivaNaoViraVendaEFicaPendente) {
    Iniciar();
    struct TCaso {
        const char* onde;
        std::function<void(Json&)> mudar;
    };
    const TCaso casos[] = {
        {"item zero", [](Json& d) { d["items"][0]["quantity"] = 0; }},
        {"item negativo", [](Json& d) { d["items"][0]["quantity"] = -3; }},
        {"opção negativa", [](Json& d) { d["items"][0]["options"][0]["quantity"] = -3; }},
    };
    std::vector<Json> recusados;
    for (const TCaso& c : casos) recusados.push_back(CriarPedidoAlterado({{"tipo", "pizza"}}, c.mudar));
    const Json bom = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(bom);
    for (const Json& criado : recusados) {
        const std::string displayId = criado["displayId"];
        ASSERT_TRUE(Esperar([&] {
            return Saida().find("Pedido " + displayId +
                                " não integrado, nova tentativa no próximo ciclo: ") != std::string::npos;
        })) << Saida();
    }
    EsperarCiclos(2);
    for (size_t i = 0; i < recusados.size(); ++i) {
        SCOPED_TRACE(casos[i].onde);
        EXPECT_EQ(Vendas(recusados[i]["id"]), 0);
        EXPECT_TRUE(Pendente(recusados[i]["evento"]));
        EXPECT_EQ(Reconhecimentos(recusados[i]["evento"]), 0);
    }
    EXPECT_NE(Saida().find("não é um número positivo: 0"), std::string::npos) << Saida();
    EXPECT_NE(Saida().find("não é um número positivo: -3"), std::string::npos) << Saida();
    EXPECT_EQ(Vendas(bom["id"]), 1);
}

// Two installations (two program folders, as two users or two computers) on one store's database: the
// first imports every waiting order once, the second says who does and takes over when the first stops.
TEST_F(CicloIfoodProcesso, DuasInstalacoesNaMesmaLojaNaoDobramPedidos) {
    std::vector<std::string> eventos;
    for (int i = 0; i < 40; ++i) eventos.push_back(CriarPedido()["evento"]);
    Iniciar();
    EsperarCiclos(1);
    const std::filesystem::path segunda = Trabalho() / "segunda";
    std::filesystem::create_directories(segunda / "programa");
    for (const char* arquivo : {"config.ini", "pedivia.ini"})
        std::filesystem::copy_file(Programa() / arquivo, segunda / "programa" / arquivo);
    teste::TProgramaTeste outra(segunda / "programa", segunda);
    ASSERT_TRUE(outra.Iniciar({"--intervalo-ifood=1000", "--atraso-tarefas=200"})) << outra.Saida();

    const std::string aviso = "outra instalação do Pedivia já integra os pedidos desta loja: Pedivia em ";
    ASSERT_TRUE(Esperar([&] { return outra.Saida().find(aviso) != std::string::npos; })) << outra.Saida();
    ASSERT_TRUE(Esperar(
        [&] {
            for (const std::string& e : eventos)
                if (!Reconhecido(e)) return false;
            return true;
        },
        120s))
        << Saida();
    EsperarCiclos(2);
    EXPECT_EQ(Valor("SELECT count(*) FROM venda WHERE canal = $1", "1"), "40");
    EXPECT_EQ(Valor("SELECT count(DISTINCT pedido_ifood) FROM venda WHERE canal = $1", "1"), "40");
    EXPECT_EQ(teste::Ocorrencias(outra.Saida(), aviso), 1) << outra.Saida();
    EXPECT_EQ(teste::Ocorrencias(outra.Saida(), "Pedido encontrado referencia"), 0) << outra.Saida();
    EXPECT_NE(
        teste::LerArquivo(segunda / "LOGS" / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"))
            .find(aviso),
        std::string::npos);

    Encerrar();
    const Json depois = CriarPedido();
    ASSERT_TRUE(Esperar([&] { return Vendas(depois["id"]) == 1 && Reconhecido(depois["evento"]); }))
        << outra.Saida();
    EXPECT_NE(outra.Saida().find("Pedivia passou a integrar os pedidos desta loja"), std::string::npos);
    EXPECT_EQ(Valor("SELECT count(*) FROM venda WHERE canal = $1", "1"), "41");
    EXPECT_TRUE(outra.Encerrar()) << outra.Erros();
}

// A plain-HTTP iFood address off the loopback would carry the store's token in clear: it is refused at
// start, in the panel and the log, and nothing is sent to it.
TEST_F(CicloIfoodProcesso, EnderecoSemHttpsERecusadoNaPartida) {
    std::string ini = teste::LerArquivo(Programa() / "pedivia.ini");
    const std::string api = "api=" + FSandbox->Endereco();
    ini.replace(ini.find(api), api.size(), "api=http://pedivia-ifood.invalid/");
    std::ofstream(Programa() / "pedivia.ini") << ini << "\n[partner]\napi=http://192.0.2.7/api/partner/v1/\n";
    Iniciar();
    const std::string ifood = "endereço sem https recusado: [ifood] api = http://pedivia-ifood.invalid/";
    const std::string parceiro =
        "endereço sem https recusado: [partner] api = http://192.0.2.7/api/partner/v1/";
    ASSERT_TRUE(Esperar([&] {
        return Saida().find("[Ifood] ") != std::string::npos && Saida().find(ifood) != std::string::npos;
    })) << Saida();
    EXPECT_NE(Saida().find(parceiro), std::string::npos) << Saida();
    EXPECT_NE(FTrabalho.LerLog().find(ifood), std::string::npos);
    EsperarCiclos(2);
    EXPECT_TRUE(Chamadas("/order/").empty());
    EXPECT_NE(FTrabalho.LerLog("IFOOD\\").find("endereço sem https recusado: http://pedivia-ifood.invalid/"),
              std::string::npos);
}

// An order answer that is empty, null or cut off on its way is said in the panel like an unreadable one,
// and the order comes in once iFood answers it whole.
TEST_F(CicloIfoodProcesso, RespostaVaziaNulaOuCortadaApareceNoPainel) {
    Iniciar();
    EsperarCiclos(1);
    const Json vazia = CriarPedido({{"evento", nullptr}});
    const Json nula = CriarPedido({{"evento", nullptr}});
    const Json cortada = CriarPedido({{"evento", nullptr}});
    Controle("POST", "_sandbox/pedidos/" + vazia["id"].get<std::string>(), {{"texto", ""}});
    Controle("POST", "_sandbox/pedidos/" + nula["id"].get<std::string>(), {{"texto", "null"}});
    Falhar({{"caminho", "/order/v1.0/orders/" + cortada["id"].get<std::string>()},
            {"metodo", "GET"},
            {"tipo", "cortar"},
            {"bytes", 40},
            {"vezes", 1000}});
    const struct {
        const Json& pedido;
        const char* motivo;
    } casos[] = {{vazia, "o IFOOD respondeu sem conteúdo (status 200)"},
                 {nula, "o IFOOD respondeu null (status 200)"},
                 {cortada, "a resposta do IFOOD não chegou inteira"}};
    std::vector<Json> criados;
    for (const auto& c : casos) criados.push_back(CriarEvento(c.pedido["id"], "PLACED"));
    for (const auto& c : casos) {
        const std::string linha = " : Pedido " + c.pedido["id"].get<std::string>() +
                                  " ilegível, nova tentativa no próximo ciclo: " + c.motivo;
        EXPECT_TRUE(Esperar([&] {
            return Saida().find("[Ifood] ") != std::string::npos && Saida().find(linha) != std::string::npos;
        })) << linha
            << "\n"
            << Saida();
        EXPECT_EQ(Vendas(c.pedido["id"]), 0);
    }

    Controle("DELETE", "_sandbox/falhas");
    for (const auto& c : casos)
        Controle("POST", "_sandbox/pedidos/" + c.pedido["id"].get<std::string>(), {{"texto", nullptr}});
    for (size_t i = 0; i < criados.size(); ++i) {
        Json criado = casos[i].pedido;
        criado["evento"] = criados[i]["id"];
        EsperarImportado(criado);
    }
}

// A log folder and an order folder that cannot be written are said once in the panel and the status
// line, and once more when they work again; orders go on coming in meanwhile.
TEST_F(CicloIfoodProcesso, PastaQueNaoSeGravaEDitaUmaVezEOsPedidosSeguem) {
    // Today's log of the area is a folder and the order files' area a file: neither takes a write.
    const std::filesystem::path logIfood = Trabalho() / "LOGS" / "IFOOD";
    const std::filesystem::path hoje =
        logIfood / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt");
    const std::filesystem::path pedidos = Trabalho() / "Pedidos" / "IFOOD";
    std::filesystem::create_directories(hoje);
    std::filesystem::create_directories(pedidos.parent_path());
    std::ofstream(pedidos) << "não é uma pasta";
    Iniciar();
    const std::string logs = "Não foi possível gravar em " + logIfood.string() + ": ";
    const std::string arquivos = "Não foi possível gravar em " + pedidos.string() + ": ";
    std::vector<Json> criados;
    for (int i = 0; i < 3; ++i) {
        criados.push_back(CriarPedido());
        EsperarImportado(criados.back());
    }
    EsperarCiclos(2);
    EXPECT_EQ(teste::Ocorrencias(Saida(), "[Gravação] " + logs), 1) << Saida();
    EXPECT_EQ(teste::Ocorrencias(Saida(), "[Gravação] " + arquivos), 1) << Saida();
    EXPECT_EQ(teste::Ocorrencias(Saida(), " : " + logs), 1) << Saida();
    EXPECT_EQ(teste::Ocorrencias(Saida(), " : " + arquivos), 1) << Saida();

    std::filesystem::remove_all(hoje);
    std::filesystem::remove(pedidos);
    const Json depois = CriarPedido();
    EsperarImportado(depois);
    for (const std::filesystem::path& pasta : {logIfood, pedidos})
        EXPECT_TRUE(Esperar([&] {
            return teste::Ocorrencias(Saida(),
                                      "[Gravação] Voltou a ser possível gravar em " + pasta.string()) == 1;
        })) << Saida();
    EXPECT_TRUE(std::filesystem::is_regular_file(hoje));
}

// Texts taken from an order cannot break or forge the console's and the log's lines.
TEST_F(CicloIfoodProcesso, TextoDoPedidoNaoForjaLinhas) {
    Iniciar();
    const std::string falso = "Pizza\n[Ifood] 01/01/2024 00:00:00 : venda gravado ID: 999\u001b[2J";
    const Json criado =
        CriarPedidoAlterado({{"tipo", "retirada"}}, [&](Json& d) { d["items"][0]["name"] = falso; });
    EsperarImportado(criado);
    // Panel lines reach standard output on their own, a moment after the sale.
    ASSERT_TRUE(Esperar([&] {
        return Saida().find(
                   "venda item gravado : Pizza [Ifood] 01/01/2024 00:00:00 : venda gravado ID: 999 [2J") !=
               std::string::npos;
    })) << Saida();
    EXPECT_EQ(Saida().find('\x1b'), std::string::npos);
    EXPECT_EQ(Saida().find("\n[Ifood] 01/01/2024"), std::string::npos) << Saida();
    const std::string log = FTrabalho.LerLog("IFOOD\\");
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find("\n[Ifood]"), std::string::npos);
}

TEST_F(CicloIfoodProcesso, EventoIlegivelNaoImpedeOsOutros) {
    Iniciar();
    const std::string outro = CriarPedido({{"evento", nullptr}})["id"];
    const std::string ilegivel = CriarEvento(outro, "CONCLUDED", "CON", {{"TIMEOUT_EVENT", "talvez"}})["id"];
    const Json criado = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(criado);
    // "true" as text reads as true: that event is handled as any other.
    const std::string legivel =
        CriarEvento(criado["id"], "CONCLUDED", "CON", {{"TIMEOUT_EVENT", "true"}})["id"];
    ASSERT_TRUE(Esperar([&] { return Reconhecido(legivel); })) << Saida();
    // The unreadable one is acknowledged once, after three polls, never as if it had been handled.
    EXPECT_LE(Reconhecimentos(ilegivel), 1);
    // The line names the code that wrote it.
    EXPECT_NE(FTrabalho.LerLog("IFOOD\\").find(
                  " - TCicloIfood.TratarIlegivel: evento ilegível: 'talvez' is not a valid boolean"),
              std::string::npos);
}

TEST_F(CicloIfoodProcesso, TokenRevogadoERenovadoLogoEOProximoPedidoEntra) {
    Iniciar();
    const Json primeiro = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(primeiro);
    // Clears the recorded calls after the first import, so the token request made at start-up is
    // not counted below.
    Controle("DELETE", "_sandbox/requisicoes");
    // Revokes the access token alone. The refresh token stays valid, so the program can recover
    // without a new link.
    Controle("POST", "_sandbox/tokens/revogar", {{"somenteAcesso", true}});
    const Json segundo = CriarPedido({{"tipo", "retirada"}});
    EsperarImportado(segundo);
    int recusas = 0;
    // Each comparison adds 0 or 1. At least one 401 proves that the program learned of the
    // revocation from a refusal and not from a renewal that was due anyway.
    for (const Json& chamada : Chamadas("/order/")) recusas += chamada["status"] == 401;
    for (const Json& chamada : Chamadas("/merchant/")) recusas += chamada["status"] == 401;
    EXPECT_GE(recusas, 1);
    const Json tokens = Chamadas("/authentication/v1.0/oauth/token");
    // One renewal has to be enough: asking again after each refused call would show up as further
    // token requests.
    ASSERT_EQ(tokens.size(), 1u) << tokens.dump();
    EXPECT_NE(tokens[0]["corpo"].get<std::string>().find("grantType=refresh_token"), std::string::npos)
        << tokens.dump();
    EXPECT_EQ(tokens[0]["status"], 200);
}

// A restaurant PC booting: the point of sale's database takes connections only after Pedivia started.
TEST_F(CicloIfoodProcesso, BancoQueSobeDepoisDoProgramaRecebeOsPedidos) {
    FBanco.PermitirConexoes(false);
    Iniciar();
    const Json criado = CriarPedido();
    teste::Aguardar(20s);
    EXPECT_EQ(Vendas(criado["id"]), 0);
    EXPECT_EQ(teste::Ocorrencias(Saida(), "[Banco de dados] Aguardando o banco de dados: "), 1) << Saida();
    EXPECT_EQ(teste::Ocorrencias(Erros(), "Erro: banco de dados: "), 1) << Erros();
    EXPECT_TRUE(Chamadas("/order/").empty()) << "nothing runs before the start-up went through";

    FBanco.PermitirConexoes(true);
    EsperarImportado(criado);
    EXPECT_TRUE(Esperar([&] {
        return Saida().find("[Banco de dados] Banco de dados disponível: inicialização concluída") !=
               std::string::npos;
    })) << Saida();
    EXPECT_EQ(teste::Ocorrencias(FTrabalho.LerLog(), "Inicializando a aplicação - Pedivia: "), 1);
}

// iFood's courier takes the delivery fee once: two methods paid the order amount, less that fee once.
TEST_F(CicloIfoodProcesso, DoisPagamentosDeEntregaDoIfoodSomamOTotalDaVenda) {
    Iniciar();
    // The order pays by two methods, and the change hands the delivery to iFood's courier, so the
    // fee does not belong to the store's total.
    const Json criado = CriarPedido({{"tipo", "dois_pagamentos"},
                                     {"pagamento", "CREDIT"},
                                     {"alterar", {{"delivery", {{"deliveredBy", "IFOOD"}}}}}});
    EsperarImportado(criado);
    const std::string id = criado["id"];
    EXPECT_EQ(Valor("SELECT count(*) FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda "
                    "WHERE v.pedido_ifood = $1",
                    id),
              "2");
    // With an order of 60 and a fee of 10 the payments must add up to 50; taking the fee from both
    // would leave 40. The join repeats the same sale total in each row, and min() merely picks it
    // so the query needs no GROUP BY.
    EXPECT_EQ(Valor("SELECT sum(p.valor) = min(v.ven_009) FROM venda_pag_antecipado p "
                    "JOIN venda v ON v.ven_001 = p.id_venda WHERE v.pedido_ifood = $1",
                    id),
              "t");
}

TEST_F(CicloIfoodProcesso, VinculacaoSemRespostaNaoMudaNada) {
    QProcess vinculo;
    IniciarVinculacao(vinculo);
    ASSERT_TRUE(vinculo.waitForStarted(5000));
    // Closing standard input makes the first question meet end of file, as when nobody is at the
    // terminal. The run must then end by itself.
    vinculo.closeWriteChannel();
    ASSERT_TRUE(vinculo.waitForFinished(30000));
    EXPECT_EQ(vinculo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vinculo.exitCode(), 1);
    EXPECT_NE(vinculo.readAllStandardError().toStdString().find("nada foi alterado"), std::string::npos);
    // The seeded link must be intact: one row with its three columns, where nullopt stands for
    // NULL.
    EXPECT_EQ(FBanco.Consultar("SELECT ifood_authorizationcode, ifood_authorizationcodeverifier, "
                               "ifood_usercode FROM empresas"),
              (teste::TLinhas{{"SANDBOX-AUTORIZACAO", "sandbox-verificador", std::nullopt}}));
}

TEST_F(CicloIfoodProcesso, VinculacaoNoTerminalGuardaOVinculoQueOCicloUsa) {
    // Removes the seeded link, so the token obtained at the end can come only from the one made
    // here.
    FBanco.Executar(
        "UPDATE empresas SET ifood_authorizationcode = NULL, ifood_authorizationcodeverifier = NULL");
    QProcess vinculo;
    IniciarVinculacao(vinculo);
    ASSERT_TRUE(vinculo.waitForStarted(5000));
    std::string saida;
    // Each read takes what has arrived and empties the buffer, so the pieces are joined in saida.
    // A prompt split over two reads is still found, and earlier text stays available for the later
    // checks.
    auto esperar = [&](const std::string& texto) {
        return Esperar([&] {
            saida += vinculo.readAllStandardOutput().toStdString();
            return saida.find(texto) != std::string::npos;
        });
    };
    ASSERT_TRUE(esperar("[s/n]")) << saida;
    // Each answer is written only after its question was seen, which keeps the dialogue in step.
    vinculo.write("n\n");
    ASSERT_TRUE(esperar("Informe o AuthorizationCode")) << saida;
    // The authorization code would normally be read by a person on iFood's site; the test takes it
    // from the sandbox's own list. Exactly one link must have been requested by now.
    const Json vinculos = Controle("GET", "_sandbox/vinculos");
    ASSERT_EQ(vinculos.size(), 1u);
    const std::string codigo = vinculos[0]["authorizationCode"];
    EXPECT_NE(saida.find("[Ifood] "), std::string::npos);
    EXPECT_NE(saida.find(" : UserCode: " + vinculos[0]["userCode"].get<std::string>()), std::string::npos)
        << saida;
    vinculo.write(QByteArray::fromStdString(codigo + "\n"));
    ASSERT_TRUE(esperar("Reinicie a aplicação por favor")) << saida;
    ASSERT_TRUE(Esperar([&] { return vinculo.state() == QProcess::NotRunning; }, 10s));
    EXPECT_EQ(vinculo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vinculo.exitCode(), 0);
    EXPECT_EQ(FBanco.ConsultarValor("SELECT ifood_authorizationcode FROM empresas"), codigo);

    // The program started afterwards obtains its token with the new link.
    Iniciar();
    const Json criado = CriarPedido();
    // An import needs a working token, so this proves that the stored code and its verifier belong
    // together.
    EsperarImportado(criado);
}

// A re-link answered with nothing, or with a code iFood refuses, leaves the working link in place.
TEST_F(CicloIfoodProcesso, RevinculacaoSemCodigoValidoMantemOVinculo) {
    const auto vinculoAntes = FBanco.Consultar(
        "SELECT ifood_authorizationcode, ifood_authorizationcodeverifier, ifood_usercode FROM empresas");
    for (const std::string resposta : {"", "codigo-que-o-ifood-recusa"}) {
        QProcess vinculo;
        IniciarVinculacao(vinculo);
        ASSERT_TRUE(vinculo.waitForStarted(5000));
        vinculo.write(QByteArray::fromStdString("n\n" + resposta + "\n"));
        ASSERT_TRUE(vinculo.waitForFinished(30000));
        const std::string saida = vinculo.readAllStandardOutput().toStdString();
        const std::string erro = vinculo.readAllStandardError().toStdString();
        EXPECT_EQ(vinculo.exitCode(), 1) << resposta << "\n" << saida << erro;
        EXPECT_NE(erro.find("nada foi alterado"), std::string::npos) << resposta << "\n" << erro;
        EXPECT_EQ(saida.find("Reinicie"), std::string::npos) << saida;
        EXPECT_EQ(FBanco.Consultar("SELECT ifood_authorizationcode, ifood_authorizationcodeverifier, "
                                   "ifood_usercode FROM empresas"),
                  vinculoAntes);
    }

    Iniciar();
    const Json criado = CriarPedido();
    EsperarImportado(criado);
}

// The running program with both backups configured against the sandbox (its Dropbox and its FTP
// server), the FTP schedule at this minute and the next, and a table whose lock the test holds, so
// that pg_dump waits for as long as the test wants.
class BackupProcesso : public CicloIfoodProcesso {
protected:
    void SetUp() override {
        CicloIfoodProcesso::SetUp();
        // Replaces the sandbox started by the parent with one that has an FTP server. The
        // configuration is written afterwards, because it must carry the new sandbox's addresses.
        IniciarSandbox(0, {"--ftp-pasta", Ftp().string(), "--ftp-senha", "ftp-secreta"});
        EscreverConfiguracao();
        // Opened for appending, so the backup sections are added to the file just written and do
        // not replace it.
        std::ofstream(Programa() / "pedivia.ini", std::ios::app)
            << "\n[backup]\nftp_database=" << FBanco.nome()
            << "\n\n[ftp]\nserver=127.0.0.1\nport=" << std::stoi(FSandbox->Valor("FTP_PORTA"))
            << "\nuser=pedivia\npassword=ftp-secreta\n\n[dropbox]\napp_key=sandboxdropbox1"
            << "\napp_secret=sandboxsegredo1\nrefresh_token=sandbox-dropbox-refresh-token\napi="
            << FSandbox->Endereco() << "\ncontent=" << FSandbox->Endereco() << "\n";
        // The clock is read once for both times. Started at 14:59, the schedule is 14:59 and
        // 15:00, so a minute that turns while the program starts still leaves one to meet.
        const auto agora = TDateTime::Agora();
        FBanco.Executar(
            "UPDATE empresas SET emp_003 = 'Pizzaria São João', horario_bkp = $1",
            {R"({"hora1":{"hora":")" + FormatarDataHora("hh:nn", agora) +
             R"(","ativo":1},"hora2":{"hora":")" + FormatarDataHora("hh:nn", agora.SomarMinutos(1)) +
             R"(","ativo":1},"hora3":{"hora":"","ativo":0}})"});
        FBanco.Executar("CREATE TABLE trava_backup (x integer)");
        const std::string conexao = "host=" + FBanco.host() + " port=" + std::to_string(FBanco.porta()) +
                                    " user=" + FBanco.usuario() + " dbname=" + FBanco.nome();
        // The lock needs a connection of its own, since it lasts as long as the transaction that
        // took it.
        FTrava.reset(PQconnectdb(conexao.c_str()));
        // ACCESS EXCLUSIVE conflicts even with the light lock pg_dump takes on each table it
        // dumps. The transaction is left open on purpose, and pg_dump waits until it ends.
        PQclear(PQexec(FTrava.get(), "BEGIN; LOCK TABLE trava_backup IN ACCESS EXCLUSIVE MODE"));
    }

    std::filesystem::path Ftp() const { return Trabalho() / "ftp"; }
    // Ending the transaction releases the lock, and a waiting pg_dump goes on.
    void LiberarTrava() { PQclear(PQexec(FTrava.get(), "COMMIT")); }
    // How many pg_dump sessions are on the test's database, and how many of them wait for a lock.
    int PgDump(bool esperando) {
        // pg_dump sets its own name as application_name, so its sessions can be told from the
        // program's. The database name keeps out dumps running elsewhere on the same server.
        return std::stoi(Valor(std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                           "'pg_dump' AND datname = $1") +
                                   (esperando ? " AND wait_event_type = 'Lock'" : ""),
                               FBanco.nome()));
    }

    // PQfinish as deleter closes the connection when the fixture goes, which rolls back the
    // transaction, so the lock does not outlive a case that stops early.
    std::unique_ptr<PGconn, decltype(&PQfinish)> FTrava{nullptr, &PQfinish};
};

// A backup takes as long as it takes beside the iFood cycle: while pg_dump waits orders are imported;
// then the archive reaches the FTP server and, once a register is closed, Dropbox; no secret is in
// anything the program wrote.
TEST_F(BackupProcesso, BackupLentoNaoAtrasaOIfood) {
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return PgDump(true) > 0; }, 60s)) << Saida();
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    EsperarImportado(criado);
    EXPECT_GT(PgDump(true), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Ftp()));

    LiberarTrava();
    const auto pastaLoja = Ftp() / "Pizzaria_Sao_Joao";
    ASSERT_TRUE(Esperar(
        [&] { return std::filesystem::exists(pastaLoja) && !std::filesystem::is_empty(pastaLoja); }, 60s))
        << Saida() << FTrabalho.LerLog("BKP\\");
    EXPECT_TRUE(
        Esperar([&] { return FTrabalho.LerLog("BKP\\").find("BKP Finalizado") != std::string::npos; }, 30s));

    FBanco.Executar(
        "INSERT INTO caixa (emp_001, id_situacao, id_usuario, data_abertura, data_fechamento) "
        "VALUES (1, 5, 2, now() - interval '8 hours', now())");
    const auto dropbox = PastaSandbox() / "dropbox" / "Pizzaria_Sao_Joao";
    ASSERT_TRUE(
        Esperar([&] { return std::filesystem::exists(dropbox) && !std::filesystem::is_empty(dropbox); }, 60s))
        << Saida() << FTrabalho.LerLog("BKP_FTP\\") << FTrabalho.LerLog();
    // Flagged once the program has Dropbox's answer.
    EXPECT_TRUE(Esperar(
        [&] {
            return Valor(
                       "SELECT count(*) FROM caixa WHERE integrado AND data_fechamento IS NOT NULL AND "
                       "emp_001 = $1",
                       "1") == "1";
        },
        30s));
    Encerrar();

    std::string escrito = Saida();
    for (auto it = std::filesystem::recursive_directory_iterator(Trabalho() / "LOGS");
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) escrito += teste::LerArquivo(it->path());
    escrito += teste::LerArquivo(Trabalho() / "DropBox.ini");
    for (const char* segredo : {"ftp-secreta", "sandboxsegredo1", "sandbox-dropbox-refresh-token"})
        EXPECT_EQ(escrito.find(segredo), std::string::npos) << segredo;
    EXPECT_EQ(Controle("GET", "_sandbox/requisicoes?caminho=/oauth2/token")[0]["consulta"], "");
}

// Ending the program while pg_dump runs ends pg_dump with it, and the log says the backup did not
// complete.
TEST_F(BackupProcesso, EncerrarDuranteOBackupEncerraOPgDump) {
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return PgDump(true) > 0; }, 60s)) << Saida();
    // The lock is still held, so pg_dump cannot have finished by itself and must be ended by the
    // program.
    Encerrar();
    // Counts every pg_dump session, waiting or not; one that merely stopped waiting would still be
    // running.
    EXPECT_TRUE(Esperar([&] { return PgDump(false) == 0; }, 30s));
    // Released only after pg_dump is gone. Earlier, the dump could have completed and hidden a
    // failure to end it.
    LiberarTrava();
    const std::string log = FTrabalho.LerLog("BKP\\");
    EXPECT_NE(log.find(" - falha no BKP: o BKP foi interrompido pelo encerramento do programa"),
              std::string::npos)
        << log;
    // An interrupted backup may neither be logged as finished nor leave a partial archive on the
    // FTP server.
    EXPECT_EQ(log.find("BKP Finalizado"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_empty(Ftp()));
}

// The dashboard upload waits for the dashboard on its worker: iFood orders keep coming in meanwhile.
TEST_F(CicloIfoodProcesso, EnvioAoDashboardNaoAtrasaOIfood) {
    FBanco.Executar("UPDATE empresas SET integracao_ativo = true WHERE emp_001 = 1");
    // Gives the upload something to send: a sale with a fixed number, attached to the latest
    // register.
    FBanco.Executar(
        "INSERT INTO venda (ven_001, emp_001, ven_004, ven_009, sit_001, id_caixa_abertura) "
        "SELECT 900, 1, now(), 10, 1, max(id_caixa) FROM caixa");
    // The dashboard leaves the request unanswered for 15 seconds, which is the time window in
    // which the order has to get in.
    Falhar({{"caminho", "/dashboard/_capturaVendas.php"}, {"tipo", "tempo"}, {"segundos", 15}});
    Iniciar({"--intervalo-vendas=200"});
    ASSERT_TRUE(Esperar([&] { return Chamadas("/dashboard/_capturaVendas.php").size() == 1; })) << Saida();

    const Json criado = CriarPedido({{"tipo", "entrega_loja"}});
    const std::string id = criado["id"];
    // Imported while the upload still waits for its answer (its status is written after it).
    ASSERT_TRUE(Esperar([&] { return Vendas(id) == 1; }, 12s)) << Saida();
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 900"), std::nullopt);
    // Still one call: despite the short interval, no second upload was started while the first was
    // waiting.
    EXPECT_EQ(Chamadas("/dashboard/_capturaVendas.php").size(), 1u);
}

}  // namespace
}  // namespace pedivia
