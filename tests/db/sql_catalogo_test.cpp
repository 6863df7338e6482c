// The statement catalogue on the upgraded point-of-sale schema: every statement is accepted by the
// server, and the ones with behaviour of their own do what the sale writer and the reports rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>

#include "db/query.h"
#include "db/sql.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TTestePedido;

// Catalogue statements run through TQuery on FDM.conexao, while FBanco seeds and reads the rows
// with plain SQL of its own. The expected values therefore do not depend on the statement under
// test.
class SqlCatalogoTest : public TTestePedido {
protected:
    // Most members only return statement text, to be run by the caller. QtdeCompraCliente executes
    // its update itself, so the object needs the connection.
    TSQL sql{FDM.conexao};
};

// The text is kept as a function because the table is built before any fixture or connection
// exists. Each test passes its own TSQL when it wants the statement.
struct CasoTexto {
    const char* nome;
    std::function<std::string(const TSQL&)> texto;
};

// Two tests read this table: one plans each entry, the other picks entries by nome. Renaming an
// entry therefore means renaming it in porNumero as well. Statements that take arguments get
// sample ones here, since the extra conditions become part of the SQL and have to be planned with
// it.
const CasoTexto Textos[] = {
    {"InserirVenda", [](const TSQL& s) { return s.InserirVenda(); }},
    {"BuscarCliente", [](const TSQL& s) { return s.BuscarCliente(); }},
    {"InserirCliente", [](const TSQL& s) { return s.InserirCliente(); }},
    {"UpdateClienteCliente", [](const TSQL& s) { return s.UpdateClienteCliente(); }},
    {"BuscarCidade", [](const TSQL& s) { return s.BuscarCidade(); }},
    {"FormaPagamentoPadrao", [](const TSQL& s) { return s.FormaPagamentoPadrao(); }},
    {"BuscarProduto", [](const TSQL& s) { return s.BuscarProduto(); }},
    {"InserirMaterial", [](const TSQL& s) { return s.InserirMaterial(); }},
    {"BuscarProdutos", [](const TSQL& s) { return s.BuscarProdutos(); }},
    {"BuscarCategorias", [](const TSQL& s) { return s.BuscarCategorias(); }},
    {"BuscarPedido", [](const TSQL& s) { return s.BuscarPedido(); }},
    {"UpdatePedidoConnfirmado", [](const TSQL& s) { return s.UpdatePedidoConnfirmado(); }},
    {"UpdateCancelamentoPedido", [](const TSQL& s) { return s.UpdateCancelamentoPedido(); }},
    {"BuscarDespacho", [](const TSQL& s) { return s.BuscarDespacho(); }},
    {"BuscarProntoParaRetirar", [](const TSQL& s) { return s.BuscarProntoParaRetirar(); }},
    {"AtualizarBuscarDespacho", [](const TSQL& s) { return s.AtualizarBuscarDespacho(); }},
    {"BuscarVendaIFoodCanceladoOperador",
     [](const TSQL& s) { return s.BuscarVendaIFoodCanceladoOperador(); }},
    {"AtualizarVendaIFoodCanceladoOperador",
     [](const TSQL& s) { return s.AtualizarVendaIFoodCanceladoOperador(); }},
    {"AtualizarVendaIFoodCancelamentoSolicitado",
     [](const TSQL& s) { return s.AtualizarVendaIFoodCancelamentoSolicitado(); }},
    {"AtualizarVendaIFoodCancelamentoRecusado",
     [](const TSQL& s) { return s.AtualizarVendaIFoodCancelamentoRecusado(); }},
    {"BuscarConfirmacoesPendentes", [](const TSQL& s) { return s.BuscarConfirmacoesPendentes(); }},
    {"AtualizarConfirmacaoEnviada", [](const TSQL& s) { return s.AtualizarConfirmacaoEnviada(); }},
    {"BuscarDespachoSite", [](const TSQL& s) { return s.BuscarDespachoSite(); }},
    {"SelectCaixaFechado", [](const TSQL& s) { return s.SelectCaixaFechado(" AND INTEGRADO = FALSE"); }},
    {"UpdateCaixa", [](const TSQL& s) { return s.UpdateCaixa(); }},
    {"BuscarVenda hoje", [](const TSQL& s) { return s.BuscarVenda(TPeriodo::Hoje, ""); }},
    {"BuscarVenda parametros",
     [](const TSQL& s) {
         // The extra condition is pasted into the statement's WHERE clause, so it brings its own
         // leading AND. Its parentheses keep the OR from escaping the other conditions.
         return s.BuscarVenda(TPeriodo::Parametros,
                              " AND (V.STATUS_INTEGRACAO IS NULL OR V.STATUS_INTEGRACAO = 0 )");
     }},
    {"BuscarVendaItensNaoIntegrados",
     [](const TSQL& s) {
         // The alias V in the condition has to be one the statement declares, which planning it
         // checks.
         return s.BuscarVendaItensNaoIntegrados(TPeriodo::Parametros, " AND (V.SIT_001 = 1)");
     }},
    {"BuscarVendaItens", [](const TSQL& s) { return s.BuscarVendaItens(12, ""); }},
    {"UpdateVenda", [](const TSQL& s) { return s.UpdateVenda(); }},
    {"UpdateVendaItens", [](const TSQL& s) { return s.UpdateVendaItens(); }},
    {"Configuracao", [](const TSQL&) { return Configuracao(); }},
    {"AtualizarConfiguracaoSincronizacao", [](const TSQL&) { return AtualizarConfiguracaoSincronizacao(); }},
};

