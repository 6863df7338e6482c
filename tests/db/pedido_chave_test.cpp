// MAX+1 keys of sales, customers and products against a point of sale that takes the same key at the
// same moment: the writer's insert waits for the other row, fails on the duplicate key and is retried
// with the next key, inside a transaction or not.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "db/chave_nova.h"
#include "db/dm.h"
#include "db/integracao_pedido.h"
#include "db/query.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

struct CasoChave {
    const char* tabela;
    const char* linhaDoPdv;  // the row the point of sale inserts with the key the writer is about to use
    // Writes with the writer; answers the key it used.
    std::function<int64_t(TIntegracaoPedido&, TDM&)> gravar;
    const char* chaves;  // the keys of the table afterwards
};

const CasoChave Casos[] = {
    {"venda", "insert into venda (ven_001) values (1)",
     [](TIntegracaoPedido& p, TDM&) { return p.GravarPedido(); }, "select ven_001 from venda order by 1"},
    {"clientes", "insert into clientes (cli_001, cli_012) values (1, 'PDV')",
     [](TIntegracaoPedido& p, TDM&) {
         p.Cliente.telefone = "11 99999-0000";
         p.Cliente.id_cidade = 5;
         return p.Cliente.BuscarCliente();
     },
     "select cli_001 from clientes order by 1"},
    {"materiais", "insert into materiais (mat_001, mat_004) values (1, 'PDV')",
     [](TIntegracaoPedido& p, TDM& dm) {
         std::vector<TProdutoPedido> produtos = {{"novo", "novo", "NOVO", {}}};
         p.Item.ConsistirProdutos(produtos);
         EXPECT_TRUE(produtos[0].criado);
         TQuery q(dm.conexao);
         q.SQL("select mat_001 from materiais where mat_004 = 'novo'");
         return q.ValorInteiro("MAT_001");
     },
     "select mat_001 from materiais order by 1"},
};

class PedidoChaveTest : public TTestePedido {
protected:
    void SetUp() override {
        TTestePedido::SetUp();
        FBanco.Executar("delete from setor_estoque");
    }
};

TEST_F(PedidoChaveTest, KeyTakenByThePointOfSaleMeanwhileIsAllocatedAgain) {
    for (bool transacao : {false, true}) {
        for (const CasoChave& caso : Casos) {
            SCOPED_TRACE(std::string(caso.tabela) +
                         (transacao ? " in a transaction" : " statement by statement"));
            FBanco.Executar("delete from venda; delete from clientes; delete from materiais");
            // The point of sale's row, not yet committed: the writer's MAX+1 cannot see it.
            FBanco.Executar(std::string("BEGIN; ") + caso.linhaDoPdv);

            TIntegracaoPedido pedido(FDM);
            int64_t chave = 0;
            std::thread escritor([&] {
                if (transacao) pedido.IniciarTransacao();
                chave = caso.gravar(pedido, FDM);
                if (transacao) pedido.ConfirmarTransacao();
            });
            bool bloqueou = FBanco.EsperarBloqueio();
            FBanco.Executar("COMMIT");
            escritor.join();

            EXPECT_TRUE(bloqueou);
            EXPECT_EQ(chave, 2);
            EXPECT_FALSE(pedido.Falhou());
            EXPECT_EQ(FBanco.Consultar(caso.chaves), (TLinhas{{"1"}, {"2"}}));
        }
    }
}

// The products of an order created together meet a key the point of sale took meanwhile: they are
// created one by one after all, under the next free keys.
TEST_F(PedidoChaveTest, ProductsCreatedTogetherTakeTheNextKeysWhenThePointOfSaleTookOne) {
    for (bool transacao : {false, true}) {
        SCOPED_TRACE(transacao ? "in a transaction" : "statement by statement");
        FBanco.Executar("delete from materiais");
        FBanco.Executar("BEGIN; insert into materiais (mat_001, mat_004) values (1, 'PDV')");
        TIntegracaoPedido pedido(FDM);
        std::vector<TProdutoPedido> produtos = {{"a", "novo-a", "A", {}}, {"b", "novo-b", "B", {}}};
        std::thread escritor([&] {
            if (transacao) pedido.IniciarTransacao();
            pedido.Item.ConsistirProdutos(produtos);
            if (transacao) pedido.ConfirmarTransacao();
        });
        bool bloqueou = FBanco.EsperarBloqueio();
        FBanco.Executar("COMMIT");
        escritor.join();

        EXPECT_TRUE(bloqueou);
        EXPECT_TRUE(produtos[0].criado);
        EXPECT_TRUE(produtos[1].criado);
        EXPECT_EQ(FBanco.Consultar("select mat_001, mat_004 from materiais order by 1"),
                  (TLinhas{{"1", "PDV"}, {"2", "novo-a"}, {"3", "novo-b"}}));
    }
}

