// The sales upload to the dashboard (TVendas, TVendasThread, TEnvioDashboard) against the real
// pedivia-sandbox as the dashboard and the real PostgreSQL.
#include "dashboard/vendas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "ambiente_ecommerce.h"
#include "common/funcoes_ifood.h"
#include "common/ini.h"
#include "common/texto.h"
#include "dashboard/envio_dashboard.h"
#include "dashboard/vendas_thread.h"
#include "db/sql.h"
#include "espera_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Two users and a cash session of 10 May, and sale 41 of that day with every column the document
// reads (names with accents, a quote and a slash, every payment class, a cancellation), and sale 42
// of the next day with the columns that may be NULL left so.
constexpr const char* SementeVendas = R"SQL(
INSERT INTO usuarios (usu_001, emp_001, usu_002) VALUES (5, 1, 'CONCEIÇÃO'), (6, 1, 'JOSÉ "ZÉ" SOUZA'), (7, 1, 'ANA/BIA');
INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo) VALUES
  (3, 1, 'DEBITO', 4), (4, 1, 'PIX', 11), (5, 1, 'FIADO', 5), (6, 1, 'ONLINE', 12), (7, 1, 'VALE', 2);
INSERT INTO caixa (id_caixa, emp_001, id_situacao, id_usuario, data_abertura) VALUES (8, 1, 2, 1, '2026-05-10 08:00:00');
INSERT INTO venda (ven_001, emp_001, usu_001_1, ven_004, ven_007, ven_008, ven_009, desconto_total, ven_024, ven_025,
                   sit_001, canal, id_caixa_abertura, vlr_comissao_vendedor, id_vendedor, id_entregador)
  VALUES (41, 1, 5, '2026-05-10 14:05:09', 2.50, 6.00, 100.50, 2.50, 'M', 12, 1, 3, 8, 3.75, 6, 7);
INSERT INTO caixaitem (id_caixa, id_venda, id_formapgto, valor) VALUES
  (8, 41, 1, 30), (8, 41, 2, 20.50), (8, 41, 3, 10), (8, 41, 4, 15), (8, 41, 5, 5), (8, 41, 6, 12), (8, 41, 7, 8);
INSERT INTO cancelamentos (id_venda, id_usuario, justificativa) VALUES (41, 1, 'Troca de mesa: 12/13');
INSERT INTO venda (ven_001, emp_001, ven_004, ven_024, sit_001, id_caixa_abertura) VALUES (42, 1, '2026-05-11 09:00:00', 'X', 2, 8);
)SQL";

const std::string Documento41 =
    R"({"email":"loja.teste@exemplo.com.br","token":"TOKEN","idVendaLocal":41,"dataHora":"2026-05-10 14:05:09",)"
    R"("subtotal":97,"descontos":2.5,"acrescimos":6,"total":100.5,"valorCredito":20.5,"valorDebito":10,)"
    R"("valorDinheiro":30,"valorFiado":5,"valorTransferencia":15,"valorOnline":12,"valorOutros":8,)"
    R"("valorComissao":3.75,"canal":3,"operador":"CONCEI\u00C7\u00C3O","tipoVenda":"MESA","idcaixa":8,)"
    R"("entregador":"ANA\/BIA","vendedor":"JOS\u00C9 \"Z\u00C9\" SOUZA","garcom":"CONCEI\u00C7\u00C3O",)"
    R"("status":"1","dataCaixa":"2026-05-10","nMesa":"12","justificativa":"Troca de mesa: 12\/13",)"
    R"("operador":"CONCEI\u00C7\u00C3O"})";
const std::string Documento42 =
    R"({"email":"loja.teste@exemplo.com.br","token":"TOKEN","idVendaLocal":42,"dataHora":"2026-05-11 09:00:00",)"
    R"("subtotal":0,"descontos":0,"acrescimos":0,"total":0,"valorCredito":0,"valorDebito":0,"valorDinheiro":0,)"
    R"("valorFiado":0,"valorTransferencia":0,"valorOnline":0,"valorOutros":0,"valorComissao":0,"canal":0,)"
    R"("operador":"","tipoVenda":"","idcaixa":8,"entregador":"","vendedor":"","garcom":"","status":"2",)"
    R"("dataCaixa":"2026-05-10","nMesa":"","justificativa":"","operador":""})";