// The server plans every statement (names of tables and columns, syntax, parameter places).
TEST_F(SqlCatalogoTest, EveryStatementIsAcceptedByTheUpgradedSchema) {
    // SCOPED_TRACE names the entry in a failure message, and EXPECT lets the loop go on, so one
    // run reports all the rejected statements.
    for (const CasoTexto& caso : Textos) {
        SCOPED_TRACE(caso.nome);
        std::string texto = caso.texto(sql);
        TQuery q(FDM.conexao);
        // EXPLAIN without ANALYZE plans the statement and does not execute it. The inserts and
        // updates of the table can go through here without changing a row.
        q.SQL("EXPLAIN " + texto);
        // Planning needs something bound in every parameter place but no meaningful value, so all
        // of them are cleared.
        for (const std::string& nome : q.NomesParametros()) q.ParamByName(nome).Clear();
        EXPECT_NO_THROW(q.Open()) << texto;
    }
}

// A column added to one of these statements needs its parameter and a new number here. The
// expected counts are written by hand so that a forgotten or doubled parameter shows:
// InserirVendaItensComPais has 22, four more than the 18 of InserirVendaItens.
TEST_F(SqlCatalogoTest, InsertsBindEveryColumnToItsOwnParameter) {
    struct Caso {
        std::string texto;
        size_t parametros;
    };
    for (const Caso& caso : {Caso{sql.InserirVenda(), 34}, Caso{sql.InserirVendaItens(), 18},
                             Caso{sql.InserirVendaItensComPais(), 22}, Caso{sql.InserirVendaPagamentos(), 9},
                             Caso{sql.InserirCliente(), 17}, Caso{sql.UpdateClienteCliente(), 17},
                             Caso{sql.InserirMateriaisComChaves(), 4}}) {
        TQuery q(FDM.conexao);
        q.SQL(caso.texto);
        EXPECT_EQ(q.NomesParametros().size(), caso.parametros) << caso.texto;
    }
}

// A null counter is not treated as zero. It counts as one purchase already made, so the next one
// gives 2, while a stored 0 gives 1 and a stored 5 gives 6.
TEST_F(SqlCatalogoTest, PurchaseCounterStartsFromOneWhenNull) {
    struct Caso {
        const char* antes;
        const char* depois;
    };
    for (const Caso& caso : {Caso{nullptr, "2"}, Caso{"0", "1"}, Caso{"5", "6"}}) {
        // Each case inserts customer 7 again, so the row of the case before has to go first.
        FBanco.Executar("delete from clientes");
        // The explicit TValor gives both arms of the conditional a common type, as a plain char
        // pointer and nullopt have none. The cast to bigint gives the null parameter a type.
        FBanco.Executar("insert into clientes (cli_001, qtde_compra) values (7, $1::bigint)",
                        {caso.antes ? teste::TValor(caso.antes) : std::nullopt});
        sql.QtdeCompraCliente(7);
        EXPECT_EQ(Valor("select qtde_compra from clientes where cli_001 = 7"), caso.depois);
    }
}

