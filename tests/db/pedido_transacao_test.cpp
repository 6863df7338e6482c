// One order as a unit of work: a channel writes customer, header, lines and payments inside the writer's
// transaction and finds them all in the point of sale, or, when any write failed, none of them.
#include <gtest/gtest.h>

#include "db/erro_banco.h"
#include "db/integracao_pedido.h"
#include "db/query.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

// Writes whole orders through the sale writer, makes one chosen write fail and counts what is left
// in the database. The enum picks the write to break, and GravarPedidoInteiro turns that choice
// into a value too long for its column and ends in a commit or an undo. Rows are read through
// FBanco, a connection apart from the FDM one the writer uses, so only committed rows count. The
// later tests drive the writer step by step, for commit, undo, destruction, a failed statement and
// a lost connection.
enum class Falha { Nenhuma, InsercaoCliente, AtualizacaoCliente, Cabecalho, Linha, Pagamento };

class PedidoTransacaoTest : public TTestePedido {
protected:
    void SetUp() override {
        // The base creates the tables, so it has to run before the inserts. Customer 41 and
        // product 10 are the rows an order can find; the next ones created get 42 and 11.
        TTestePedido::SetUp();
        FBanco.Executar(
            "insert into clientes (cli_001, cli_002, cli_012, qtde_compra) values (41, 'ANTIGO', '11 "
            "5555-0000', 3);"
            "insert into materiais (mat_001, mat_003, mat_004) values (10, 'X-BURGUER', '401')");
    }

    // Writes an order of two lines (one of an unknown product) and one payment the way a channel does,
    // failing where asked, and commits it when no write failed; answers whether it was committed.
    bool GravarPedidoInteiro(Falha falha, bool clienteNovo = true) {
        TIntegracaoPedido pedido(FDM);
        pedido.IniciarTransacao();
        try {
            TPedidoCliente& cliente = pedido.Cliente;
            cliente.Inicializar();
            cliente.id_empresa = 1;
            cliente.nome_fantasia = cliente.razao = "Maria";
            // The phone decides between insert and update: the second number is the one stored for
            // customer 41, the first belongs to nobody. That is why one oversized cpf serves both
            // customer failures.
            cliente.telefone = clienteNovo ? "11 99999-0000" : "11 5555-0000";
            cliente.id_cidade = 5;
            if (falha == Falha::InsercaoCliente || falha == Falha::AtualizacaoCliente)
                cliente.cpf = std::string(21, '1');  // longer than CLI_004 takes
            pedido.id_cliente = cliente.BuscarCliente();

            pedido.Inicializar();
            pedido.id_empresa = 1;
            // Set again after Inicializar, so the header carries the customer whatever that call
            // does to the fields.
            pedido.id_cliente = cliente.id;
            pedido.id_usuario = 3;
            pedido.total = Currency::DeInteiro(40);
            pedido.tipo = "D";
            pedido.status = 8;
            pedido.canal = 1;
            pedido.data_hora = pedido.data_hora2 = TDateTime::Agora();
            pedido.pedido_ifood = falha == Falha::Cabecalho ? std::string(61, 'x') : "PED-1";
            int64_t venda = pedido.GravarPedido();
            // A failed header answers -1 and does not raise. There is then no sale to hang lines
            // and payments on, and the Falhou check below ends the order.
            if (venda > 0) {
                std::vector<TProdutoPedido> produtos = {
                    {"401", "401", "PRODUTO", Currency::DeInteiro(20)},
                    {"novo-999", "novo-999", "PRODUTO", Currency::DeInteiro(20)}};
                TPedidoItem& item = pedido.Item;
                item.id_empresa = 1;
                // Has to run before the lines are added: it creates novo-999 and sets criado,
                // which the loop copies into item_nao_vinculado.
                item.ConsistirProdutos(produtos);
                for (int i = 0; i < 2; ++i) {
                    item.id_empresa = 1;
                    item.id_venda = static_cast<int32_t>(venda);
                    item.sequencia = i + 1;
                    item.ExternalCode = item.ExternalId = produtos[i].ExternalId;
                    item.descricao = "PRODUTO";
                    item.quantidade = Currency::DeInteiro(1);
                    item.valor_unitario = Currency::DeInteiro(20);
                    item.sit_001 = 4;
                    item.item_nao_vinculado = produtos[i].criado;
                    // Only the first line is spoiled, so the good second line shows that it does
                    // not survive alone.
                    item.ite_008 = falha == Falha::Linha && i == 0 ? "NN" : "N";  // a code: never cut
                    item.AdicionarPedidoItem();
                }
                // The answer is not looked at here: a failure shows up in Falhou or at the commit.
                item.GravarPedidoItens();
                TPedidoPagamento& pagamento = pedido.Pagamento;
                pagamento.id_venda = static_cast<int32_t>(venda);
                pagamento.id_empresa = 1;
                // Zero makes AdicionarPagamento look up the default form, which the seed provides.
                pagamento.id_formapgto = 0;
                pagamento.valor = Currency::DeInteiro(40);
                pagamento.data_hora = TDateTime::Agora();
                pagamento.id_situacao = 4;
                pagamento.code = falha == Falha::Pagamento ? std::string(51, 'c') : "ONLINE";
                pagamento.AdicionarPagamento();
                pagamento.GravarPagamentos();
            }
        } catch (const std::exception&) {
            pedido.DesfazerTransacao();
            return false;
        }
        // Catches failures that were recorded without an exception, such as the header's -1,
        // before a commit is tried.
        if (pedido.Falhou()) {
            pedido.DesfazerTransacao();
            return false;
        }
        try {
            pedido.ConfirmarTransacao();
        } catch (const EDatabaseError&) {
            // The lines and payments go with the commit: their failure is recorded then.
            EXPECT_TRUE(pedido.Falhou());
            pedido.DesfazerTransacao();
            return false;
        }
        return true;
    }