std::string ComToken(std::string documento, const std::string& token) {
    return std::regex_replace(documento, std::regex("\"token\":\"TOKEN\""), "\"token\":\"" + token + "\"");
}

class VendasTest : public teste::AmbienteEcommerce {
protected:
    // A run of the days given (both "YYYY-MM-DD"), in the mode given.
    void Enviar(const std::string& de, const std::string& ate, bool manual = false) {
        TVendas vendas(dm, &painel);
        vendas.dataIni = de;
        vendas.dataFim = ate;
        vendas.Manual = manual;
        vendas.Executar();
    }
    std::string Status(int venda) {
        return Valor("SELECT status_integracao FROM venda WHERE ven_001 = $1", {std::to_string(venda)});
    }
    std::multiset<int64_t> Enviadas() {
        std::multiset<int64_t> ids;
        for (const Json& r : Recebidos("vendas")) ids.insert(r["json"]["idVendaLocal"].get<int64_t>());
        return ids;
    }
    std::string LogVendas() const { return pasta.LerLog("VENDAS\\"); }
    // The log's text without the time stamps that start its lines.
    std::string LogSemHorario() const {
        return std::regex_replace(LogVendas(), std::regex("(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} - "),
                                  "$1");
    }
};

TEST_F(VendasTest, DocumentoDaVendaByteAByte) {
    banco.Executar(SementeVendas);
    {
        TVendas vendas(dm, &painel);
        vendas.dataIni = vendas.dataFim = "2026-05-10";
        EXPECT_EQ(vendas.GetVendas(), ComToken(Documento41, teste::TokenLoja));
        vendas.dataIni = vendas.dataFim = "2026-05-11";
        EXPECT_EQ(vendas.GetVendas(), ComToken(Documento42, teste::TokenLoja));
    }
    // What the dashboard got is that text (the sandbox masks the token it keeps).
    const Json recebidos = Recebidos("vendas");
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0]["corpo"], ComToken(Documento41, "****3675") + "\r\n");
    EXPECT_EQ(recebidos[0]["serialHD"], TFuncoesIFood::NumeroSerieHD("C"));
    EXPECT_EQ(recebidos[1]["corpo"], ComToken(Documento42, "****3675") + "\r\n");
    // The log keeps the document without the token's value.
    EXPECT_NE(LogVendas().find("Request: " + ComToken(Documento41, "********")), std::string::npos);
    EXPECT_EQ(LogVendas().find(teste::TokenLoja), std::string::npos);
    EXPECT_EQ(Status(41), "1");
    EXPECT_EQ(Status(42), "1");
}

TEST_F(VendasTest, PeriodoSemVendasNaoEnviaNada) {
    banco.Executar(SementeVendas);
    Enviar("2026-01-01", "2026-01-31");
    EXPECT_TRUE(Recebidos("").empty());
    TSQL sql(dm.conexao);
    // Each statement is logged on one line, as every log line is.
    EXPECT_EQ(
        LogSemHorario(),
        "Iniciando buscas de vendas\r\n" +
            TextoDeUmaLinha(sql.BuscarVenda(
                TPeriodo::Parametros, " AND (V.STATUS_INTEGRACAO IS NULL OR V.STATUS_INTEGRACAO = 0 )")) +
            "\r\nIniciando Busca dos itens das vendas finalizadas\r\n" +
            TextoDeUmaLinha(sql.BuscarVendaItensNaoIntegrados(TPeriodo::Parametros, " AND (V.SIT_001 = 1)")) +
            "\r\nFim\r\n\r\n\r\n");
}