TEST_F(PedidoChaveTest, WriterGivesUpAfterAFewDuplicates) {
    FBanco.Executar(R"SQL(
        CREATE SEQUENCE tentativas;
        CREATE FUNCTION sempre_duplicada() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
          PERFORM nextval('tentativas');
          RAISE unique_violation USING MESSAGE = 'duplicate key value violates unique constraint';
        END $$;
    )SQL");
    for (const CasoChave& caso : Casos) {
        SCOPED_TRACE(caso.tabela);
        FBanco.Executar(
            std::string("ALTER SEQUENCE tentativas RESTART; CREATE TRIGGER duplicada BEFORE INSERT ON ") +
            caso.tabela + " FOR EACH ROW EXECUTE FUNCTION sempre_duplicada()");
        TIntegracaoPedido pedido(FDM);
        pedido.IniciarTransacao();
        // Products are tried together once before each is tried on its own.
        int tentativas = TentativasChaveNova;
        if (std::string(caso.tabela) == "materiais") {
            std::vector<TProdutoPedido> produtos = {{"novo", "novo", "", {}}};
            pedido.Item.ConsistirProdutos(produtos);
            EXPECT_FALSE(produtos[0].criado);
            ++tentativas;
        } else {
            caso.gravar(pedido, FDM);
            EXPECT_TRUE(pedido.Falhou());
        }
        pedido.DesfazerTransacao();
        EXPECT_EQ(Valor("select last_value from tentativas"), std::to_string(tentativas));
        FBanco.Executar(std::string("DROP TRIGGER duplicada ON ") + caso.tabela);
    }
}

// A whole order whose keys the point of sale takes between its reads and its commit: the commit meets
// the duplicate, and the order is written again, whole, under the next keys.
TEST_F(PedidoChaveTest, WholeOrderWhoseKeyIsTakenBeforeItsCommitIsWrittenAgain) {
    FBanco.Executar("delete from venda; delete from clientes");
    FBanco.Executar("BEGIN; insert into venda (ven_001) values (1)");
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda pedido;
    pedido.cliente = [](TPedidoCliente& cliente) {
        cliente.telefone = "11 99999-0000";
        cliente.id_cidade = 5;
    };
    int cabecalhos = 0;
    pedido.aoGravarCabecalho = [&cabecalhos](int64_t) { ++cabecalhos; };
    pedido.marcarFinalizada = true;
    TResultadoPedido resultado;
    std::thread gravar([&] { resultado = escritor.IntegrarPedido(pedido); });
    const bool bloqueou = FBanco.EsperarBloqueio();
    FBanco.Executar("COMMIT");
    gravar.join();

    EXPECT_TRUE(bloqueou);
    ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
    EXPECT_EQ(resultado.id, 2);
    EXPECT_EQ(cabecalhos, 2);
    EXPECT_EQ(FBanco.Consultar("select ven_001, cli_001, pedido_integracao_finalizou from venda order by 1"),
              (TLinhas{{"1", std::nullopt, "f"}, {"2", "1", "t"}}));
    EXPECT_EQ(FBanco.Consultar("select cli_001, qtde_compra from clientes"), (TLinhas{{"1", "2"}}));
}

// Inside an order the sale's key is read with the customer lookup, before the customer is written: a
// key the point of sale takes in between is still replaced by the next one.
TEST_F(PedidoChaveTest, SaleKeyReadWithTheCustomerAndTakenMeanwhileIsAllocatedAgain) {
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    pedido.Cliente.telefone = "11 99999-0000";
    pedido.Cliente.id_cidade = 5;
    pedido.id_cliente = pedido.Cliente.BuscarCliente();
    FBanco.Executar("insert into venda (ven_001) values (1)");
    EXPECT_EQ(pedido.GravarPedido(), 2);
    EXPECT_FALSE(pedido.Falhou());
    pedido.ConfirmarTransacao();
    EXPECT_EQ(FBanco.Consultar("select ven_001, cli_001 from venda order by 1"),
              (TLinhas{{"1", std::nullopt}, {"2", "1"}}));
}

// The sale's keys fail to be read with the customer lookup: the customer is resolved and written all
// the same, and the keys fail where they always did, when the header is written.
TEST_F(PedidoChaveTest, SaleKeysThatCannotBeReadFailWithTheHeaderNotWithTheCustomer) {
    FBanco.Executar("ALTER SEQUENCE seq_venda_id RENAME TO seq_venda_id_fora");
    TIntegracaoPedido pedido(FDM);
    pedido.IniciarTransacao();
    pedido.Cliente.telefone = "11 99999-0000";
    pedido.Cliente.id_cidade = 5;
    EXPECT_EQ(pedido.Cliente.BuscarCliente(), 1);
    EXPECT_FALSE(pedido.Falhou());
    TQuery clientes(FDM.conexao);
    clientes.SQL("select count(*) as n from clientes where cli_012 = '11 99999-0000'");
    EXPECT_EQ(clientes.ValorInteiro("N"), 1) << "the order's transaction is still usable";
    try {
        pedido.GravarPedido();
        ADD_FAILURE() << "the keys were read";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("seq_venda_id"), std::string::npos) << e.what();
    }
    pedido.DesfazerTransacao();
    EXPECT_EQ(Contar("clientes"), 0);
}

}  // namespace
}  // namespace pedivia
