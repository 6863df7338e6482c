// The item resolver, one line at a time: product lookup and creation by the channel's codes, the
// VENDAITEM row of a line, its log lines and its failures.
#include "db/pedido_item.h"

#include <gtest/gtest.h>

#include <regex>

#include "db/integracao_pedido.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::Moeda;
using teste::TLinhas;
using teste::TTestePedido;

// Runs each case against a real database through TPedidoItem, reached as the Item of a
// TIntegracaoPedido. A test fills the item's fields with PreencherLinha, may tie the product with
// Consistir, then writes the line with Gravar and reads the row, the log or pedido.Falhas() back.
// The fields live on the shared item, so what one line sets can still be there for the next.
class PedidoItemTest : public TTestePedido {
protected:
    void SetUp() override {
        TTestePedido::SetUp();
        // Key 41 is the highest on purpose: a created product takes the highest key plus one, so
        // the first one made in a test is 42.
        FBanco.Executar(
            "insert into materiais (mat_001, mat_003, mat_004) values (10, 'X-BURGUER', '401'), (41, 'SUCO', "
            "'202')");
    }

    // Declared before item, which is a reference into it: members are initialized in declaration
    // order.
    TIntegracaoPedido pedido{FDM};
    TPedidoItem& item = pedido.Item;

    // A line as the iFood import fills it.
    void PreencherLinha(const std::string& codigo, const char* quantidade, const char* preco) {
        item.id_empresa = 1;
        item.id_venda = 1;
        // Moves on with each fill and is stored as ite_001, so the first line of a test is row 1,
        // the second row 2, even when an earlier one failed to be written.
        ++item.sequencia;
        item.ExternalCode = codigo;
        // Both codes get the same value; a test that needs them to differ, or one of them empty,
        // changes them after this call. The fields obs, desconto, item_fracionado and
        // item_nao_vinculado are not touched here either.
        item.ExternalId = codigo;
        item.descricao = "X-BURGUER";
        item.quantidade = Moeda(quantidade);
        item.valor_unitario = Moeda(preco);
        item.ite_008 = item.ite_011 = item.ite_012 = "N";
        item.ite_013 = 0;
        item.sit_001 = 4;
        item.touch_pai = -1;
        item.Tipo_produto = 0;
    }

    // Ties the product of the fields as an order of one product; whether it was created.
    bool Consistir() {
        // The answer comes back in the element's criado, so the list must outlive the call. False
        // means either that the product already existed or that its creation failed;
        // pedido.Falhou() tells the two apart.
        std::vector<TProdutoPedido> produtos = {
            {item.ExternalCode, item.ExternalId, item.descricao, item.valor_unitario}};
        item.ConsistirProdutos(produtos);
        return produtos[0].criado;
    }
    // Writes the line of the fields on its own.
    bool Gravar() {
        // The first call only queues the line and the second writes whatever is queued, so a line
        // a test queued beforehand goes in the same batch and shares its result.
        item.AdicionarPedidoItem();
        return item.GravarPedidoItens();
    }
    // The product a line of these codes goes to.
    std::string ProdutoDaLinha(const std::string& codigo, const std::string& id) {
        PreencherLinha("", "1", "5");
        item.ExternalCode = codigo;
        item.ExternalId = id;
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(Gravar());
        return Valor("select mat_001 from vendaitem where ven_001 = 1 and ite_001 = $1",
                     {std::to_string(item.sequencia)});
    }

    // Columns come back as text in the database's own format, such as 2.000 for a quantity, and a
    // null as std::nullopt.
    TLinhas Linha(int sequencia, const std::string& colunas) {
        return FBanco.Consultar("select " + colunas + " from vendaitem where ven_001 = 1 and ite_001 = $1",
                                {std::to_string(sequencia)});
    }
};