// Zero and negative ids stand for a sale without a customer. The connection's command counter
// proves that no statement was sent, which is stricter than seeing that no row changed.
TEST_F(SqlCatalogoTest, PurchaseCounterRunsNothingWithoutACustomer) {
    // A customer numbered 0 really exists here, so an update sent with id 0 would find a row and
    // turn its 3 into 4.
    FBanco.Executar("insert into clientes (cli_001, qtde_compra) values (0, 3)");
    for (int64_t id : {0, -1, -7}) {
        int64_t antes = FDM.conexao.ComandosExecutados();
        sql.QtdeCompraCliente(id);
        EXPECT_EQ(FDM.conexao.ComandosExecutados(), antes) << id;
    }
    EXPECT_EQ(Valor("select qtde_compra from clientes where cli_001 = 0"), "3");
}

// The sector is the smallest id in setor_estoque, whatever the insertion order: 4, 2 and 9 give 2.
// With no sector registered the product still gets one, number 1.
TEST_F(SqlCatalogoTest, CreatedProductGoesToTheLowestStockSectorOrToOne) {
    struct Caso {
        const char* setores;
        const char* esperado;
    };
    for (const Caso& caso : {Caso{"", "1"}, Caso{"(4), (2), (9)", "2"}}) {
        FBanco.Executar("delete from setor_estoque; delete from materiais");
        // The empty case must skip the insert, because VALUES with nothing after it is a syntax
        // error.
        if (*caso.setores)
            FBanco.Executar(std::string("insert into setor_estoque (id_setor) values ") + caso.setores);
        TQuery q(FDM.conexao);
        q.SQL(sql.InserirMaterial());
        q.ParamByName("ID").AsInteger(1);
        q.ParamByName("ID_EMPRESA").AsInteger(1);
        q.ParamByName("DESCRICAO").AsString("PIZZA");
        q.ParamByName("CODIGO").AsString("P1");
        q.ParamByName("PRECO").AsCurrency(Currency::DeInteiro(30));
        q.ExecSQL();
        // Only id_setor varies between the cases. The other four columns are not among the
        // parameters bound above, so the caller relies on a created product getting these values
        // unasked.
        EXPECT_EQ(FBanco.Consultar("select id_setor, uni_001, mtp_001, mat_009, mat_021 from materiais"),
                  (teste::TLinhas{{caso.esperado, "1", "1", "0", "2"}}))
            << caso.setores;
    }
}

// Codes are not unique in materiais, so a caller must be ready for several rows. The two
// parameters are alternatives: X1 twice finds products 1 and 3, and X1 with X2 finds all three,
// each once.
TEST_F(SqlCatalogoTest, ProductLookupReturnsEveryProductWithTheCode) {
    FBanco.Executar(
        "insert into materiais (mat_001, mat_003, mat_004) values (1, 'A', 'X1'), (2, 'B', 'X2'), (3, 'C', "
        "'X1')");
    TQuery q(FDM.conexao);
    q.SQL(sql.BuscarProduto());
    q.ParamByName("CODIGO1").AsString("X1");
    q.ParamByName("CODIGO2").AsString("X1");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // CODIGO1 keeps X1 from the first run, so only the second code changes when the query is
    // opened again.
    q.ParamByName("CODIGO2").AsString("X2");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
}

