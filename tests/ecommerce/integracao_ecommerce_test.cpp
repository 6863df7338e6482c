// Importing the e-commerce site's orders into the point of sale (TIntegracaoEcommerce) end to end:
// the real pedivia-sandbox as the site and the real PostgreSQL.
#include "ecommerce/integracao_ecommerce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambiente_ecommerce.h"
#include "common/funcoes_ifood.h"
#include "common/ini.h"

namespace pedivia {
namespace {

using Json = nlohmann::json;
using teste::TLinhas;
using teste::TValor;

// One extra of a dish in the site's JSON. A fraction such as 1/2 travels inside the name and not
// in a field of its own, and an empty or "0" code means that the site has none for it.
Json Complemento(const std::string& nome, double qtde, double valor, const std::string& codigo) {
    return {{"nome", nome}, {"qtde", qtde}, {"valor", valor}, {"codigoPDV", codigo}};
}

// One dish in the site's JSON, with valor as the price of one unit without its complements. The
// defaults make a plain dish still carry an empty list and an empty note.
Json Prato(const std::string& nome, double qtde, double valor, const std::string& codigo,
           Json complementos = Json::array(), const std::string& observacao = "") {
    return {{"nomePrato", nome},        {"qtde", qtde},
            {"valor", valor},           {"codigoPDV", codigo},
            {"observacao", observacao}, {"complementos", complementos}};
}

// The database and the sandbox site keep their state from one import to the next within a test,
// which is what the tests of repeated runs rely on. The panel lines pile up as well, so a test
// that looks for a line of one run only clears them first.
class IntegracaoEcommerceTest : public teste::AmbienteEcommerce {
protected:
    // One import run; answers whether it fell short.
    bool Importar() {
        // A new object for each run, so Falhou speaks of this run alone and the settings are read
        // as the test has just left them.
        TIntegracaoEcommerce ecommerce(dm, &painel);
        ecommerce.Integrar();
        return ecommerce.Falhou();
    }
    std::string Venda(int64_t pedido, const std::string& coluna) {
        // The column is pasted into the text, so an expression such as count(*) works too. The
        // sale is found by number alone, without regard to who recorded it, so a number shared
        // with a partner's sale needs a query of its own.
        return Valor("SELECT " + coluna + " FROM venda WHERE pedido_ifood = $1", {std::to_string(pedido)});
    }
    // The lines of the sale of a site order: quantity, unit price, total, kind and product code.
    std::vector<std::vector<std::string>> Linhas(int64_t pedido) {
        std::vector<std::vector<std::string>> linhas;
        // The LEFT JOIN keeps a line whose product is missing, shown as <NULL> in place of a code,
        // so that it cannot drop out of the comparison unnoticed. Ordering by ite_001 gives the
        // lines as they were numbered in the sale.
        for (const auto& l : banco.Consultar(
                 "SELECT i.ite_002, i.ite_003, i.ite_005, i.tipo_produto, m.mat_004 FROM vendaitem i "
                 "JOIN venda v ON v.ven_001 = i.ven_001 LEFT JOIN materiais m ON m.mat_001 = i.mat_001 "
                 "WHERE v.pedido_ifood = $1 ORDER BY i.ite_001",
                 {std::to_string(pedido)})) {
            std::vector<std::string> linha;
            for (const TValor& v : l) linha.push_back(v.value_or("<NULL>"));
            linhas.push_back(linha);
        }
        return linhas;
    }
    std::string LogSite() const { return pasta.LerLog("SITE\\"); }
    static int Ocorrencias(const std::string& texto, const std::string& trecho) {
        int n = 0;
        // The search resumes one character after each match and ends at npos.
        for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
        return n;
    }
};

// An empty list is a normal result and not a failure. Nothing beyond the list itself is asked of
// the site, hence the single request.
TEST_F(IntegracaoEcommerceTest, SemPedidosNovosNadaEGravado) {
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(LinhasPainel("sem pedidos novos"), 1);
    // The helper's line with the answer and the import's own.
    EXPECT_EQ(Ocorrencias(LogSite(), " - sem pedidos novos\r\n"), 2);
    EXPECT_EQ(Requisicoes("/gerente1/").size(), 1u);
}

TEST_F(IntegracaoEcommerceTest, PedidoViraVendaEOSiteSabeDepois) {
    // The amounts agree with one another: 40.00 for the dish, 9.50 for the complement and 6.00 for
    // delivery, less 5.00 of discount, make the 50.50 of total. The state is given in lower case
    // on purpose, to see it stored in upper case.
    CriarPedido(
        {{"idPedido", 4711},
         {"tipo", "normal"},
         {"alterar",
          {{"desconto", 5},
           {"frete", 6},
           {"total", 50.5},
           {"troco", 9.5},
           {"formaPagamento", 1},
           {"tipoRetirada", 0}}},
         {"cliente", {{"nome", "Ana Ribeiro"}, {"telefone", "(11) 97777-1234"}, {"estado", "sp"}}},
         {"itens",
          {Prato("X-Burguer", 1, 40, "401", {Complemento("Bacon Extra", 1, 9.5, "502")}, "bem passado")}}});
    CriarPedido({{"idPedido", 4712}, {"tipo", "retirada"}});
    EXPECT_FALSE(Importar());

    ASSERT_EQ(Contar("venda"), 2);
    // Channel 2 is shared with partner sales, so it is usu_001_1 = 3 that marks a sale as the
    // site's own. The confirmation and printing flags stay false because automatic acceptance is
    // off; AceiteAutomatico shows the other outcome.
    const std::vector<std::pair<std::string, std::string>> esperado = {{"ven_009", "50.50"},
                                                                       {"ven_007", "5.00"},
                                                                       {"desconto_total", "5.00"},
                                                                       {"ven_008", "6.00"},
                                                                       {"canal", "2"},
                                                                       {"id_ifood_novo", "4711"},
                                                                       {"usu_001_1", "3"},
                                                                       {"ven_024", "D"},
                                                                       {"ven_023", "N"},
                                                                       {"sit_001", "8"},
                                                                       {"b_taxa_entrega", "t"},
                                                                       {"retirada_balcao", "f"},
                                                                       {"troco_ifood", "9.50"},
                                                                       {"troco_novo", "9.50"},
                                                                       {"confirmou_ifood", "f"},
                                                                       {"pedido_integracao_finalizou", "t"},
                                                                       {"imprimir_automatico", "f"},
                                                                       {"ifood_status", "0"}};
    for (const auto& [coluna, valor] : esperado) EXPECT_EQ(Venda(4711, coluna), valor) << coluna;
    // A pickup order swaps the two flags: no delivery fee and collection at the counter.
    EXPECT_EQ(Venda(4712, "b_taxa_entrega"), "f");
    EXPECT_EQ(Venda(4712, "retirada_balcao"), "t");

    const std::string cliente = Venda(4711, "cli_001");
    // The name and the state are stored in upper case, and the phone exactly as the site wrote it.
    EXPECT_EQ(
        Valor("SELECT cli_002 || '|' || cli_012 || '|' || uf FROM clientes WHERE cli_001 = $1", {cliente}),
        "ANA RIBEIRO|(11) 97777-1234|SP");
    // The payment is what the customer hands over and not the sale's total: 50.50 plus 9.50 of
    // change gives 60.00.
    EXPECT_EQ(Valor("SELECT id_formapgto || '|' || valor || '|' || id_situacao FROM venda_pag_antecipado "
                    "WHERE id_venda = $1",
                    {Venda(4711, "ven_001")}),
              "1|60.00|4");
    // The fourth value is the kind of line, 0 for a dish and 1 for a complement. The complement
    // comes right after its dish.
    EXPECT_EQ(Linhas(4711), (std::vector<std::vector<std::string>>{{"1.000", "40.00", "40.00", "0", "401"},
                                                                   {"1.000", "9.50", "9.50", "1", "502"}}));
    EXPECT_EQ(
        Valor("SELECT ite_006 FROM vendaitem WHERE ite_001 = 1 AND ven_001 = $1", {Venda(4711, "ven_001")}),
        "bem passado");

    // The site has been told that the order and its customer are imported, but the situation is
    // still 1: without automatic acceptance the import does not move the order on.
    const Json site = PedidoSite(4711);
    EXPECT_EQ(site["integrado"], 1);
    EXPECT_EQ(site["clienteIntegrado"], true);
    EXPECT_EQ(site["situacao"], 1);
    // The same serial number has to appear in the three requests that fetch data. The two notices
    // checked above go without it.
    const std::string serial = TFuncoesIFood::NumeroSerieHD("C");
    const Json integracao = Requisicoes("/gerente1/_integracaoPedido.php");
    // One notice for each order, in the order they were imported, which makes entry 0 the one for
    // 4711.
    ASSERT_EQ(integracao.size(), 2u);
    EXPECT_EQ(integracao[0]["metodo"], "POST");
    // The sandbox records the token masked, and the at sign of the e-mail arrives percent-encoded.
    // Comparing the whole query fixes the order of the parameters as well.
    EXPECT_EQ(integracao[0]["consulta"],
              "email=loja.teste%40exemplo.com.br&token=****3675&idPedido=4711&integrado=1");
    EXPECT_EQ(Requisicoes("/gerente1/_clienteIntegrado.php")[0]["consulta"],
              "email=loja.teste%40exemplo.com.br&token=****3675&idPedido=4711&canal=Site");
    EXPECT_EQ(Requisicoes("/gerente1/_pedidosNovos.php")[0]["consulta"],
              "serialHD=" + serial + "&email=loja.teste%40exemplo.com.br&token=****3675");
    // The customer and address numbers are not set by this test, so only the start of the query is
    // compared and the address parameter is looked for by name.
    const std::string cliente4711 = Requisicoes("/gerente1/_dadosCliente.php")[0]["consulta"];
    EXPECT_EQ(cliente4711.rfind(
                  "serialHD=" + serial + "&email=loja.teste%40exemplo.com.br&token=****3675&idCliente=", 0),
              0u)
        << cliente4711;
    EXPECT_NE(cliente4711.find("&idEndereco="), std::string::npos);
    EXPECT_EQ(Requisicoes("/gerente1/_detalhesPedido.php")[0]["consulta"],
              "serialHD=" + serial + "&email=loja.teste%40exemplo.com.br&token=****3675&idPedido=4711");
    EXPECT_TRUE(NoPainel("Gerando pagamento ID 1 valor 60,00"));
    EXPECT_TRUE(NoPainel("venda gerada com ID "));

    // Imported orders stay listed by the site, marked as imported: the next run leaves them alone.
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 2);
    // The count stays at the two calls of the first run: orders marked as imported are dropped
    // from the list before their customers are asked for.
    EXPECT_EQ(Chamadas("_dadosCliente.php"), 2u);
}

// Order 900 is in the site's list but already marked as imported. It is passed over before any
// fetch, so the customer and the dishes are requested once each, for 901, and the panel does not
// mention 900.
TEST_F(IntegracaoEcommerceTest, PedidoJaIntegradoNaoEBuscadoNemGravado) {
    CriarPedido({{"idPedido", 900}, {"tipo", "integrado"}});
    CriarPedido({{"idPedido", 901}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(Venda(901, "canal"), "2");
    const Json itens = Requisicoes("/gerente1/_detalhesPedido.php");
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_NE(itens[0]["consulta"].get<std::string>().find("idPedido=901"), std::string::npos);
    EXPECT_EQ(Chamadas("_dadosCliente.php"), 1u);
    EXPECT_FALSE(NoPainel("900"));
}

// A failed fetch of the new orders records nothing, and the site hears nothing.
TEST_F(IntegracaoEcommerceTest, BuscaDosPedidosNovosQueFalhaNaoGravaNada) {
    CriarPedido({{"idPedido", 701}, {"tipo", "normal"}});
    // The rule gives no number of times and is spent on the first request, which is why the second
    // run below succeeds without removing it.
    Falhar({{"caminho", "/gerente1/_pedidosNovos.php"}, {"tipo", "erro"}});
    // A list that could not be read counts as a failed run, unlike an empty list. The order stays
    // new on the site and the next run takes it.
    EXPECT_TRUE(Importar());
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Chamadas("_dadosCliente.php"), 0u);
    EXPECT_TRUE(NoPainel("TIntegracaoEcommerce.BuscarPedidos : "));
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
}

// The customer of one order and the dishes of another cannot be fetched (an error status, a dropped
// connection, an answer that is not JSON): those two wait for the next run, named with their reason,
// and the other two of the run are imported; the next run imports exactly those two.
TEST_F(IntegracaoEcommerceTest, BuscaQueFalhaDeixaSoAquelePedidoParaDepois) {
    const std::string naoJson = "<html>Erro interno</html>";
    // mensagem is what the panel must show for this failure: the HTTP status when there is one,
    // otherwise the start of the line that says which fetch failed.
    struct Falha {
        const char* tipo;  // a failure rule of the sandbox, or "json" for an answer that is not JSON
        const char* mensagem;
    };
    // The three cases rotate the failures, so an error status, a dropped connection and an answer
    // that is not JSON each hit the customer once and the dishes once. The numbers do not overlap,
    // since the sales of earlier cases stay in the database.
    struct Caso {
        int64_t primeiro;  // the four orders are this one and the next three
        Falha cliente, itens;
    } casos[] = {
        {711, {"erro", "o site respondeu HTTP/1.1 500"}, {"json", "a busca dos itens falhou: "}},
        {721, {"fechar", "a busca do cliente falhou: "}, {"erro", "o site respondeu HTTP/1.1 500"}},
        {731, {"json", "a busca do cliente falhou: "}, {"fechar", "a busca dos itens falhou: "}},
    };
    // Expected sales so far: each case adds two in its failing run and two in the next, so the
    // count goes 2, 4, 6, 8, 10, 12.
    int vendas = 0;
    for (const Caso& c : casos) {
        const int64_t semCliente = c.primeiro, semItens = c.primeiro + 1;
        for (int64_t id = c.primeiro; id < c.primeiro + 4; ++id) {
            Json pedido = {{"idPedido", id}, {"tipo", id % 2 ? "normal" : "pizza"}};
            // An answer that is not JSON is planted in the order itself, so it follows that order.
            // The other failures are rules on a page and hit whichever request comes first.
            if (id == semCliente && std::string(c.cliente.tipo) == "json")
                pedido["respostaCliente"] = naoJson;
            if (id == semItens && std::string(c.itens.tipo) == "json") pedido["respostaItens"] = naoJson;
            CriarPedido(pedido);
        }
        // The first customer fetched is the first order's; its dishes are not asked for, so the first
        // dishes fetched are the second order's. A dropped connection is tried once more by the HTTP
        // client on a fresh one: it fails twice.
        const std::pair<const char*, Falha> regras[] = {{"_dadosCliente.php", c.cliente},
                                                        {"_detalhesPedido.php", c.itens}};
        for (const auto& [pagina, falha] : regras)
            if (std::string(falha.tipo) != "json")
                Falhar({{"caminho", std::string("/gerente1/") + pagina},
                        {"tipo", falha.tipo},
                        {"vezes", std::string(falha.tipo) == "fechar" ? 2 : 1}});
        // All cases share the same panel, and a reason left by the case before could satisfy the
        // checks below.
        painel.Linhas.clear();
        {
            // The object is kept here, instead of calling Importar, because PedidosComFalha has to
            // be read from it after the run.
            TIntegracaoEcommerce ecommerce(dm, &painel);
            ecommerce.Integrar();
            EXPECT_TRUE(ecommerce.Falhou()) << c.primeiro;
            EXPECT_EQ(ecommerce.PedidosComFalha(), 2) << c.primeiro;
        }
        vendas += 2;
        EXPECT_EQ(Contar("venda"), vendas) << c.primeiro;
        // Two failures ahead of them must not stop the last two orders: each has one sale and its
        // notice has reached the site.
        for (int64_t id : {c.primeiro + 2, c.primeiro + 3}) {
            EXPECT_EQ(Venda(id, "count(*)"), "1") << id;
            EXPECT_EQ(PedidoSite(id)["integrado"], 1) << id;
        }
        const std::pair<int64_t, Falha> falhos[] = {{semCliente, c.cliente}, {semItens, c.itens}};
        for (const auto& [id, falha] : falhos) {
            // No trace of a failed order may remain: no sale here, and integrado still 0 there,
            // which is what makes the next run see it again.
            EXPECT_EQ(Venda(id, "count(*)"), "0") << id;
            EXPECT_EQ(PedidoSite(id)["integrado"], 0) << id;
            const std::string linha =
                "Pedido " + std::to_string(id) + " não integrado, nova tentativa na próxima importação: ";
            EXPECT_TRUE(NoPainel(
                linha + (id == semCliente ? "a busca do cliente falhou: " : "a busca dos itens falhou: ")))
                << id;
            EXPECT_TRUE(NoPainel(falha.mensagem)) << id;
            EXPECT_NE(LogSite().find(linha), std::string::npos) << id;
        }

        // Once the site answers, the next run imports exactly those two.
        sandbox.Controle("DELETE", "_sandbox/falhas");
        sandbox.Controle("POST", "_sandbox/site/pedidos/" + std::to_string(semCliente),
                         Json{{"respostaCliente", ""}});
        sandbox.Controle("POST", "_sandbox/site/pedidos/" + std::to_string(semItens),
                         Json{{"respostaItens", ""}});
        EXPECT_FALSE(Importar()) << c.primeiro;
        vendas += 2;
        EXPECT_EQ(Contar("venda"), vendas) << c.primeiro;
        // A count of exactly 1 for all four shows that the second run wrote the two missing orders
        // and did not repeat the two it already had.
        for (int64_t id = c.primeiro; id < c.primeiro + 4; ++id) {
            EXPECT_EQ(Venda(id, "count(*)"), "1") << id;
            EXPECT_EQ(PedidoSite(id)["integrado"], 1) << id;
        }
    }
}

// A clear refusal by the site is not a failed run: Importar answers false although four orders
// stay behind. That sets these cases apart from a fetch that breaks, which makes the run count as
// failed.
TEST_F(IntegracaoEcommerceTest, ClienteOuPratosRecusadosFicamNoSiteComOMotivo) {
    CriarPedido({{"idPedido", 950}, {"tipo", "cliente_nao_autorizado"}});
    CriarPedido({{"idPedido", 951}, {"tipo", "itens_nao_autorizado"}});
    CriarPedido({{"idPedido", 952}, {"tipo", "sem_itens"}});
    // A customer whose name is empty counts as not identified, the same as one the site refuses to
    // give.
    CriarPedido({{"idPedido", 953}, {"tipo", "normal"}, {"cliente", {{"nome", ""}}}});
    CriarPedido({{"idPedido", 954}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(Venda(954, "sit_001"), "8");
    // Orders 950 and 951 leave two lines each, the site's own reason and the import's conclusion.
    // Order 952 has an empty list of dishes and 953 a nameless customer, so they leave only the
    // conclusion. Each line must appear exactly once.
    for (const char* linha : {"TIntegracaoEcommerce.BuscarCliente: nao autorizado",
                              "PEDIDO 950 NÃO INTEGRADO, CLIENTE NÃO IDENTIFICADO",
                              "TIntegracaoEcommerce.BuscarItensPedido: nao autorizado",
                              "PEDIDO 951 NÃO INTEGRADO, PRODUTOS NÃO IDENTIFICADO",
                              "PEDIDO 952 NÃO INTEGRADO, PRODUTOS NÃO IDENTIFICADO",
                              "PEDIDO 953 NÃO INTEGRADO, CLIENTE NÃO IDENTIFICADO"}) {
        EXPECT_EQ(LinhasPainel(linha), 1) << linha;
        EXPECT_NE(LogSite().find(linha), std::string::npos) << linha;
    }
    // The refused orders are not reported as imported, so the site goes on offering them.
    for (int64_t id : {950, 951, 952, 953}) EXPECT_EQ(PedidoSite(id)["integrado"], 0) << id;
}

// How a dish's complements become sale lines: quantity, unit price and the line total the sale writer
// computes (quantity × unit price).
TEST_F(IntegracaoEcommerceTest, ModosDosComplementos) {
    using TLinhasVenda = std::vector<std::vector<std::string>>;
    // Each flavour costs 20 as half of one pizza. It is written as 0.500 at 40.00, since 20
    // divided by 0.5 is 40 and the line total returns to 20.00. Two pizzas repeat both flavours,
    // once for each, in either mode.
    const Json meioAMeio =
        Prato("Pizza Grande Meio a Meio", 2, 0, "105",
              {Complemento("1/2 Calabresa", 1, 20, "102"), Complemento("1/2 Mussarela", 1, 20, "101")});
    const Json fracoes =
        Prato("pizza 3 sabores", 1, 0, "106",
              {Complemento("1/3 Atum", 1, 19, "107"), Complemento("1/4 Brocolis", 2, 10, "108"),
               Complemento("Borda Recheada", 1, 9, "501"), Complemento("1 / 2 Escarola", 1, 8, "109")});
    // Without a fraction the quantities multiply: 2 burgers with 2 portions each give 4.000 at
    // 3.00, or 12.00.
    const Json lanche = Prato("X-Burguer", 2, 10, "401", {Complemento("Bacon Extra", 2, 3, "502")});
    // The mode decides whether this fraction counts. Off, the drink is sold whole, 2.000 at 4.00;
    // on, it becomes 0.500 at 8.00, written once for each of the two burgers.
    const Json lancheFracao =
        Prato("X-Burguer", 2, 10, "401", {Complemento("1/2 Refrigerante", 1, 4, "201")});
    // Pairs of cases repeat a dish with the mode switched. In 803 and 804 it changes only the
    // broccoli: off, two portions of 1/4 make 0.500 at 40.00, or 20.00; on, the portion count is
    // left out and the line is 0.250 at 40.00, or 10.00.
    struct Caso {
        int64_t pedido;
        bool quantidadeNaDescricao;
        Json prato;
        TLinhasVenda linhas;
    } casos[] = {
        {801,
         false,
         meioAMeio,
         {{"2.000", "0.00", "0.00", "0", "105"},
          {"0.500", "40.00", "20.00", "1", "102"},
          {"0.500", "40.00", "20.00", "1", "101"},
          {"0.500", "40.00", "20.00", "1", "102"},
          {"0.500", "40.00", "20.00", "1", "101"}}},
        {802,
         true,
         meioAMeio,
         {{"2.000", "0.00", "0.00", "0", "105"},
          {"0.500", "40.00", "20.00", "1", "102"},
          {"0.500", "40.00", "20.00", "1", "101"},
          {"0.500", "40.00", "20.00", "1", "102"},
          {"0.500", "40.00", "20.00", "1", "101"}}},
        {803,
         false,
         fracoes,
         {{"1.000", "0.00", "0.00", "0", "106"},
          {"0.333", "57.00", "18.98", "1", "107"},
          {"0.500", "40.00", "20.00", "1", "108"},
          {"1.000", "9.00", "9.00", "1", "501"},
          {"1.000", "8.00", "8.00", "1", "109"}}},
        {804,
         true,
         fracoes,
         {{"1.000", "0.00", "0.00", "0", "106"},
          {"0.333", "57.00", "18.98", "1", "107"},
          {"0.250", "40.00", "10.00", "1", "108"},
          {"1.000", "9.00", "9.00", "1", "501"},
          {"1.000", "8.00", "8.00", "1", "109"}}},
        {805,
         false,
         lanche,
         {{"2.000", "10.00", "20.00", "0", "401"}, {"4.000", "3.00", "12.00", "1", "502"}}},
        {806,
         false,
         lancheFracao,
         {{"2.000", "10.00", "20.00", "0", "401"}, {"2.000", "4.00", "8.00", "1", "201"}}},
        {807,
         true,
         lancheFracao,
         {{"2.000", "10.00", "20.00", "0", "401"},
          {"0.500", "8.00", "4.00", "1", "201"},
          {"0.500", "8.00", "4.00", "1", "201"}}},
    };
    for (const Caso& c : casos) {
        // The mode lives in the store's row, and the change holds from the next import on.
        banco.Executar("UPDATE empresas SET quantidadeNaDescricao = $1 WHERE emp_001 = 1",
                       {c.quantidadeNaDescricao ? "true" : "false"});
        // Json::array makes the single dish a list of one, the form in which the site sends
        // dishes.
        CriarPedido({{"idPedido", c.pedido}, {"tipo", "normal"}, {"itens", Json::array({c.prato})}});
        EXPECT_FALSE(Importar()) << c.pedido;
        EXPECT_EQ(Linhas(c.pedido), c.linhas) << c.pedido;
    }
}

// A line without a site code never sells a point-of-sale product by a made-up code: order 10's first
// dish does not become product "101". Each code-less name has one reserved product, created once and
// found by every later order, its lines flagged not linked.
TEST_F(IntegracaoEcommerceTest, LinhaSemCodigoFicaNoProdutoReservadoDoNome) {
    banco.Executar(
        "INSERT INTO materiais (mat_001, emp_001, mat_003, mat_004, mat_008) VALUES (50, 1, 'CERVEJA', "
        "'101', 9)");
    // Both spellings of a missing code appear, the empty text and "0", on dishes and on
    // complements.
    const Json itens = {
        Prato("Combo da Casa", 1, 30, "", {Complemento("Batata", 1, 5, "0"), Complemento("Molho", 1, 1, "")}),
        Prato("Brownie", 1, 12, "0")};
    CriarPedido({{"idPedido", 10}, {"tipo", "sem_codigo"}, {"itens", itens}});
    CriarPedido({{"idPedido", 11}, {"tipo", "sem_codigo"}, {"itens", itens}});
    EXPECT_FALSE(Importar());

    // The lines of one order are folded into a single text of code, name and flag. Equal texts for
    // orders 10 and 11 then prove that the second order found the products the first one created.
    const std::string linhas =
        "SELECT string_agg(m.mat_004 || ' ' || m.mat_003 || ' ' || i.item_nao_vinculado, ',' ORDER BY "
        "i.ite_001) "
        "FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 JOIN materiais m ON m.mat_001 = i.mat_001 "
        "WHERE v.pedido_ifood = $1";
    const std::string pedido10 = Valor(linhas, {"10"});
    EXPECT_EQ(pedido10, Valor(linhas, {"11"}));
    EXPECT_EQ(Valor("SELECT count(*) FROM vendaitem WHERE mat_001 = 50"), "0");
    // Four names, four reserved products, whose codes no point-of-sale code has and which fit the column.
    EXPECT_EQ(Valor("SELECT string_agg(mat_003, ',' ORDER BY mat_001) FROM materiais WHERE mat_001 <> 50"),
              "COMBO DA CASA,BATATA,MOLHO,BROWNIE");
    // The reserved code is #SITE: followed by twelve hexadecimal digits, 18 characters in all.
    // Counting the distinct ones shows that no two of the four names share a code.
    EXPECT_EQ(Valor("SELECT count(DISTINCT mat_004) FROM materiais WHERE mat_004 ~ '^#SITE:[0-9A-F]{12}$'"),
              "4");
    for (const char* nome : {"COMBO DA CASA", "BATATA", "MOLHO", "BROWNIE"})
        EXPECT_NE(pedido10.find(std::string(" ") + nome + " t"), std::string::npos) << pedido10;
    const std::string codigoCombo = Valor("SELECT mat_004 FROM materiais WHERE mat_003 = 'COMBO DA CASA'");
    EXPECT_TRUE(NoPainel("Consistindo produto Combo da Casa código " + codigoCombo));

    // The same dish, written otherwise, in a later order keeps to its product; another name gets its own.
    CriarPedido({{"idPedido", 12},
                 {"tipo", "sem_codigo"},
                 {"itens", {Prato(" combo da casa ", 2, 30, ""), Prato("Brownie de Nozes", 1, 14, "")}}});
    EXPECT_FALSE(Importar());
    // Outer blanks and letter case do not matter when the name is matched, so " combo da casa "
    // finds COMBO DA CASA.
    EXPECT_EQ(Linhas(12)[0][4], codigoCombo);
    // Six products: the beer inserted at the start, the four reserved ones and the new Brownie de
    // Nozes. Sharing its first word with Brownie does not make it the same product.
    EXPECT_EQ(Contar("materiais"), 6);
}

// Half a pizza keeps both its flavours, each under its dish, and the lines add up to the site's total;
// one pizza and a half writes the flavours for the whole one and once more for the half.
TEST_F(IntegracaoEcommerceTest, MeiaPizzaGuardaOsSaboresSobOPrato) {
    // linhas holds the dish and its flavours without the drink, and total is what they cost
    // without the drink as well.
    struct Caso {
        int64_t pedido;
        double qtde;
        bool quantidadeNaDescricao;
        std::vector<std::vector<std::string>> linhas;
        const char* total;
    };
    // Half a pizza is written alike in both modes.
    const std::vector<std::vector<std::string>> meia = {{"0.500", "0.00", "0.00", "0", "105"},
                                                        {"0.250", "80.00", "20.00", "1", "102"},
                                                        {"0.250", "80.00", "20.00", "1", "101"}};
    // One and a half is split into a whole and a remainder of 0.5. The whole gives two flavours of
    // 40.00 and the remainder two of 20.00, 120.00 in all.
    const Caso casos[] = {
        {901, 0.5, false, meia, "40.00"},
        {902, 0.5, true, meia, "40.00"},
        {903,
         1.5,
         false,
         {{"1.500", "0.00", "0.00", "0", "105"},
          {"0.500", "80.00", "40.00", "1", "102"},
          {"0.500", "80.00", "40.00", "1", "101"},
          {"0.250", "80.00", "20.00", "1", "102"},
          {"0.250", "80.00", "20.00", "1", "101"}},
         "120.00"},
    };
    for (const Caso& c : casos) {
        banco.Executar("UPDATE empresas SET quantidadeNaDescricao = $1 WHERE emp_001 = 1",
                       {c.quantidadeNaDescricao ? "true" : "false"});
        const Json prato =
            Prato("Pizza Grande Meio a Meio", c.qtde, 0, "105",
                  {Complemento("1/2 Calabresa", 1, 40, "102"), Complemento("1/2 Mussarela", 1, 40, "101")});
        // The drink's 6 is added to the total, and freight and discount are set to zero, so that
        // the sum of the lines can be compared directly with ven_009.
        CriarPedido({{"idPedido", c.pedido},
                     {"tipo", "pizza"},
                     {"alterar", {{"total", std::stod(c.total) + 6}, {"frete", 0}, {"desconto", 0}}},
                     {"itens", {prato, Prato("Refrigerante", 1, 6, "201")}}});
        EXPECT_FALSE(Importar()) << c.pedido;
        auto linhas = Linhas(c.pedido);
        ASSERT_EQ(linhas.size(), c.linhas.size() + 1) << c.pedido;
        // The drink was sent last and so is the last line; it is taken off to leave only the
        // pizza's.
        linhas.pop_back();
        EXPECT_EQ(linhas, c.linhas) << c.pedido;
        const std::string venda = Venda(c.pedido, "ven_001");
        // The flavours and the drink (6.00) add up to the site's total.
        EXPECT_EQ(Valor("SELECT sum(ite_005) - 6 FROM vendaitem WHERE ven_001 = $1", {venda}), c.total)
            << c.pedido;
        EXPECT_EQ(Valor("SELECT sum(ite_005) FROM vendaitem WHERE ven_001 = $1", {venda}),
                  Venda(c.pedido, "ven_009"))
            << c.pedido;

        // Every flavour points at the one parent row of its dish, which names the dish's product; the
        // dish and the drink have none.
        EXPECT_EQ(Valor("SELECT count(DISTINCT touch_pai) || '|' || count(*) || '|' || min(item_fracionado) "
                        "FROM vendaitem WHERE ven_001 = $1 AND tipo_produto = 1",
                        {venda}),
                  "1|" + std::to_string(c.linhas.size() - 1) + "|1")
            << c.pedido;
        // The check before proved that the flavours share one parent, so max simply picks it.
        EXPECT_EQ(Valor("SELECT p.ven_001 || ' ' || m.mat_004 || ' ' || p.descricao FROM vendatouchpai p "
                        "JOIN materiais m ON m.mat_001 = p.mat_001 WHERE p.id = (SELECT max(touch_pai) FROM "
                        "vendaitem "
                        "WHERE ven_001 = $1)",
                        {venda}),
                  venda + " 105 Pizza Grande Meio a Meio")
            << c.pedido;
        // Exactly two lines have no parent, the dish and the drink. The dish is not linked to its
        // own parent row.
        EXPECT_EQ(Valor("SELECT count(*) FROM vendaitem WHERE ven_001 = $1 AND tipo_produto = 0 AND "
                        "touch_pai IS NULL",
                        {venda}),
                  "2");
    }
}

// Two dishes with complements in one order: each flavour goes under its own dish.
TEST_F(IntegracaoEcommerceTest, ComplementosSobOPratoDeCadaUm) {
    // A dish without complements stands between the two that have them, so a parent taken from the
    // wrong position or carried over from the dish before would show.
    CriarPedido({{"idPedido", 911},
                 {"tipo", "normal"},
                 {"itens",
                  {Prato("X-Burguer", 1, 20, "401", {Complemento("Bacon Extra", 1, 3, "502")}),
                   Prato("Refrigerante", 1, 6, "201"),
                   Prato("X-Salada", 1, 18, "402",
                         {Complemento("Ovo", 1, 2, "503"), Complemento("Queijo", 1, 2, "504")})}}});
    EXPECT_FALSE(Importar());
    // Each entry reads line code, then the code of the parent's product, or a dash where the line
    // has no parent.
    EXPECT_EQ(
        Valor("SELECT string_agg(m.mat_004 || '>' || coalesce(pm.mat_004, '-'), ',' ORDER BY i.ite_001) "
              "FROM vendaitem i JOIN materiais m ON m.mat_001 = i.mat_001 "
              "LEFT JOIN vendatouchpai p ON p.id = i.touch_pai LEFT JOIN materiais pm ON pm.mat_001 = "
              "p.mat_001 "
              "WHERE i.ven_001 = $1",
              {Venda(911, "ven_001")}),
        "401>-,502>401,201>-,402>-,503>402,504>402");
}

// However many dishes an order has, its products, lines and payment go to the database in the same
// number of round trips: importing a ten-dish order costs what a one-dish order costs.
TEST_F(IntegracaoEcommerceTest, PedidoDeMuitosPratosCustaAsMesmasIdasAoBanco) {
    // Each call takes the next number, so no two orders share one and all go through the full
    // import.
    int64_t proximo = 760;
    auto importar = [&](int pratos) {
        const int64_t pedido = ++proximo;
        Json itens = Json::array();
        for (int k = 1; k <= pratos; ++k) {
            const std::string n = std::to_string(k);
            // Known and unknown products alike, and one without a code of its own.
            const std::string codigo = k % 3 == 0 ? ""
                                       : k % 2    ? "LT-" + std::to_string(pedido) + "-" + n
                                                  : "401";
            itens.push_back(
                Prato("Lanche " + n, 1, 10, codigo,
                      {Complemento("Adicional " + n, 1, 2, "AD-" + std::to_string(pedido) + "-" + n)},
                      "sem cebola " + n));
        }
        CriarPedido({{"idPedido", pedido},
                     {"tipo", "normal"},
                     {"cliente", {{"nome", "Ana Ribeiro"}, {"telefone", "(11) 97777-1234"}}},
                     {"itens", itens}});
        // The counter runs for the whole life of the connection, so only the difference around the
        // import counts.
        const int64_t antes = dm.conexao.IdasAoServidor();
        EXPECT_FALSE(Importar());
        const int64_t idas = dm.conexao.IdasAoServidor() - antes;
        // One line for each dish and one for its complement. Without this check an import that
        // wrote nothing would look cheap.
        EXPECT_EQ(Linhas(pedido).size(), static_cast<size_t>(2 * pratos)) << pedido;
        return idas;
    };
    importar(1);  // the customer and what a connection reads once
    const int64_t um = importar(1);
    const int64_t dez = importar(10);
    // Equality is the point of the test: one query made for each dish would add round trips to the
    // second figure. The upper limit below guards against both figures growing together.
    EXPECT_EQ(dez, um) << "one dish: " << um << ", ten dishes: " << dez;
    // The run's own reads and, for the order, the check that it is no sale yet and the writer's two,
    // its new products and the dishes' parent rows among them.
    EXPECT_LE(um, 4);
}

// The write of an order of known products takes two round trips and at most ten statements: the
// same for one dish as for ten dishes each with a complement under it (their parent rows included),
// paid by a code the store did not map to a form (the default form).
TEST_F(IntegracaoEcommerceTest, EscritaDoPedidoEmDuasIdasDeQualquerTamanho) {
    // With both products already registered, the measured writes have no product to create.
    banco.Executar(
        "INSERT INTO materiais (mat_001, emp_001, mat_003, mat_004, mat_008) VALUES "
        "(1, 1, 'X-BURGUER', '401', 28), (2, 1, 'BACON EXTRA', '502', 5)");
    // The orders are handed straight to GravarVenda, so neither the site nor the rest of a run
    // enters the counts.
    TIntegracaoEcommerce ecommerce(dm, &painel);
    int64_t proximo = 600;
    auto gravar = [&](int pratos, bool comComplemento) {
        const int64_t id = ++proximo;
        Json itens = Json::array();
        for (int k = 0; k < pratos; ++k) {
            Json complementos = Json::array();
            if (comComplemento)
                complementos.push_back(
                    {{"nome", "Bacon Extra"}, {"qtde", 1}, {"valor", 5}, {"codigoPDV", "502"}});
            itens.push_back({{"nomePrato", "X-Burguer"},
                             {"qtde", 1},
                             {"valor", 28},
                             {"codigoPDV", "401"},
                             {"complementos", complementos}});
        }
        // The order, the customer and the dishes are built by the same FromJsonString parsers that
        // take the site's format, and put together by hand as three separate documents. The total
        // stays at 33 whatever the number of dishes; the counts under test do not depend on it.
        auto pedido = TIntegracaoEcommerce::TPedido::FromJsonString(Json{
            {"idPedido", id},
            {"formaPagamento", comComplemento ? 11 : 1},
            {"total", 33},
            {"frete", 5}}.dump());
        pedido->Fcliente = ecommerce::TECommercePedidosCliente::FromJsonString(
            Json{{"nome", "Ana Ribeiro"}, {"telefone", "(11) 97777-" + std::to_string(id)}}.dump());
        pedido->Fitems = ecommerce::TECommercePedido::FromJsonString(Json{{"Items", itens}}.dump());
        // Read after the order has been built and right before the write, so that only GravarVenda
        // is measured.
        const int64_t idas = dm.conexao.IdasAoServidor(), comandos = dm.conexao.ComandosExecutados();
        const TResultadoPedido resultado = ecommerce.GravarVenda(*pedido, false);
        EXPECT_TRUE(resultado.Gravado()) << resultado.motivo;
        return std::pair{dm.conexao.IdasAoServidor() - idas, dm.conexao.ComandosExecutados() - comandos};
    };
    gravar(1, true);  // what a connection prepares and reads once
    const auto um = gravar(1, false);
    // The heavier order differs in everything that could cost more: ten dishes, complements,
    // parent rows and a payment code without a form of its own.
    const auto dez = gravar(10, true);
    EXPECT_EQ(um.first, 2);
    EXPECT_LE(um.second, 10);
    // Compares the pair, so the number of statements must be equal as well as the number of round
    // trips.
    EXPECT_EQ(dez, um);
    // proximo still holds the number of the last order, the one with ten dishes and ten
    // complements.
    EXPECT_EQ(Linhas(proximo).size(), 20u);
    // That order was paid with code 11, so it must end up with 17, the store's default form.
    EXPECT_EQ(
        Valor("SELECT p.id_formapgto FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda "
              "WHERE v.pedido_ifood = $1",
              {std::to_string(proximo)}),
        "17");
    // Each complement under its own dish's parent row.
    EXPECT_EQ(Valor("SELECT count(DISTINCT p.id) FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 "
                    "JOIN vendatouchpai p ON p.id = i.touch_pai AND p.ven_001 = v.ven_001 AND p.mat_001 = 1 "
                    "WHERE v.pedido_ifood = $1 AND i.mat_001 = 2 AND i.item_fracionado = 1",
                    {std::to_string(proximo)}),
              "10");
}

// Codes 1 and 2 have a form of their own. The codes 3, 11 and 0 have none and fall back to 17, the
// default form.
TEST_F(IntegracaoEcommerceTest, FormaDePagamentoDoCodigoDoSite) {
    struct Caso {
        int64_t pedido;
        int forma;
        const char* gravada;
    } casos[] = {{821, 1, "1"}, {822, 2, "2"}, {823, 3, "17"}, {824, 11, "17"}, {825, 0, "17"}};
    for (const Caso& c : casos)
        CriarPedido({{"idPedido", c.pedido}, {"tipo", "normal"}, {"alterar", {{"formaPagamento", c.forma}}}});
    EXPECT_FALSE(Importar());
    for (const Caso& c : casos)
        EXPECT_EQ(Valor("SELECT id_formapgto FROM venda_pag_antecipado WHERE id_venda = $1",
                        {Venda(c.pedido, "ven_001")}),
                  c.gravada)
            << c.pedido;

    // Without a default payment form the payment keeps form 0.
    banco.Executar("DELETE FROM formapgto WHERE for_001 = 17");
    CriarPedido({{"idPedido", 826}, {"tipo", "normal"}, {"alterar", {{"formaPagamento", 11}}}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(
        Valor("SELECT id_formapgto FROM venda_pag_antecipado WHERE id_venda = $1", {Venda(826, "ven_001")}),
        "0");
}

// The site may put a bare false among the entries of its lists. At the start or at the end, it
// must not make the order unreadable.
TEST_F(IntegracaoEcommerceTest, ListaDePratosComFalsoAvulso) {
    CriarPedido({{"idPedido", 831}, {"tipo", "normal"}, {"falso", "inicio"}});
    CriarPedido({{"idPedido", 832}, {"tipo", "normal"}, {"falso", "fim"}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 2);
}

// Only the stray entries go: a field whose value is false, beside them, keeps the dish's values.
TEST_F(IntegracaoEcommerceTest, CampoFalsoAoLadoDoFalsoAvulso) {
    // The dish and its complement each have a real field whose value is false. Removing every
    // false without looking at where it stands would damage them.
    Json prato = Prato("X-Salada", 2, 15, "401", {Complemento("Ovo", 1, 2.5, "502")});
    prato["adicionalGratis"] = false;
    prato["complementos"][0]["adicionalGratis"] = false;
    for (const char* falso : {"inicio", "fim"}) {
        // Each position gets its own number, as the first order is already in the database when
        // the second is imported.
        const int64_t pedido = std::string(falso) == "inicio" ? 833 : 834;
        CriarPedido({{"idPedido", pedido}, {"tipo", "normal"}, {"falso", falso}, {"itens", {prato}}});
        EXPECT_FALSE(Importar()) << falso;
        // Quantities and prices come through whole: 2 at 15.00 make 30.00, and the complement,
        // taken twice, makes 5.00.
        EXPECT_EQ(Linhas(pedido),
                  (std::vector<std::vector<std::string>>{{"2.000", "15.00", "30.00", "0", "401"},
                                                         {"2.000", "2.50", "5.00", "1", "502"}}))
            << falso;
    }
}

// The token is derived from the e-mail without its blanks, so the site accepts the store either way.
TEST_F(IntegracaoEcommerceTest, EmailComBrancosNoFim) {
    // emp_014 holds the store's e-mail. The blanks are added in the database, where the import
    // reads it.
    banco.Executar("UPDATE empresas SET emp_014 = emp_014 || '   ' WHERE emp_001 = 1");
    CriarPedido({{"idPedido", 841}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
}

TEST_F(IntegracaoEcommerceTest, SenhaDoClienteNuncaAparece) {
    const std::string senha = "Segredo-do-Cliente-8472";
    // The password is put into the customer's data on the site, so it is there when the import
    // fetches the customer.
    CriarPedido({{"idPedido", 851}, {"tipo", "normal"}, {"cliente", {{"senha", senha}}}});
    EXPECT_FALSE(Importar());
    // The order must have been imported, otherwise the customer's answer might not have passed
    // through and the search below would prove nothing.
    ASSERT_EQ(Contar("venda"), 1);
    // Gathers the places where text can surface: the general log, the site's log, the panel and
    // the sandbox's own output.
    std::string tudo = pasta.LerLog() + LogSite();
    for (const std::string& linha : painel.Linhas) tudo += linha + "\n";
    for (const std::string& linha : sandbox.Saida()) tudo += linha + "\n";
    EXPECT_EQ(tudo.find(senha), std::string::npos);
    EXPECT_FALSE(PedidoSite(851)["cliente"].contains("senha"));
    // The customer's answer is left out of the log, its address is not.
    EXPECT_NE(LogSite().find("_dadosCliente.php"), std::string::npos);
}

// The header, the customer, the products and the lines are one transaction. A failure at a late
// line must take back what was written before it, and the site may be told only once the sale is
// there for good.
TEST_F(IntegracaoEcommerceTest, FalhaDepoisDoCabecalhoNaoDeixaNadaNemAvisaOSite) {
    // The trigger lets the dish through and raises an error at the first complement, so the
    // failure comes when part of the order has already been accepted by the server.
    banco.Executar(R"SQL(
CREATE FUNCTION falhar_complemento() RETURNS trigger AS $$
BEGIN
  IF NEW.tipo_produto = 1 THEN RAISE EXCEPTION 'falha simulada na linha'; END IF;
  RETURN NEW;
END $$ LANGUAGE plpgsql;
CREATE TRIGGER falhar_complemento BEFORE INSERT ON vendaitem FOR EACH ROW EXECUTE FUNCTION falhar_complemento();
)SQL");
    CriarPedido({{"idPedido", 861}, {"tipo", "normal"}});
    EXPECT_TRUE(Importar());
    // The customer and the products are checked too: created for this order, they must vanish with
    // it.
    for (const char* tabela : {"venda", "vendaitem", "venda_pag_antecipado", "clientes", "materiais"})
        EXPECT_EQ(Contar(tabela), 0) << tabela;
    // None of the three notices was sent. Had the site marked the order as imported, later runs
    // would skip it and the order would be lost.
    EXPECT_EQ(Chamadas("_integracaoPedido.php"), 0u);
    EXPECT_EQ(Chamadas("_clienteIntegrado.php"), 0u);
    EXPECT_EQ(Chamadas("_mudancaStatus.php"), 0u);
    EXPECT_TRUE(NoPainel("PEDIDO 861 NÃO INTEGRADO, venda NÃO gerada: os itens não puderam ser gravados: "));
    EXPECT_NE(LogSite().find("PEDIDO 861 NÃO INTEGRADO"), std::string::npos);
    EXPECT_EQ(PedidoSite(861)["integrado"], 0);

    // With the cause gone, the same order goes in on the next run without any repair, since
    // nothing was left on either side.
    banco.Executar("DROP TRIGGER falhar_complemento ON vendaitem");
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(PedidoSite(861)["integrado"], 1);
}

// When the site's answer to "imported" is lost, the next run tells it again instead of writing the
// order a second time.
TEST_F(IntegracaoEcommerceTest, AvisoPerdidoNaoDuplicaAVenda) {
    CriarPedido({{"idPedido", 871}, {"tipo", "normal"}});
    // The error hits only the first notice, sent when the sale has already been recorded.
    Falhar({{"caminho", "/gerente1/_integracaoPedido.php"}, {"tipo", "erro"}});
    // The run does not count as failed, because the sale is in the database; only the site does
    // not know it yet. The panel says so.
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(PedidoSite(871)["integrado"], 0);
    EXPECT_TRUE(NoPainel("PEDIDO 871: o site não confirmou a integração"));

    // The site still offers the order as new. The import finds its sale by the order number,
    // writes nothing and repeats the notice.
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(PedidoSite(871)["integrado"], 1);
    EXPECT_TRUE(NoPainel("PEDIDO 871 já integrado na venda " + Venda(871, "ven_001")));
}

// A partner's sale with the same order number is not taken for the site's.
TEST_F(IntegracaoEcommerceTest, VendaDoParceiroComOMesmoNumeroNaoImpede) {
    // The partner's sale agrees with the site's in number, channel and situation. Only usu_001_1
    // differs, 1 instead of 3, so the search for an existing sale has to include it.
    banco.Executar(
        "INSERT INTO venda (ven_001, canal, usu_001_1, pedido_ifood, sit_001, ven_004) "
        "VALUES (50, 2, 1, '881', 8, now())");
    CriarPedido({{"idPedido", 881}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    // The query names user 3 because the number alone would count the partner's sale too.
    EXPECT_EQ(Valor("SELECT count(*) FROM venda WHERE pedido_ifood = '881' AND usu_001_1 = 3"), "1");
}

// With the setting on, the sale is born confirmed and marked for printing, and the site is told
// situation 2 in addition to being told that the order is imported.
TEST_F(IntegracaoEcommerceTest, AceiteAutomatico) {
    TIniFile ini(pasta.Caminho() / "configuracao.ini");
    ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", "1");
    ini.Salvar();
    CriarPedido({{"idPedido", 891}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    EXPECT_EQ(Venda(891, "confirmou_ifood"), "t");
    EXPECT_EQ(Venda(891, "imprimir_automatico"), "t");
    const Json site = PedidoSite(891);
    EXPECT_EQ(site["situacao"], 2);
    EXPECT_EQ(site["integrado"], 1);
    // The change of status is a request of its own, separate from the notice of import.
    EXPECT_EQ(Requisicoes("/gerente1/_mudancaStatus.php")[0]["consulta"],
              "email=loja.teste%40exemplo.com.br&token=****3675&idPedido=891&situacao=2");
    // In preparation, the order has left the site's new orders.
    painel.Linhas.clear();
    EXPECT_FALSE(Importar());
    EXPECT_EQ(LinhasPainel("sem pedidos novos"), 1);
}

TEST_F(IntegracaoEcommerceTest, DespachoInformadoUmaVezSoParaVendasDoSite) {
    CriarPedido({{"idPedido", 601}, {"tipo", "normal"}});
    CriarPedido({{"idPedido", 603}, {"tipo", "normal"}});
    EXPECT_FALSE(Importar());
    // Situation 6 is what the dispatch selection looks for. Sale 603 stays at 8, the situation it
    // was imported with.
    banco.Executar("UPDATE venda SET sit_001 = 6 WHERE pedido_ifood = '601'");
    // The partner's dispatched sale 602 shares channel 2; the site has an order 602 of its own.
    banco.Executar(
        "INSERT INTO venda (ven_001, canal, usu_001_1, pedido_ifood, sit_001, ven_004) "
        "VALUES (60, 2, 1, '602', 6, now())");
    // Created after the import and not imported, so the site's order 602 has no sale of its own
    // here. Reporting the partner's sale would wrongly move this one to situation 3.
    CriarPedido({{"idPedido", 602}, {"tipo", "normal"}});

    TIntegracaoEcommerce ecommerce(dm, &painel);
    ecommerce.BuscarDespacho();
    EXPECT_EQ(PedidoSite(601)["situacao"], 3);
    EXPECT_EQ(PedidoSite(602)["situacao"], 1);
    EXPECT_EQ(PedidoSite(603)["situacao"], 1);
    EXPECT_EQ(Chamadas("_mudancaStatus.php"), 1u);
    // The site's answer is stored in retorno_despachar, and a sale with an answer there is no
    // longer selected. That is what keeps the second call from reporting it again.
    EXPECT_NE(Venda(601, "retorno_despachar"), "<NULL>");
    // The partner's row must stay without an answer: it was not reported to this site and still
    // waits for its own channel.
    EXPECT_EQ(Valor("SELECT retorno_despachar IS NULL FROM venda WHERE ven_001 = 60"), "t");

    ecommerce.BuscarDespacho();
    EXPECT_EQ(Chamadas("_mudancaStatus.php"), 1u);
}

TEST_F(IntegracaoEcommerceTest, StatusDaLojaEDosPedidos) {
    TIntegracaoEcommerce ecommerce(dm, &painel);
    EXPECT_TRUE(ecommerce.StatusLojaAberto());
    ecommerce.FecharLoja();
    EXPECT_FALSE(ecommerce.StatusLojaAberto());
    ecommerce.AbrirLoja();
    EXPECT_TRUE(ecommerce.StatusLojaAberto());
    EXPECT_EQ(Requisicoes("/gerente1/_testaLoja.php")[0]["consulta"],
              "email=loja.teste%40exemplo.com.br&token=****3675");

    CriarPedido({{"idPedido", 611}, {"tipo", "normal"}});
    // The four status methods have the same signature, so a pointer to member lets one loop go
    // through them in the order an operator would meet them.
    struct Caso {
        bool (TIntegracaoEcommerce::*status)(int64_t);
        int situacao;
    } casos[] = {{&TIntegracaoEcommerce::StatusEmPreparo, 2},
                 {&TIntegracaoEcommerce::StatusEntrega, 3},
                 {&TIntegracaoEcommerce::StatusEntregue, 4},
                 {&TIntegracaoEcommerce::StatusCancelado, 5}};
    for (const Caso& c : casos) {
        EXPECT_TRUE((ecommerce.*c.status)(611)) << c.situacao;
        // Response keeps the number the site answered to the last call, which for an accepted
        // change is the new situation.
        EXPECT_EQ(ecommerce.Response(), c.situacao);
        EXPECT_EQ(PedidoSite(611)["situacao"], c.situacao);
    }
    // An order the site does not know: it answers 0.
    EXPECT_FALSE(ecommerce.StatusEntregue(4242));
    EXPECT_EQ(ecommerce.Response(), 0);
}

// Changing the prefix changes the token derived from the e-mail, so the site refuses the store.
// For the list of new orders a refusal makes the whole run fail, unlike a refusal for a single
// customer.
TEST_F(IntegracaoEcommerceTest, CredencialRecusadaPeloSite) {
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("ecommerce", "token_prefix", "outro-pref");
    ini.Salvar(true);
    CriarPedido({{"idPedido", 621}, {"tipo", "normal"}});
    TIntegracaoEcommerce ecommerce(dm, &painel);
    ecommerce.Integrar();
    EXPECT_TRUE(ecommerce.Falhou());
    EXPECT_EQ(LinhasPainel("nao autorizado"), 1);
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_FALSE(ecommerce.StatusEmPreparo(621));
    // A refusal leaves -1, apart from the 0 of an order the site does not know.
    EXPECT_EQ(ecommerce.Response(), -1);
}

// A blank address is caught before anything is sent: the run fails with a line on the panel and
// the sandbox sees no request at all.
TEST_F(IntegracaoEcommerceTest, SiteNaoConfigurado) {
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("ecommerce", "url", "");
    ini.Salvar(true);
    TIntegracaoEcommerce ecommerce(dm, &painel);
    ecommerce.Integrar();
    EXPECT_TRUE(ecommerce.Falhou());
    EXPECT_TRUE(NoPainel("E-commerce não configurado"));
    EXPECT_EQ(Requisicoes("/").size(), 0u);
}

TEST_F(IntegracaoEcommerceTest, DadosDeDespachoParaODashboard) {
    TIntegracaoEcommerce ecommerce(dm, &painel);
    // The caller sends placeholders, and the store's own e-mail and token are put in their place
    // before the data goes out. The lower-case [token] is accepted as well, and the other fields
    // pass through untouched.
    EXPECT_TRUE(ecommerce.MotoboyAppDespachar(
        R"({"email":"[EMAIL]","token":"[token]","idPedido":601,"entregador":"João"})"));
    EXPECT_EQ(ecommerce.Resposta(), "INSERIDO COM SUCESSO");
    const Json recebidos =
        Json(sandbox.Controle("GET", "_sandbox/dashboard/recebidos?documento=rastreamento"));
    // The document as the dashboard received it: the store's real e-mail, a token that the sandbox
    // masks, and the accent of the name intact.
    ASSERT_EQ(recebidos.size(), 1u);
    EXPECT_EQ(recebidos[0]["json"]["email"], teste::EmailLoja);
    EXPECT_EQ(recebidos[0]["json"]["token"], "****3675");
    EXPECT_EQ(recebidos[0]["json"]["entregador"], "João");
    EXPECT_EQ(recebidos[0]["status"], 200);
    // The token is part of the data sent and must not reach the log. The address of the call is
    // there, so the request was logged and only its secret left out.
    EXPECT_EQ(LogSite().find(teste::TokenLoja), std::string::npos);
    EXPECT_NE(LogSite().find("/dashboard/_capturaRastreamento.php"), std::string::npos);

    // Sets a status 500 for the next document of this kind, to see a refusal by the dashboard come
    // back to the caller as false.
    sandbox.Controle("POST", "_sandbox/dashboard/respostas",
                     Json{{"documento", "rastreamento"}, {"status", 500}});
    EXPECT_FALSE(ecommerce.MotoboyAppDespachar(R"({"email":"[EMAIL]","token":"[TOKEN]"})"));
}

}  // namespace
}  // namespace pedivia