// 2 x 10.50 gives 21.00 in ite_005 although the line has a discount of 1.50: the discount is kept
// in its own column and not taken off the total. The touch_pai of -1 left by PreencherLinha is
// stored as null.
TEST_F(PedidoItemTest, LineRowCarriesItsFieldsAndTheComputedTotal) {
    PreencherLinha("401", "2", "10.50");
    item.obs = "sem cebola";
    item.desconto = Moeda("1.5");
    item.item_fracionado = 1;
    item.Tipo_produto = 1;
    item.item_nao_vinculado = true;
    EXPECT_TRUE(Gravar());
    EXPECT_EQ(
        Linha(1,
              "emp_001, mat_001, ite_002, ite_003, ite_005, ite_006, ite_008, ite_011, ite_012, ite_013, "
              "sit_001, desconto, item_nao_vinculado, touch_pai, item_fracionado, tipo_produto"),
        (TLinhas{{"1", "10", "2.000", "10.50", "21.00", "sem cebola", "N", "N", "N", "0", "4", "1.50", "t",
                  std::nullopt, "1", "1"}}));
}

TEST_F(PedidoItemTest, LineTotalIsUnitPriceTimesQuantity) {
    struct Caso {
        const char* quantidade;
        const char* preco;
        const char* total;
    };
    // Covers fractional quantities, such as 0.333 x 90 = 29.97, and a price of zero, which is a
    // valid line.
    const Caso casos[] = {
        {"2", "10.50", "21.00"}, {"0.5", "60", "30.00"}, {"0.333", "90", "29.97"}, {"3", "0", "0.00"}};
    for (const Caso& caso : casos) {
        PreencherLinha("401", caso.quantidade, caso.preco);
        ASSERT_TRUE(Gravar());
        EXPECT_EQ(Linha(item.sequencia, "ite_005"), (TLinhas{{caso.total}}))
            << caso.quantidade << " x " << caso.preco;
    }
}

TEST_F(PedidoItemTest, ParentRowIsNullBelowOne) {
    struct Caso {
        int32_t touchPai;
        teste::TValor gravado;
    };
    for (const Caso& caso : {Caso{0, std::nullopt}, Caso{-1, std::nullopt}, Caso{7, "7"}}) {
        PreencherLinha("401", "1", "5");
        item.touch_pai = caso.touchPai;
        ASSERT_TRUE(Gravar());
        EXPECT_EQ(Linha(item.sequencia, "touch_pai"), (TLinhas{{caso.gravado}})) << caso.touchPai;
    }
}

TEST_F(PedidoItemTest, NoteIsClearedAfterEveryLine) {
    PreencherLinha("401", "1", "5");
    item.obs = "bem passado";
    ASSERT_TRUE(Gravar());
    // PreencherLinha leaves obs alone, so only the writer's clearing keeps the first line's note
    // out of the second, whose note is then an empty text and not null.
    EXPECT_EQ(item.obs, "");
    PreencherLinha("401", "1", "5");
    ASSERT_TRUE(Gravar());
    EXPECT_EQ(Linha(1, "ite_006"), (TLinhas{{"bem passado"}}));
    EXPECT_EQ(Linha(2, "ite_006"), (TLinhas{{""}}));
}

// The stored name shows that upper case reaches only the ASCII letters: "Açaí grande" becomes
// "AçAí GRANDE", with ç and í as they were.
TEST_F(PedidoItemTest, UnknownCodeCreatesTheProductOnceThenFindsIt) {
    PreencherLinha("999", "1", "12.90");
    item.descricao = "Açaí grande";
    EXPECT_TRUE(Consistir());
    EXPECT_FALSE(Consistir());
    item.item_nao_vinculado = true;
    ASSERT_TRUE(Gravar());

    EXPECT_EQ(
        FBanco.Consultar("select emp_001, mat_003, mat_004, mat_008, uni_001, mtp_001, mat_009, id_setor, "
                         "mat_021 from materiais where mat_001 = 42"),
        (TLinhas{{"1", "AçAí GRANDE", "999", "12.90", "1", "1", "0", "2", "2"}}));
    // The two products of SetUp and the one created: the second Consistir added none.
    EXPECT_EQ(Contar("materiais"), 3);
    EXPECT_EQ(Linha(1, "mat_001, item_nao_vinculado"), (TLinhas{{"42", "t"}}));
}

TEST_F(PedidoItemTest, CreatedProductTakesExternalIdAsItsCode) {
    PreencherLinha("", "1", "5");
    item.ExternalCode = "EXT-CODE";
    item.ExternalId = "ext-id-7";
    ASSERT_TRUE(Consistir());
    EXPECT_EQ(Valor("select mat_004 from materiais where mat_001 = 42"), "ext-id-7");

    EXPECT_EQ(ProdutoDaLinha("", "ext-id-7"), "42");
    // Its ExternalCode alone names no product.
    PreencherLinha("EXT-CODE", "1", "5");
    item.ExternalId.clear();
    EXPECT_FALSE(Gravar());
}

