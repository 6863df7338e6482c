// A whole order in a few statements: the order's products tied at once, its lines and its payments
// each written in one statement. What they store and log is what one call per product, line and
// payment stores and logs; a failure among them is reported and the order is undone; the product-0
// fallback still holds; a connection lost on the way is never a commit.
#include <gtest/gtest.h>

#include <regex>

#include "db/erro_banco.h"
#include "db/integracao_pedido.h"
#include "db/query.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::Moeda;
using teste::TLinhas;
using teste::TTestePedido;

// The order's products: known by their code or by their id, unknown, and one naming the code a
// product created just before it got.
const TProdutoPedido Produtos[] = {
    {"401", "l1", "X-Burguer", Moeda("28")},               // the point of sale's product 10, by its code
    {"", "202", "Suco", Moeda("12")},                      // product 41, by the id
    {"900", "c8e1-novo", "Açaí 500ml", Moeda("19.9")},     // unknown: created with the id as its code
    {"c8e1-novo", "c8e1-x", "Açaí 500ml", Moeda("19.9")},  // finds the one created just before
    {"901", "O'Brien \\ \"x\"", "Torta", Moeda("7")},      // unknown, quotes and a backslash in the code
    {"900", "c8e1-novo", "Açaí 500ml", Moeda("19.9")},     // the same as the third
};

// A line as the iFood import fills it.
void PreencherLinha(TPedidoItem& item, int32_t venda, int32_t sequencia, const TProdutoPedido& produto) {
    item.id_empresa = 1;
    item.id_venda = venda;
    item.sequencia = sequencia;
    item.ExternalCode = produto.ExternalCode;
    item.ExternalId = produto.ExternalId;
    item.descricao = produto.descricao;
    item.quantidade = Moeda(sequencia % 2 ? "2" : "0.333");
    item.valor_unitario = produto.valor_unitario;
    item.desconto = Moeda(sequencia == 3 ? "1.5" : "0");
    item.ite_008 = item.ite_011 = item.ite_012 = "N";
    item.ite_013 = 0;
    item.sit_001 = 4;
    item.item_nao_vinculado = produto.criado;
    item.touch_pai = sequencia == 2 ? 7 : -1;
    item.item_fracionado = sequencia == 4 ? 1 : 0;
    item.Tipo_produto = sequencia > 3 ? 1 : 0;
    item.obs = sequencia == 1   ? "sem cebola, 'bem' passado \\ \"já\""
               : sequencia == 5 ? std::string(520, 'o')  // longer than ITE_006: cut
                                : "";
}

class PedidoLoteTest : public TTestePedido {
protected:
    void SetUp() override {
        TTestePedido::SetUp();
        FBanco.Executar(
            "insert into materiais (mat_001, mat_003, mat_004) values (10, 'X-BURGUER', '401'), (41, 'SUCO', "
            "'202')");
    }

    // A header to hang lines and payments on, inside the order's transaction.
    int32_t Cabecalho(TIntegracaoPedido& pedido) {
        pedido.Inicializar();
        pedido.id_empresa = 1;
        pedido.pedido_ifood = "PED-" + std::to_string(++FPedidos);
        return static_cast<int32_t>(pedido.GravarPedido());
    }