    // One row of counts, in the order sales, lines, payments, customers, products. Before any
    // order it reads 0, 0, 0, 1, 1, the last two being customer 41 and product 10.
    TLinhas Linhas() {
        return FBanco.Consultar(
            "select (select count(*) from venda), (select count(*) from vendaitem), "
            "(select count(*) from venda_pag_antecipado), (select count(*) from clientes), "
            "(select count(*) from materiais)");
    }
};

TEST_F(PedidoTransacaoTest, CompleteOrderIsCommittedWhole) {
    EXPECT_TRUE(GravarPedidoInteiro(Falha::Nenhuma));
    // One sale, its two lines and one payment; customer 41 plus the new one; product 10 plus the
    // one created for novo-999.
    EXPECT_EQ(Linhas(), (TLinhas{{"1", "2", "1", "2", "2"}}));
    EXPECT_EQ(FBanco.Consultar(
                  "select v.cli_001, c.qtde_compra from venda v join clientes c on c.cli_001 = v.cli_001"),
              (TLinhas{{"42", "2"}}));
    // In line order: 401 was found as product 10, and novo-999 was created as 11.
    EXPECT_EQ(FBanco.Consultar("select mat_001 from vendaitem order by ite_001"), (TLinhas{{"10"}, {"11"}}));
}

TEST_F(PedidoTransacaoTest, AnyFailedWriteLeavesNoRowOfTheOrderBehind) {
    struct Caso {
        const char* nome;
        Falha falha;
        bool clienteNovo;
    };
    // All cases run on the same database, so a row left by one would also upset the counts of the
    // next. The payment case uses the known customer, so a customer update that went through must
    // be taken back too.
    const Caso casos[] = {
        {"insert of the customer", Falha::InsercaoCliente, true},
        {"update of the customer", Falha::AtualizacaoCliente, false},
        {"header", Falha::Cabecalho, true},
        {"first line", Falha::Linha, true},
        {"payment", Falha::Pagamento, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_FALSE(GravarPedidoInteiro(caso.falha, caso.clienteNovo));
        EXPECT_EQ(Linhas(), (TLinhas{{"0", "0", "0", "1", "1"}}));
        // The counts cannot show an undone update, so the customer's own columns are compared:
        // name, empty cpf and qtde_compra still 3.
        EXPECT_EQ(FBanco.Consultar("select cli_002, cli_004, qtde_compra from clientes"),
                  (TLinhas{{"ANTIGO", std::nullopt, "3"}}));
    }
}

TEST_F(PedidoTransacaoTest, OrderIsInvisibleToOthersUntilCommitted) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    EXPECT_TRUE(pedido.EmTransacao());
    pedido.id_empresa = 1;
    ASSERT_GT(pedido.GravarPedido(), 0);
    EXPECT_EQ(Contar("venda"), 0);
    pedido.ConfirmarTransacao();
    EXPECT_FALSE(pedido.EmTransacao());
    EXPECT_EQ(Contar("venda"), 1);
}

TEST_F(PedidoTransacaoTest, WriterGoneWithAnOpenTransactionTakesTheOrderBack) {
    {
        // The inner scope destroys the writer with neither commit nor undo. FDM's connection
        // outlives it, so a transaction left open would swallow the work of whoever uses the
        // connection next.
        TIntegracaoPedido pedido(FDM);
        pedido.IniciarTransacao();
        ASSERT_GT(pedido.GravarPedido(), 0);
    }
    EXPECT_FALSE(FDM.conexao.EmTransacao());
    EXPECT_EQ(Contar("venda"), 0);
}

TEST_F(PedidoTransacaoTest, ProductThatCannotBeCreatedFailsTheOrderInsteadOfSellingProductZero) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    int64_t venda = pedido.GravarPedido();
    TPedidoItem& item = pedido.Item;
    item.id_venda = static_cast<int32_t>(venda);
    item.sequencia = 1;
    item.ExternalCode = item.ExternalId = std::string(61, 'n');  // longer than MAT_004 takes: never cut
    item.descricao = "PRODUTO NOVO";
    item.quantidade = Currency::DeInteiro(1);
    std::vector<TProdutoPedido> produtos = {{item.ExternalCode, item.ExternalId, item.descricao, {}}};
    item.ConsistirProdutos(produtos);
    EXPECT_FALSE(produtos[0].criado);
    item.AdicionarPedidoItem();
    // The line was accepted by AdicionarPedidoItem although its product does not exist; the
    // refusal comes here, as false and not as an exception.
    EXPECT_FALSE(item.GravarPedidoItens());
    ASSERT_TRUE(pedido.Falhou());
    EXPECT_EQ(pedido.Falhas()[0].rfind("produto " + item.ExternalId + " não pôde ser cadastrado: ", 0), 0u)
        << pedido.Falhas()[0];
    pedido.DesfazerTransacao();
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("vendaitem"), 0);
    EXPECT_EQ(Contar("materiais"), 1);
}