TEST_F(PedidoItemTest, EmptyCodeNeverNamesAProductWithAnEmptyCode) {
    // A product whose own code is empty is the trap: a lookup that compared empty codes would send
    // lines to 50.
    FBanco.Executar("insert into materiais (mat_001, mat_003, mat_004) values (50, 'SEM CODIGO', '')");
    EXPECT_EQ(ProdutoDaLinha("401", ""), "10");
    EXPECT_EQ(ProdutoDaLinha("", "401"), "10");
    PreencherLinha("nao-existe", "1", "5");
    item.ExternalId.clear();
    EXPECT_FALSE(Gravar());
    // The two lines ProdutoDaLinha wrote; the one of the unknown code left no row.
    EXPECT_EQ(Contar("vendaitem"), 2);
}

// Products that cannot be created together are looked up again one by one: an empty code still names
// nothing there.
TEST_F(PedidoItemTest, EmptyCodeNamesNoProductWhenTheProductsAreCreatedOneByOne) {
    FBanco.Executar("insert into materiais (mat_001, mat_003, mat_004) values (50, 'SEM CODIGO', '')");
    // The 61-character code does not fit its column, which makes the joint creation fail and
    // brings on the one-by-one path. Had the empty ExternalCode matched product 50, PASTEL would
    // come back as found, with criado false.
    std::vector<TProdutoPedido> produtos = {{"", "novo-7", "PASTEL", Moeda("8")},
                                            {"longo", std::string(61, 'n'), "LONGO", Moeda("5")}};
    item.ConsistirProdutos(produtos);
    EXPECT_TRUE(produtos[0].criado);
    EXPECT_FALSE(produtos[1].criado);
    EXPECT_EQ(Valor("select mat_003 from materiais where mat_004 = 'novo-7'"), "PASTEL");
    EXPECT_EQ(Contar("materiais"), 4);
}

// The line of product 401 is good, but it is queued in the same batch as the unknown one, so
// neither is stored.
TEST_F(PedidoItemTest, LineOfAnUnknownProductIsNotWrittenAndFailsTheOrder) {
    PreencherLinha("401", "1", "5");
    item.AdicionarPedidoItem();
    PreencherLinha("nao-existe", "1", "5");
    EXPECT_FALSE(Gravar());
    EXPECT_EQ(Contar("vendaitem"), 0);
    EXPECT_EQ(pedido.Falhas(),
              (std::vector<std::string>{
                  "produto nao-existe não pôde ser cadastrado: nenhum produto tem esse código"}));
}

TEST_F(PedidoItemTest, CodesWithQuotesBackslashesOrSemicolonsAreStoredAndFoundExactly) {
    for (std::string codigo : {"O'Brien", "a\\b", "x'; DELETE FROM materiais; --", "100%", ":CODIGO1"}) {
        SCOPED_TRACE(codigo);
        PreencherLinha(codigo, "1", "5");
        item.descricao = codigo;
        ASSERT_TRUE(Consistir());
        // Keys grow from the highest one, so the maximum is the product just created.
        const std::string criado = Valor("select max(mat_001) from materiais");
        EXPECT_EQ(Valor("select mat_004 from materiais where mat_001 = $1", {criado}), codigo);
        EXPECT_EQ(ProdutoDaLinha(codigo, codigo), criado);
        EXPECT_FALSE(Consistir());
    }
    // Two from SetUp and one for each of the five codes: the DELETE inside the third was stored as
    // text and removed nothing.
    EXPECT_EQ(Contar("materiais"), 7);
}