    // The order written with one statement for all its products, lines and payments, or with one call
    // per product, line and payment; committed when nothing failed.
    void Gravar(bool emLote) {
        TIntegracaoPedido pedido(FDM);
        pedido.DefinirDir("IFOOD\\");
        pedido.IniciarTransacao();
        std::vector<TProdutoPedido> produtos(std::begin(Produtos), std::end(Produtos));
        TPedidoItem& item = pedido.Item;
        if (emLote) {
            item.ConsistirProdutos(produtos);
        } else {
            for (TProdutoPedido& p : produtos) {
                std::vector<TProdutoPedido> um = {p};
                item.ConsistirProdutos(um);
                p.criado = um[0].criado;
            }
        }
        const int32_t venda = Cabecalho(pedido);
        for (size_t i = 0; i < produtos.size(); ++i) {
            PreencherLinha(item, venda, static_cast<int32_t>(i + 1), produtos[i]);
            item.AdicionarPedidoItem();
            if (!emLote) {
                EXPECT_TRUE(item.GravarPedidoItens());
            }
        }
        if (emLote) {
            EXPECT_TRUE(item.GravarPedidoItens());
        }
        TPedidoPagamento& pagamento = pedido.Pagamento;
        for (const char* valor : {"50", "8.75"}) {
            pagamento.id_venda = venda;
            pagamento.id_empresa = 1;
            pagamento.id_formapgto = valor[0] == '5' ? 2 : 0;
            pagamento.valor = Moeda(valor);
            pagamento.data_hora = TDateTime::Codificar(2024, 5, 10, 19, 31, 0, 250);
            pagamento.id_situacao = 4;
            pagamento.code = valor[0] == '5' ? "OFFLINE" : "ON'LINE";
            pagamento.valor_adicional = Moeda(valor[0] == '5' ? "0.99" : "0");
            pagamento.FormaVinculada = true;
            pagamento.AdicionarPagamento();
            if (!emLote) pagamento.GravarPagamentos();
        }
        if (emLote) pagamento.GravarPagamentos();
        ASSERT_FALSE(pedido.Falhou()) << pedido.Falhas().front();
        pedido.ConfirmarTransacao();
        for (const TProdutoPedido& p : produtos) FCriados.push_back(p.criado);
    }

    // What an order stored, without the keys that differ from one database to the other.
    TLinhas Gravado() {
        TLinhas linhas = FBanco.Consultar(
            "select mat_001, emp_001, mat_003, mat_004, mat_008, uni_001, mtp_001, mat_009, id_setor, "
            "mat_021 "
            "from materiais order by mat_001");
        for (const auto& l : FBanco.Consultar(
                 "select ite_001, mat_001, ite_002, ite_003, ite_005, ite_006, ite_008, ite_011, ite_012, "
                 "ite_013, sit_001, desconto, item_nao_vinculado, touch_pai, item_fracionado, tipo_produto "
                 "from vendaitem order by ite_001"))
            linhas.push_back(l);
        for (const auto& l : FBanco.Consultar("select id_empresa, id_formapgto, valor, data_hora, "
                                              "id_situacao, code_ifood, forma_vinculada, "
                                              "valor_adicional from venda_pag_antecipado order by id"))
            linhas.push_back(l);
        return linhas;
    }

    // A log's text without its time stamps.
    static std::string SemHoras(const std::string& log) {
        static const std::regex horas("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d|\\d\\d:\\d\\d:\\d\\d");
        return std::regex_replace(log, horas, "H");
    }

    int FPedidos = 0;
    std::vector<bool> FCriados;
};

TEST_F(PedidoLoteTest, OrderInFewStatementsStoresAndLogsWhatOneByOneDoes) {
    Gravar(false);
    const TLinhas umAUm = Gravado();
    const std::string logUmAUm = LerLog("IFOOD\\");
    const std::vector<bool> criadosUmAUm = FCriados;

    FBanco.Executar(
        "delete from venda_pag_antecipado; delete from vendaitem; delete from venda; delete from clientes;"
        "delete from materiais where mat_001 not in (10, 41)");
    FCriados.clear();
    const int64_t idas = FDM.conexao.IdasAoServidor();
    Gravar(true);
    EXPECT_EQ(Gravado(), umAUm);
    EXPECT_EQ(SemHoras(LerLog("IFOOD\\").substr(logUmAUm.size())), SemHoras(logUmAUm));
    EXPECT_EQ(FCriados, criadosUmAUm);
    EXPECT_EQ(FCriados, (std::vector<bool>{false, false, true, false, true, false}));
    // The products (found, then created), the customer looked up with the sale's keys, the customer
    // row, the header, and the commit with the lines and the payments.
    EXPECT_LE(FDM.conexao.IdasAoServidor() - idas, 6);
}