// Only a 200 is accepted: any other answer of the dashboard below 500 is its refusal and writes 0, so
// the sale goes again next time; 500 and above is a delivery that failed and writes nothing.
TEST_F(VendasTest, SoOStatus200AceitaE500NaoEEntregue) {
    banco.Executar(SementeVendas);
    struct Caso {
        int status;
        const char* gravado;
        int aceitas, recusadas, naoEnviadas;
    } casos[] = {{200, "1", 1, 0, 0}, {201, "0", 0, 1, 0},      {401, "0", 0, 1, 0},
                 {409, "0", 0, 1, 0}, {500, "<NULL>", 0, 0, 1}, {503, "<NULL>", 0, 0, 1}};
    for (const Caso& c : casos) {
        banco.Executar("UPDATE venda SET status_integracao = NULL WHERE ven_001 = 41");
        ResponderDashboard("vendas", c.status);
        TVendas vendas(dm, &painel);
        vendas.dataIni = vendas.dataFim = "2026-05-10";
        vendas.Executar();
        EXPECT_EQ(Status(41), c.gravado) << c.status;
        EXPECT_EQ(vendas.VendasAceitas, c.aceitas) << c.status;
        EXPECT_EQ(vendas.VendasRecusadas, c.recusadas) << c.status;
        EXPECT_EQ(vendas.VendasNaoEnviadas, c.naoEnviadas) << c.status;
        EXPECT_EQ(vendas.NaoEnviado(), c.naoEnviadas > 0) << c.status;
        EXPECT_EQ(vendas.MotivoNaoEnviado.find(std::to_string(c.status)) != std::string::npos,
                  c.naoEnviadas > 0)
            << vendas.MotivoNaoEnviado;
    }
    EXPECT_TRUE(NoPainel("não enviado: o dashboard falhou ao receber (HTTP/1.1 503"));
}

TEST_F(VendasTest, NormalNaoReenviaAceitaManualReenviaERegrava) {
    banco.Executar(SementeVendas);
    Enviar("2026-05-10", "2026-05-10");
    EXPECT_EQ(Status(41), "1");
    Enviar("2026-05-10", "2026-05-10");
    EXPECT_EQ(Enviadas(), (std::multiset<int64_t>{41}));

    // A delivery that failed leaves the accepted sale as it was; a refusal turns it back to 0.
    ResponderDashboard("vendas", 500);
    Enviar("2026-05-10", "2026-05-10", true);
    EXPECT_EQ(Enviadas(), (std::multiset<int64_t>{41, 41}));
    EXPECT_EQ(Status(41), "1");
    ResponderDashboard("vendas", 409);
    Enviar("2026-05-10", "2026-05-10", true);
    EXPECT_EQ(Enviadas(), (std::multiset<int64_t>{41, 41, 41}));
    EXPECT_EQ(Status(41), "0");
}

// A dashboard that cannot be reached: nothing is marked, the run stops at the first post instead of
// waiting on each, and the next run sends it all.
TEST_F(VendasTest, DashboardForaDoArNaoMarcaNada) {
    banco.Executar(SementeVendas);
    banco.Executar(R"SQL(
UPDATE venda SET ven_004 = '2026-05-10 15:00', sit_001 = 1 WHERE ven_001 = 42;
INSERT INTO vendaitem (ven_001, ite_001, mat_001, ite_002, ite_003, sit_001) VALUES (41, 1, 101, 1, 4.50, 4);
)SQL");
    for (const char* tipo : {"fechar", "porta"}) {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        if (std::string(tipo) == "porta")
            ini.Escrever("dashboard", "url", "https://127.0.0.1:1");
        else
            Falhar({{"caminho", "/dashboard/*"}, {"tipo", "fechar"}, {"vezes", 2}});
        ini.Salvar(true);
        sandbox.Controle("DELETE", "_sandbox/dashboard/recebidos");
        painel.Linhas.clear();
        TVendas vendas(dm, &painel);
        vendas.dataIni = vendas.dataFim = "2026-05-10";
        vendas.Executar();
        EXPECT_TRUE(vendas.NaoEnviado()) << tipo;
        EXPECT_EQ(vendas.VendasNaoEnviadas, 1) << tipo;
        EXPECT_EQ(vendas.VendasAceitas + vendas.VendasRecusadas + vendas.ItensAceitos +
                      vendas.ItensRecusados + vendas.ItensNaoEnviados,
                  0)
            << tipo;
        // Only the first sale was tried (twice over a dropped connection, as libcurl retries a reused
        // one); neither the second sale nor any items were.
        const size_t tentativas = Requisicoes("/dashboard/").size();
        EXPECT_EQ(tentativas, Requisicoes("/dashboard/_capturaVendas.php").size()) << tipo;
        EXPECT_EQ(tentativas, std::string(tipo) == "porta" ? 0u : 1u + (tentativas > 1)) << tipo;
        std::set<std::string> documentos;
        for (const Json& r : Requisicoes("/dashboard/")) documentos.insert(r["corpo"].get<std::string>());
        EXPECT_LE(documentos.size(), 1u) << tipo;
        EXPECT_TRUE(NoPainel("não enviado: o dashboard não respondeu")) << tipo;
        EXPECT_EQ(Valor("SELECT count(*) FROM venda WHERE status_integracao IS NOT NULL"), "0") << tipo;
        EXPECT_EQ(Valor("SELECT count(*) FROM vendaitem WHERE status_integracao IS NOT NULL"), "0") << tipo;
        sandbox.Controle("DELETE", "_sandbox/requisicoes");
        sandbox.Controle("DELETE", "_sandbox/falhas");
    }

    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("dashboard", "url", sandbox.Endereco().substr(0, sandbox.Endereco().size() - 1));
    ini.Salvar(true);
    Enviar("2026-05-10", "2026-05-10");
    EXPECT_EQ(Enviadas(), (std::multiset<int64_t>{41, 42}));
    EXPECT_EQ(Status(41), "1");
    EXPECT_EQ(Status(42), "1");
    EXPECT_EQ(Valor("SELECT status_integracao FROM vendaitem WHERE ven_001 = 41"), "1");
}