// A product may be stored with an empty code, and a plain comparison would match it with an empty
// parameter. The lookup must exclude that, or a dish without a code would sell product 1.
TEST_F(SqlCatalogoTest, ProductLookupFindsNoProductByAnEmptyCode) {
    FBanco.Executar(
        "insert into materiais (mat_001, mat_003, mat_004) values (1, 'SEM CODIGO', ''), (2, 'B', 'X2')");
    TQuery q(FDM.conexao);
    q.SQL(sql.BuscarProduto());
    q.ParamByName("CODIGO1").AsString("");
    q.ParamByName("CODIGO2").AsString("");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    // One empty code beside a real one must not spoil the search nor bring in product 1: only
    // product 2 comes back.
    q.ParamByName("CODIGO2").AsString("X2");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

// A point-of-sale sale without an iFood number is never found, confirmed, cancelled or marked as one.
TEST_F(SqlCatalogoTest, EmptyIfoodNumberNamesNoSale) {
    // The stored number is the empty text and not null, so a condition that only compared
    // pedido_ifood with its parameter would match this row.
    FBanco.Executar(
        "insert into venda (ven_001, ven_004, sit_001, canal, pedido_ifood, ifood_status, ifood_confirmacao) "
        "values (1, now(), 2, 1, '', 0, 1)");
    // The whole row is cast to text, so the comparison at the end notices a change in any column
    // without listing them.
    const std::string antes = Valor("select venda::text from venda");
    // These are the statements that find a sale by its order number. A new statement of that kind
    // belongs in Textos and in this list.
    const std::string_view porNumero[] = {"BuscarPedido",
                                          "UpdatePedidoConnfirmado",
                                          "UpdateCancelamentoPedido",
                                          "AtualizarBuscarDespacho",
                                          "AtualizarVendaIFoodCanceladoOperador",
                                          "AtualizarVendaIFoodCancelamentoSolicitado",
                                          "AtualizarVendaIFoodCancelamentoRecusado",
                                          "AtualizarConfirmacaoEnviada"};
    size_t vistos = 0;
    for (const CasoTexto& caso : Textos) {
        if (std::find(std::begin(porNumero), std::end(porNumero), caso.nome) == std::end(porNumero)) continue;
        SCOPED_TRACE(caso.nome);
        ++vistos;
        TQuery q(FDM.conexao);
        q.SQL(caso.texto(sql));
        // Every parameter gets the empty text, not just the order number, so the loop needs no
        // knowledge of the names each statement uses.
        for (const std::string& nome : q.NomesParametros()) q.ParamByName(nome).AsString("");
        // rfind with position 0 tests only the start of the text. A selection has to begin exactly
        // with SELECT to be opened here; anything else is executed and judged by the rows it
        // affected.
        if (caso.texto(sql).rfind("SELECT", 0) == 0) {
            q.Open();
            EXPECT_TRUE(q.Eof());
            q.Close();
        } else {
            q.ExecSQL();
            EXPECT_EQ(q.RowsAffected(), 0);
        }
    }
    // Guards the names above: one that matches no entry of Textos would otherwise skip its
    // statement and leave the test passing.
    EXPECT_EQ(vistos, std::size(porNumero));
    EXPECT_EQ(Valor("select venda::text from venda"), antes);
}

// Sales 1 and 2 differ only in the look of their number, which must not matter. The rest each miss
// one condition: 3 and 7 are channel 1, 4 is from yesterday, 5 already has an answer in
// retorno_despachar and 6 is in situation 8, not 6.
TEST_F(SqlCatalogoTest, SiteDispatchSelectionTakesEveryChannelTwoSaleOfToday) {
    FBanco.Executar(
        "insert into venda (ven_001, ven_004, sit_001, canal, pedido_ifood, retorno_despachar, "
        "b_taxa_entrega) "
        "values (1, now(), 6, 2, 'SITE-1', null, null), (2, now(), 6, 2, '4711', null, null), "
        "(3, now(), 6, 1, 'IFOOD-1', null, true), (7, now(), 6, 1, 'IFOOD-RETIRADA', null, false), "
        "(4, now() - interval '1 day', 6, 2, 'ONTEM', null, null), (5, now(), 6, 2, 'RESPONDIDO', '202', "
        "null), "
        "(6, now(), 8, 2, 'PENDENTE', null, null)");
    // The ordering is appended to the returned text, so the statement must end where ORDER BY can
    // follow. The number is text, hence 4711 comes before SITE-1.
    EXPECT_EQ(FBanco.Consultar(sql.BuscarDespachoSite() + " order by 1"),
              (teste::TLinhas{{"4711"}, {"SITE-1"}}));
    // The other selection is the counterpart for channel 1. It takes sale 3 and leaves out the
    // pickup sale 7, whose b_taxa_entrega is false.
    EXPECT_EQ(FBanco.Consultar(sql.BuscarDespacho()), (teste::TLinhas{{"IFOOD-1"}}));
}

TEST_F(SqlCatalogoTest, SaleLinesSelectionKeepsTheExtraConditionBeforeTheStatusTest) {
    FBanco.Executar(
        "insert into vendaitem (ven_001, ite_001, mat_001, ite_002, ite_003, sit_001, status_integracao) "
        "values "
        "(12, 1, 101, 1, 10, 4, null), (12, 2, 102, 2, 5, 2, null), (12, 3, 103, 1, 7, 4, 1), "
        "(13, 1, 104, 1, 9, 4, null)");
    // The expected columns are sale, product, unit price and quantity, with the price ahead of the
    // quantity. Ordering by column 2 sorts by product.
    EXPECT_EQ(FBanco.Consultar(sql.BuscarVendaItens(12, "") + " order by 2"),
              (teste::TLinhas{{"12", "101", "10.00", "1.000"}, {"12", "103", "7.00", "1.000"}}));
    EXPECT_EQ(FBanco.Consultar(
                  sql.BuscarVendaItens(12, " AND (STATUS_INTEGRACAO IS NULL OR STATUS_INTEGRACAO = 0)  ")),
              (teste::TLinhas{{"12", "101", "10.00", "1.000"}}));
}

// Sale 1 alone passes for today: sale 2 has sit_001 0 and sale 3 is two days old.
TEST_F(SqlCatalogoTest, DashboardSalesOfTheDayRangeWithTheirSubtotal) {
    FBanco.Executar(
        "insert into venda (ven_001, ven_004, sit_001, canal, ven_007, ven_008, ven_009, ven_024, "
        "id_caixa_abertura) "
        "values (1, now(), 1, 1, 5, 8, 90, 'D', 3), (2, now(), 0, 1, 0, 0, 10, 'B', 3), "
        "(3, now() - interval '2 day', 1, 2, 0, 0, 20, 'M', 3)");
    TQuery q(FDM.conexao);
    q.SQL(sql.BuscarVenda(TPeriodo::Hoje, ""));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("IDVENDALOCAL").AsInteger(), 1);
    // The subtotal is worked back from the total: 90 less the delivery fee of 8 plus the discount
    // of 5 gives 87.00.
    EXPECT_EQ(q.FieldByName("subtotal").AsString(), "87.00");
    EXPECT_EQ(q.FieldByName("tipoVenda").AsString(), "DELIVERY");

    // Sale 1 also lies in this range, so it is the pasted channel condition that leaves sale 3
    // alone. Only the Parametros form has the two date parameters; Hoje takes today from the
    // statement itself.
    q.SQL(sql.BuscarVenda(TPeriodo::Parametros, " AND (V.CANAL = 2)"));
    q.ParamByName("DATA_INICIAL").AsDate(TDateTime::Hoje().SomarDias(-3));
    q.ParamByName("DATA_FINAL").AsDate(TDateTime::Hoje());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("IDVENDALOCAL").AsInteger(), 3);
}

// Session 11 is already integrated and session 12 closed yesterday, so each is shut out by a
// different condition.
TEST_F(SqlCatalogoTest, ClosedCashSessionsOfTheDayWithTheExtraCondition) {
    FBanco.Executar(
        "insert into caixa (id_caixa, id_situacao, id_usuario, data_fechamento, integrado) values "
        "(10, 2, 1, now(), false), (11, 2, 1, now(), true), (12, 2, 1, now() - interval '1 day', false)");
    TQuery q(FDM.conexao);
    q.SQL(sql.SelectCaixaFechado(" AND INTEGRADO = FALSE"));
    // The parameter is a bare date while data_fechamento holds a time too, so the statement has to
    // match the whole day.
    q.ParamByName("DATA").AsDate(TDateTime::Hoje());
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID_CAIXA").AsInteger(), 10);
    // The name comes from the user row that id_usuario 1 points at. The test does not insert it
    // and counts on the database having it.
    EXPECT_EQ(q.FieldByName("usu_002").AsString(), "ADMIN");
}

}  // namespace
}  // namespace pedivia