// A product that cannot be created (its code does not fit) is left out alone: the others are created
// as one by one would, but no line of the order sells product 0: the order fails, naming the product,
// and nothing of it stays once it is undone.
TEST_F(PedidoLoteTest, ProductThatCannotBeCreatedFailsTheOrderAndNamesIt) {
    const int produtosAntes = Contar("materiais");
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    const std::string longo(61, 'x');
    std::vector<TProdutoPedido> produtos = {{"n1", "novo-1", "Primeiro", Moeda("1")},
                                            {"n2", longo, "Longo", Moeda("2")},
                                            {"n3", "novo-3", "Terceiro", Moeda("3")}};
    pedido.Item.ConsistirProdutos(produtos);
    EXPECT_EQ((std::vector<bool>{produtos[0].criado, produtos[1].criado, produtos[2].criado}),
              (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(pedido.Falhou());
    ASSERT_EQ(pedido.Falhas().size(), 1u);
    EXPECT_EQ(
        pedido.Falhas()[0].rfind("produto " + longo +
                                     " não pôde ser cadastrado: um valor não cabe na sua coluna do banco de "
                                     "dados (ERROR:  value too long",
                                 0),
        0u)
        << pedido.Falhas()[0];
    const int32_t venda = Cabecalho(pedido);
    for (size_t i = 0; i < produtos.size(); ++i) {
        PreencherLinha(pedido.Item, venda, static_cast<int32_t>(i + 1), produtos[i]);
        pedido.Item.AdicionarPedidoItem();
    }
    EXPECT_FALSE(pedido.Item.GravarPedidoItens());
    EXPECT_EQ(pedido.Falhas().size(), 1u);  // the product's own reason, not one per line
    pedido.DesfazerTransacao();
    EXPECT_EQ(Contar("vendaitem"), 0);
    EXPECT_EQ(Contar("materiais"), produtosAntes);
    const std::string log = LerLog();
    EXPECT_NE(log.find(" - TPedidoItem.ConsistirProdutos: um valor não cabe na sua coluna do banco de dados "
                       "(ERROR:  value too long"),
              std::string::npos)
        << log;
}

// A product lookup that fails fails the order: no line goes to product 0.
TEST_F(PedidoLoteTest, FailedProductLookupFailsTheOrder) {
    FBanco.Executar("alter table materiais rename column mat_004 to codigo_antigo");
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    std::vector<TProdutoPedido> produtos = {{"401", "l1", "X-Burguer", Moeda("28")}};
    pedido.Item.ConsistirProdutos(produtos);
    EXPECT_FALSE(produtos[0].criado);
    const int32_t venda = Cabecalho(pedido);
    PreencherLinha(pedido.Item, venda, 1, produtos[0]);
    pedido.Item.AdicionarPedidoItem();
    EXPECT_FALSE(pedido.Item.GravarPedidoItens());
    ASSERT_EQ(pedido.Falhas().size(), 2u);
    EXPECT_EQ(pedido.Falhas()[0].rfind(
                  "os produtos do pedido não puderam ser procurados: ERROR:  column \"mat_004\"", 0),
              0u);
    EXPECT_EQ(pedido.Falhas()[1].rfind(
                  "os produtos do pedido não puderam ser procurados: ERROR:  column \"mat_004\"", 0),
              0u);
    pedido.DesfazerTransacao();
    EXPECT_EQ(Contar("vendaitem"), 0);
    const std::string log = LerLog();
    EXPECT_NE(log.find(" - TPedidoItem.ConsistirProdutos: ERROR:  column \"mat_004\" does not exist"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - TPedidoItem.GetIdProduto: ERROR:  column \"mat_004\" does not exist"),
              std::string::npos)
        << log;
}

// One line or one payment that cannot be written fails its whole statement, which goes with the
// commit: the commit raises, the failure is logged and reported as the one-by-one call reports it, and
// nothing of the order stays.
TEST_F(PedidoLoteTest, FailingLineOrPaymentIsReportedAndTheOrderIsUndone) {
    for (bool linha : {true, false}) {
        SCOPED_TRACE(linha ? "line" : "payment");
        TIntegracaoPedido pedido(FDM);
        pedido.DefinirDir("IFOOD\\");
        pedido.IniciarTransacao();
        const int32_t venda = Cabecalho(pedido);
        for (int32_t sequencia : {1, 2, 3}) {
            PreencherLinha(pedido.Item, venda, sequencia, Produtos[0]);
            if (linha && sequencia == 2) pedido.Item.ite_008 = "NN";  // a code: never cut
            pedido.Item.AdicionarPedidoItem();
        }
        EXPECT_TRUE(pedido.Item.GravarPedidoItens());
        TPedidoPagamento& pagamento = pedido.Pagamento;
        pagamento.id_venda = venda;
        pagamento.id_formapgto = 1;
        pagamento.code = "OFFLINE";
        pagamento.AdicionarPagamento();
        if (!linha) pagamento.code = std::string(51, 'c');  // longer than CODE_IFOOD takes
        pagamento.AdicionarPagamento();
        pagamento.GravarPagamentos();
        EXPECT_FALSE(pedido.Falhou());
        EXPECT_THROW(pedido.ConfirmarTransacao(), EDatabaseError);
        ASSERT_EQ(pedido.Falhas().size(), 1u);
        const char* esperada =
            linha ? "os itens não puderam ser gravados: um valor não cabe na sua coluna do banco de dados "
                    "(ERROR:  value too long for type character(1)"
                  : "os pagamentos não puderam ser gravados: um valor não cabe na sua coluna do banco de "
                    "dados (ERROR:  value too long";
        EXPECT_EQ(pedido.Falhas()[0].rfind(esperada, 0), 0u) << pedido.Falhas()[0];
        pedido.DesfazerTransacao();
        EXPECT_EQ(FBanco.Consultar("select (select count(*) from venda), (select count(*) from vendaitem), "
                                   "(select count(*) from venda_pag_antecipado)"),
                  (TLinhas{{"0", "0", "0"}}));
    }
    const std::string log = LerLog("IFOOD\\");
    EXPECT_NE(log.find(" - TPedidoItem.GravarPedidoItem: um valor não cabe na sua coluna do banco de dados "
                       "(ERROR:  value too long"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - INSERT INTO VENDAITEM ("), std::string::npos) << log;
    EXPECT_EQ(log.find("ITEM GRAVADO"), std::string::npos) << "no line was written" << log;
}

// The connection goes away after the header: the kept lines and payments, the writes left for the
// commit and the commit itself all fail, and the point of sale has nothing of the order.
TEST_F(PedidoLoteTest, ConnectionLostMidOrderIsNeverACommit) {
    for (bool antesDoCommit : {false, true}) {
        SCOPED_TRACE(antesDoCommit ? "just before the commit" : "after the header");
        TIntegracaoPedido pedido(FDM);
        pedido.IniciarTransacao();
        const int32_t venda = Cabecalho(pedido);
        ASSERT_GT(venda, 0);
        auto derrubar = [this] {
            FBanco.Executar(
                "select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() "
                "and application_name = 'Pedivia'");
        };
        if (!antesDoCommit) derrubar();
        PreencherLinha(pedido.Item, venda, 1, Produtos[0]);
        pedido.Item.AdicionarPedidoItem();
        pedido.Item.GravarPedidoItens();
        pedido.Pagamento.id_venda = venda;
        try {
            pedido.Pagamento.AdicionarPagamento();  // the default form is looked up
            pedido.Pagamento.GravarPagamentos();
        } catch (const EDatabaseError&) {
        }
        TQuery atualizar(FDM.conexao);
        atualizar.SQL("UPDATE VENDA SET pedido_integracao_finalizou = true WHERE VEN_001 = :VEN_001");
        atualizar.ParamByName("VEN_001").AsInteger(venda);
        try {
            atualizar.ExecSQLAoConfirmar();
        } catch (const EDatabaseError&) {
        }
        if (antesDoCommit) derrubar();
        EXPECT_THROW(pedido.ConfirmarTransacao(), EDatabaseError);
        pedido.DesfazerTransacao();
        EXPECT_EQ(FBanco.Consultar("select (select count(*) from venda), (select count(*) from vendaitem), "
                                   "(select count(*) from venda_pag_antecipado)"),
                  (TLinhas{{"0", "0", "0"}}));
    }
}

}  // namespace
}  // namespace pedivia