// Items of situation 4 not accepted yet, of finished sales; after the post every item of the sale has
// the answer, whatever its situation.
TEST_F(VendasTest, ItensDasVendasFinalizadas) {
    banco.Executar(R"SQL(
INSERT INTO venda (ven_001, emp_001, ven_004, ven_009, sit_001, id_caixa_abertura, status_integracao) VALUES
  (51, 1, '2026-06-01 12:00', 10, 1, 3, 1), (52, 1, '2026-06-01 12:00', 10, 1, 3, 1),
  (53, 1, '2026-06-01 12:00', 10, 8, 3, 1), (54, 1, '2026-06-01 12:00', 10, 1, 3, 1);
INSERT INTO vendaitem (ven_001, ite_001, mat_001, ite_002, ite_003, sit_001, status_integracao) VALUES
  (51, 1, 101, 2, 4.50, 4, NULL), (51, 2, 102, 1, 1.00, 2, NULL), (51, 3, 103, 0.5, 9.90, 4, 0),
  (52, 1, 101, 1, 4.50, 4, 1), (53, 1, 101, 1, 4.50, 4, NULL), (54, 1, 101, 1, 4.50, 2, NULL);
)SQL");
    Enviar("2026-06-01", "2026-06-01");
    const Json itens = Recebidos("itens");
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0]["corpo"], R"({"email":"loja.teste@exemplo.com.br","token":"****3675","list":[)"
                                 R"({"idVendaLocal":51,"idItemLocal":101,"valorItem":4.5,"qtde":2},)"
                                 R"({"idVendaLocal":51,"idItemLocal":103,"valorItem":9.9,"qtde":0.5}]})"
                                 "\r\n");
    EXPECT_EQ(itens[0]["serialHD"], TFuncoesIFood::NumeroSerieHD("C"));
    auto statusItens = [&](int venda) {
        return Valor(
            "SELECT string_agg(coalesce(status_integracao::text, '-'), ',' ORDER BY ite_001) FROM vendaitem "
            "WHERE ven_001 = $1",
            {std::to_string(venda)});
    };
    EXPECT_EQ(statusItens(51), "1,1,1");
    EXPECT_EQ(statusItens(53), "-");
    EXPECT_EQ(statusItens(54), "-");
    EXPECT_NE(LogVendas().find("Response: 200"), std::string::npos);

    // Deliveries that failed leave them as they were; the manual mode sends every finished or not
    // sale's items of situation 4.
    ResponderDashboard("itens", 500, 0);
    Enviar("2026-06-01", "2026-06-01", true);
    EXPECT_EQ(Recebidos("itens").size(), 4u);
    EXPECT_EQ(statusItens(51), "1,1,1");
    EXPECT_EQ(statusItens(53), "-");
    sandbox.Controle("DELETE", "_sandbox/dashboard/respostas");

    // A refusal turns them to 0.
    ResponderDashboard("itens", 422, 0);
    Enviar("2026-06-01", "2026-06-01", true);
    EXPECT_EQ(Recebidos("itens").size(), 7u);
    EXPECT_EQ(statusItens(51), "0,0,0");
    EXPECT_EQ(statusItens(53), "0");
    EXPECT_EQ(statusItens(54), "-");
}