TEST_F(PedidoTransacaoTest, CommitAfterAFailedStatementOfTheChannelRaisesAndKeepsNothing) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    ASSERT_GT(pedido.GravarPedido(), 0);
    // Runs on the writer's connection, hence inside the order's transaction, but outside the
    // writer's own methods.
    TQuery troco(FDM.conexao);
    troco.SQL("UPDATE VENDA SET COLUNA_QUE_NAO_EXISTE = 1");
    EXPECT_THROW(troco.ExecSQL(), EDatabaseError);
    // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error. The writer
    // must raise by itself, or the channel would take the order as stored.
    EXPECT_THROW(pedido.ConfirmarTransacao(), EDatabaseError);
    // No DesfazerTransacao was called: the failed commit alone closes the transaction.
    EXPECT_FALSE(FDM.conexao.EmTransacao());
    EXPECT_EQ(Contar("venda"), 0);
    // The connection is usable again, outside a transaction.
    EXPECT_GT(pedido.GravarPedido(), 0);
    EXPECT_EQ(Contar("venda"), 1);
}

TEST_F(PedidoTransacaoTest, ConnectionLostMidOrderWritesNothingOfTheRestOnItsOwn) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    int64_t venda = pedido.GravarPedido();
    ASSERT_GT(venda, 0);
    // FBanco ends the writer's session from outside; its own session goes on and is used for the
    // final count.
    FBanco.Executar(
        "select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() "
        "and application_name = 'Pedivia'");

    TPedidoItem& item = pedido.Item;
    item.id_venda = static_cast<int32_t>(venda);
    item.quantidade = Currency::DeInteiro(1);
    for (int sequencia : {1, 2, 3}) {
        item.sequencia = sequencia;
        item.AdicionarPedidoItem();
    }
    EXPECT_FALSE(item.GravarPedidoItens());
    TPedidoPagamento& pagamento = pedido.Pagamento;
    pagamento.id_venda = static_cast<int32_t>(venda);
    EXPECT_THROW(pagamento.AdicionarPagamento(), EDatabaseError);  // the default form is looked up
    // A form other than zero needs no lookup, so the payment can be added even with the connection
    // gone, and the failure moves to GravarPagamentos.
    pagamento.id_formapgto = 1;
    pagamento.AdicionarPagamento();
    EXPECT_THROW(pagamento.GravarPagamentos(), EDatabaseError);
    // The header went with the lost transaction, so work must not carry on as if it were still
    // open.
    EXPECT_THROW(pedido.GarantirTransacao(), EDatabaseError);
    EXPECT_THROW(pedido.ConfirmarTransacao(), EDatabaseError);
    // Undoing after the failed commit is allowed, and it leaves the recorded failures readable for
    // the checks below.
    pedido.DesfazerTransacao();
    // The lines' products, the payment form's lookup and the payments.
    ASSERT_EQ(pedido.Falhas().size(), 3u);
    EXPECT_EQ(pedido.Falhas()[0].rfind("os produtos do pedido não puderam ser procurados: ", 0), 0u)
        << pedido.Falhas()[0];
    EXPECT_EQ(pedido.Falhas()[1].rfind("os pagamentos não puderam ser gravados: ", 0), 0u)
        << pedido.Falhas()[1];
    EXPECT_EQ(pedido.Falhas()[2].rfind("os pagamentos não puderam ser gravados: ", 0), 0u)
        << pedido.Falhas()[2];
    EXPECT_EQ(FBanco.Consultar("select (select count(*) from venda), (select count(*) from vendaitem), "
                               "(select count(*) from venda_pag_antecipado)"),
              (TLinhas{{"0", "0", "0"}}));
}

TEST_F(PedidoTransacaoTest, NewTransactionStartsWithoutTheFailuresOfThePreviousOrder) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    pedido.pedido_ifood = std::string(61, 'x');
    EXPECT_EQ(pedido.GravarPedido(), -1);
    EXPECT_TRUE(pedido.Falhou());
    pedido.DesfazerTransacao();
    // Starting a transaction is what empties the failure list. Without that, the writer's second
    // order would be refused for the first one's failure.
    pedido.IniciarTransacao();
    EXPECT_FALSE(pedido.Falhou());
    pedido.pedido_ifood = "PED-2";
    EXPECT_GT(pedido.GravarPedido(), 0);
    pedido.ConfirmarTransacao();
    EXPECT_EQ(Contar("venda"), 1);
}

}  // namespace
}  // namespace pedivia