TEST_F(PedidoItemTest, LogLinesGoToTheOwnersArea) {
    // Set before anything is written, so both log lines go to this area and the default one, read
    // at the end, stays empty.
    pedido.DefinirDir("IFOOD\\");
    PreencherLinha("novo", "2", "10.50");
    item.descricao = "Pizza Grande";
    ASSERT_TRUE(Consistir());
    ASSERT_TRUE(Gravar());
    std::string log = LerLog("IFOOD\\");
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - TPedidoItem\\.ConsistirProdutos: Gravando 42 "
                   "Pizza Grande\r\n\r\n")))
        << log;
    // The log shows the quantity without trailing zeros and the price with a decimal comma, unlike
    // the columns; the closing $ requires this entry, with its blank line, to be the last.
    EXPECT_TRUE(
        std::regex_search(log, std::regex(" - TPedidoItem\\.GravarPedidoItem: ITEM GRAVADO Pizza Grande 2 x "
                                          "10,50 - \\d\\d:\\d\\d:\\d\\d\r\n\r\n$")))
        << log;
    EXPECT_EQ(LerLog(""), "");
}

TEST_F(PedidoItemTest, FailedLineIsLoggedWithItsStatementAndReportedToTheChannel) {
    PreencherLinha("401", "1", "5");
    item.obs = "sem cebola";
    item.ite_008 = "NN";  // a code longer than ITE_008 takes: codes are never cut
    EXPECT_FALSE(Gravar());
    // The note is cleared after a failed write too, so it cannot pass to the next line.
    EXPECT_EQ(item.obs, "");
    EXPECT_EQ(Contar("vendaitem"), 0);
    ASSERT_TRUE(pedido.Falhou());
    // rfind with position 0 answers 0 only when the text begins with this prefix; the rest of the
    // server's message is left open.
    EXPECT_EQ(pedido.Falhas()[0].rfind(
                  "os itens não puderam ser gravados: um valor não cabe na sua coluna do banco de dados "
                  "(ERROR:  value too long",
                  0),
              0u);
    std::string log = LerLog();
    EXPECT_NE(log.find(" - TPedidoItem.GravarPedidoItem: um valor não cabe na sua coluna do banco de dados "
                       "(ERROR:  value too long"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - INSERT INTO VENDAITEM ("), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 4), "\r\n\r\n");

    // The next line goes on as usual.
    PreencherLinha("401", "1", "5");
    // The failed line must have left the queue, or its ite_008 would make this batch fail as well.
    EXPECT_TRUE(Gravar());
}

TEST_F(PedidoItemTest, FailedProductCreationIsLoggedAnswersFalseAndFailsTheOrder) {
    PreencherLinha("novo", "1", "5");
    item.ExternalId = std::string(61, 'n');  // a product code longer than MAT_004 takes: never cut
    EXPECT_FALSE(Consistir());
    EXPECT_EQ(Contar("materiais"), 2);
    ASSERT_TRUE(pedido.Falhou());
    // The message names the product by ExternalId, the code it would have been stored under, and
    // not by ExternalCode, which is "novo" here.
    EXPECT_EQ(pedido.Falhas()[0].rfind(
                  "produto " + item.ExternalId +
                      " não pôde ser cadastrado: um valor não cabe na sua coluna do banco de dados (ERROR:  "
                      "value too long",
                  0),
              0u)
        << pedido.Falhas()[0];
    std::string log = LerLog();
    EXPECT_NE(log.find(" - TPedidoItem.ConsistirProdutos: um valor não cabe na sua coluna do banco de dados "
                       "(ERROR:  value too long"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - INSERT INTO MATERIAIS ("), std::string::npos) << log;
}

TEST_F(PedidoItemTest, FailedLookupWritesNoLineAndFailsTheOrder) {
    // Renaming the column makes the lookup statement itself fail, which is reported as products
    // that could not be searched for, unlike a code that is searched for and matches nothing.
    FBanco.Executar("alter table materiais rename column mat_004 to codigo_antigo");
    PreencherLinha("401", "1", "5");
    EXPECT_FALSE(Gravar());
    EXPECT_EQ(Contar("vendaitem"), 0);
    ASSERT_TRUE(pedido.Falhou());
    EXPECT_EQ(pedido.Falhas()[0].rfind(
                  "os produtos do pedido não puderam ser procurados: ERROR:  column \"mat_004\"", 0),
              0u);
    std::string log = LerLog();
    EXPECT_NE(log.find(" - TPedidoItem.GetIdProduto: ERROR:  column \"mat_004\" does not exist"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" - SELECT k.ORDEM, (SELECT MAT_001 FROM MATERIAIS"), std::string::npos) << log;
}

}  // namespace
}  // namespace pedivia