// The thread's run covers today and the ten days before it, on a connection of its own.
TEST_F(VendasTest, OnzeDiasAtrasFicaForaDoPeriodoDaThread) {
    const std::string hoje = TVendasThread::DataFinal();
    banco.Executar(
        "INSERT INTO venda (ven_001, emp_001, ven_004, ven_009, sit_001, id_caixa_abertura) VALUES "
        "(61, 1, $1::date - 11 + time '12:00', 10, 1, 3), (62, 1, $1::date - 10, 10, 1, 3), "
        "(63, 1, $1::date + time '23:59', 10, 1, 3)",
        {hoje});
    EXPECT_EQ(TVendasThread::DataInicial(), Valor("SELECT to_char($1::date - 10, 'YYYY-MM-DD')", {hoje}));
    {
        TVendasThread thread(teste::ParametrosTeste(banco));
        thread.Start();
        ASSERT_TRUE(teste::EsperarQue([&] { return thread.Terminado(); }, 60s));
    }
    EXPECT_EQ(Enviadas(), (std::multiset<int64_t>{62, 63}));
    EXPECT_EQ(Status(61), "<NULL>");
}

TEST_F(VendasTest, DashboardNaoConfiguradoNaoEnviaNada) {
    banco.Executar(SementeVendas);
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("dashboard", "url", "");
    ini.Salvar(true);
    TVendas vendas(dm, &painel);
    vendas.dataIni = vendas.dataFim = "2026-05-10";
    vendas.Executar();
    EXPECT_TRUE(vendas.NaoConfigurado());
    EXPECT_TRUE(Recebidos("").empty());
    EXPECT_EQ(Status(41), "<NULL>");
    EXPECT_NE(LogVendas().find("Dashboard não configurado"), std::string::npos);
}

TEST_F(VendasTest, PeriodoInvalidoEncerraOEnvio) {
    TVendas vendas(dm, &painel);
    vendas.dataIni = "2026-13-01";
    vendas.dataFim = "2026-12-31";
    EXPECT_THROW(vendas.Executar(), std::invalid_argument);
}

// One upload at a time: while one waits for the dashboard, the next turn is skipped and the engine's
// turn returns at once.
TEST_F(VendasTest, UmEnvioPorVezNoSeuTrabalhador) {
    const std::string hoje = TVendasThread::DataFinal();
    banco.Executar(
        "INSERT INTO venda (ven_001, emp_001, ven_004, ven_009, sit_001, id_caixa_abertura) VALUES "
        "(71, 1, $1::date, 10, 1, 3)",
        {hoje});
    Falhar({{"caminho", "/dashboard/_capturaVendas.php"}, {"tipo", "tempo"}, {"segundos", 4}});
    {
        TEnvioDashboard envio(teste::ParametrosTeste(banco), true);
        const auto inicio = std::chrono::steady_clock::now();
        envio.Disparar();
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, 2s);
        ASSERT_TRUE(
            teste::EsperarQue([&] { return Requisicoes("/dashboard/_capturaVendas.php").size() == 1; }, 30s));
        EXPECT_TRUE(envio.EmExecucao());
        envio.Disparar();
        EXPECT_EQ(Requisicoes("/dashboard/_capturaVendas.php").size(), 1u);
        EXPECT_NE(LogVendas().find("Envio de vendas anterior ainda em andamento"), std::string::npos);
        ASSERT_TRUE(teste::EsperarQue([&] { return !envio.EmExecucao(); }, 60s));
        // The catalogue followed the sales on the same worker.
        EXPECT_EQ(Recebidos("produtos").size() + Recebidos("categorias").size(), 0u);
        EXPECT_NE(pasta.LerLog("PRODUTOS\\").find("Finalizado a integração Produtos/Categoria"),
                  std::string::npos);
        envio.Disparar();
        ASSERT_TRUE(teste::EsperarQue([&] { return !envio.EmExecucao(); }, 60s));
    }
    EXPECT_EQ(Status(71), "1");
}

}  // namespace
}  // namespace pedivia
