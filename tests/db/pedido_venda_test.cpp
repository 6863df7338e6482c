// The sale header: what GravarPedido puts into VENDA, the key, sequence and cash session it decides,
// and how a failed insert is reported.
#include <gtest/gtest.h>

#include "db/integracao_pedido.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

// The parse result is dereferenced unchecked, so pass only literals that DeTexto is known to
// accept.
Currency Reais(const char* texto) {
    return *Currency::DeTexto(texto);
}

// The base fixture supplies FDM, the FBanco session and the readers Valor, Contar and LerLog. It
// is constructed before the members, so pedido can take FDM in its initializer. Each test gets its
// own fixture object, and a typical one fills the header, changes the fields under test, calls
// GravarPedido and then reads the row back with SQL.
class PedidoVendaTest : public TTestePedido {
protected:
    TIntegracaoPedido pedido{FDM};

    // The header of an iFood delivery order as a channel fills it.
    void PreencherCabecalho() {
        // Inicializar comes first because it empties the header: called later, it would wipe the
        // fields set below. For the same reason tests make their own changes after this helper,
        // never before it.
        pedido.Inicializar();
        pedido.id_empresa = 1;
        pedido.id_cliente = 0;
        pedido.id_usuario = 3;
        pedido.tipo = "D";
        pedido.ven_023 = "N";
        pedido.data_hora = TDateTime::Agora();
        pedido.data_hora2 = pedido.data_hora;
        pedido.status = 8;
        pedido.canal = 1;
        pedido.pedido_ifood = "e5f1c2a0-0000-4000-8000-000000000001";
    }

    // A column name cannot be a bound parameter, so it is joined into the statement and must be a
    // plain literal; only the key is bound. The cast to text lets one string comparison serve
    // every column type: money reads as "8.00", a boolean as "true", and a null comes back as
    // "<NULL>".
    std::string Coluna(const std::string& coluna, int64_t id) {
        return Valor("select " + coluna + "::text from venda where ven_001 = $1", {std::to_string(id)});
    }
};

TEST_F(PedidoVendaTest, EveryHeaderFieldReachesItsColumn) {
    PreencherCabecalho();
    pedido.id_cliente = 41;
    pedido.entrega = Reais("8");
    pedido.total = Reais("58.9");
    pedido.desconto = Reais("0.9");
    // The two timestamps differ by one second, so a writer that swapped VEN_004 and DAT_001_1
    // would fail.
    pedido.data_hora = TDateTime::Codificar(2024, 5, 10, 19, 30, 15);
    pedido.data_hora2 = TDateTime::Codificar(2024, 5, 10, 19, 30, 16);
    pedido.cpf_cliente = "123.456.789-09";
    pedido.desconto_total = Reais("3");
    pedido.desconto_ifood = "1";
    pedido.observacao_ifood = "sem cebola";
    pedido.ifood_status = 0;
    pedido.id_ifood_novo = "4711";
    pedido.b_taxa_entrega = true;
    pedido.RETIRADA_BALCAO = false;
    pedido.data_agendamento = TDateTime::Codificar(2024, 5, 9);
    // Day zero of TDateTime is 1899-12-30, so this value carries a time of day and no date.
    pedido.hora_agendamento = TDateTime::Codificar(1899, 12, 30, 22, 30, 0);
    pedido.total_desconto_ifood = Reais("5");
    pedido.TAXA_ADICIONAL_IFOOD = Reais("0.99");
    pedido.TrocoIfood = Reais("5");
    pedido.TROCO_NOVO = Reais("4");
    pedido.confirmou_ifood = true;
    pedido.DeliveryDateTime = "2024-05-10T20:10:00Z";
    pedido.Nome_loja = "LOJA TESTE";
    pedido.Merchant_id = "m-1";

    int64_t id = pedido.GravarPedido();
    // The key must be right before going on, since every lookup below is made by it.
    ASSERT_EQ(id, 1);

    struct Caso {
        const char* coluna;
        const char* valor;
    };
    // Not every expected value is a copy of its field. VEN_009 is 58.90 - 0.90 = 58.00, the note
    // comes back in upper case, and desconto_total fills both VEN_007 and DESCONTO_TOTAL. VEN_029
    // and ID_CAIXA_ABERTURA were not set above: the writer supplies them.
    const Caso casos[] = {
        {"emp_001", "1"},
        {"cli_001", "41"},
        {"usu_001_1", "3"},
        {"ven_008", "8.00"},
        {"ven_009", "58.00"},
        {"ven_024", "D"},
        {"ven_029", "1"},
        {"sit_001", "8"},
        {"ven_004", "2024-05-10 19:30:15"},
        {"dat_001_1", "2024-05-10 19:30:16"},
        {"ven_023", "N"},
        {"cpf_cliente", "123.456.789-09"},
        {"id_caixa_abertura", "3"},
        {"pedido_ifood", "e5f1c2a0-0000-4000-8000-000000000001"},
        {"ven_007", "3.00"},
        {"desconto_ifood", "1"},
        {"observacao_ifood", "SEM CEBOLA"},
        {"data_agendamento", "2024-05-09"},
        {"hora_agendamento", "22:30:00"},
        {"b_taxa_entrega", "true"},
        {"ifood_status", "0"},
        {"canal", "1"},
        {"id_ifood_novo", "4711"},
        {"retirada_balcao", "false"},
        {"total_desconto_ifood", "5.00"},
        {"taxa_adicional_ifood", "0.99"},
        {"troco_ifood", "5.00"},
        {"troco_novo", "4.00"},
        {"confirmou_ifood", "true"},
        {"deliverydatetime", "2024-05-10T20:10:00Z"},
        {"merchant_id", "m-1"},
        {"nome_loja", "LOJA TESTE"},
        {"desconto_total", "3.00"},
    };
    for (const Caso& caso : casos) EXPECT_EQ(Coluna(caso.coluna, id), caso.valor) << caso.coluna;
}

TEST_F(PedidoVendaTest, TotalIsLessTheDiscountAndTheTotalDiscountGoesToBothColumns) {
    PreencherCabecalho();
    // Only desconto is taken off: 100 - 10 = 90. Subtracting desconto_total instead would give 85,
    // and subtracting both would give 75, so the three amounts tell these mistakes apart.
    pedido.total = Reais("100");
    pedido.desconto = Reais("10");
    pedido.desconto_total = Reais("15");
    int64_t id = pedido.GravarPedido();
    EXPECT_EQ(FBanco.Consultar("select ven_009, ven_007, desconto_total from venda where ven_001 = $1",
                               {std::to_string(id)}),
              (TLinhas{{"90.00", "15.00", "15.00"}}));
}

TEST_F(PedidoVendaTest, WriterDecidesKeySequenceAndCashSession) {
    // After setval to 40 the next value drawn from the sequence is 41.
    FBanco.Executar("select setval('seq_venda_id', 40)");
    PreencherCabecalho();
    // The 900s stand for leftovers from a caller. None may reach the row, and the writer must
    // replace the sequence and the session in the object as well as in the table.
    pedido.id = 900;
    pedido.sequencia = 900;
    pedido.id_caixa_abertura = 900;
    EXPECT_EQ(pedido.GravarPedido(), 1);
    EXPECT_EQ(pedido.sequencia, 41);
    EXPECT_EQ(pedido.id_caixa_abertura, 3);
    EXPECT_EQ(FBanco.Consultar("select ven_001, ven_029, id_caixa_abertura from venda"),
              (TLinhas{{"1", "41", "3"}}));

    // The sequence stands at 41 here, yet the expected key is 58: VEN_001 follows the highest key
    // already in VENDA, not the sequence behind VEN_029. An empty table gives 1, as above.
    FBanco.Executar("insert into venda (ven_001) values (57)");
    PreencherCabecalho();
    EXPECT_EQ(pedido.GravarPedido(), 58);
}

TEST_F(PedidoVendaTest, SaleGoesToTheOpenCashSessionWithTheHighestKey) {
    struct Caso {
        const char* caixas;  // rows of (id_caixa, id_situacao)
        int64_t esperado;
    };
    // Only rows in situation 4 count as open. In the second case session 11 is higher but in
    // situation 2, so 9 wins. With no open session, or no session at all, the sale falls back to
    // 1.
    const Caso casos[] = {
        {"(7, 4), (9, 4)", 9},
        {"(9, 4), (11, 2)", 9},
        {"(12, 2)", 1},
        {"", 1},
    };
    for (const Caso& caso : casos) {
        // The fixture starts with a session of its own, the 3 seen in other tests, which would
        // compete with the rows of the case.
        FBanco.Executar("delete from caixa; delete from venda");
        // An empty list must skip the insert, because "values" with no rows after it is a syntax
        // error.
        if (*caso.caixas)
            FBanco.Executar(std::string("insert into caixa (id_caixa, id_situacao) values ") + caso.caixas);
        PreencherCabecalho();
        int64_t id = pedido.GravarPedido();
        EXPECT_EQ(Coluna("id_caixa_abertura", id), std::to_string(caso.esperado)) << caso.caixas;
    }
}

TEST_F(PedidoVendaTest, SchedulingFieldsAreNullWhenZeroAndZeroAgainAfterAWrite) {
    PreencherCabecalho();
    int64_t semAgenda = pedido.GravarPedido();
    EXPECT_EQ(Coluna("data_agendamento", semAgenda), "<NULL>");
    EXPECT_EQ(Coluna("hora_agendamento", semAgenda), "<NULL>");

    pedido.data_agendamento = TDateTime::Codificar(2024, 5, 9);
    pedido.hora_agendamento = TDateTime::Codificar(1899, 12, 30, 22, 30, 0);
    int64_t agendado = pedido.GravarPedido();
    EXPECT_EQ(Coluna("data_agendamento", agendado), "2024-05-09");
    EXPECT_EQ(Coluna("hora_agendamento", agendado), "22:30:00");
    // A successful write clears both fields in the object itself, which is what protects the next
    // order when the same writer is reused without Inicializar.
    EXPECT_TRUE(pedido.data_agendamento.Vazio());
    EXPECT_TRUE(pedido.hora_agendamento.Vazio());

    // The same writer, next order, no Inicializar: nothing of the schedule is carried over.
    pedido.pedido_ifood = "seguinte";
    int64_t seguinte = pedido.GravarPedido();
    EXPECT_EQ(Coluna("data_agendamento", seguinte), "<NULL>");
    EXPECT_EQ(Coluna("hora_agendamento", seguinte), "<NULL>");
}

TEST_F(PedidoVendaTest, NoteKeepsItsFirst200CharactersWithOnlyAToZUpperCased) {
    struct Caso {
        std::string nota;
        std::string gravada;
    };
    std::string ascii250, ascii200Maiusculas;
    // 25 blocks of 10 give 250 characters; the expected text has 20 blocks, exactly 200. The comma
    // in each block shows that other characters pass unchanged.
    for (int i = 0; i < 25; ++i) ascii250 += "abcdefghi,";
    for (int i = 0; i < 20; ++i) ascii200Maiusculas += "ABCDEFGHI,";
    // 199 plain letters, then accented ones: the 200th character is a two-byte "ç".
    std::string acentuada = std::string(199, 'x') + "çãé fim";
    // In the second case the limit counts characters, not bytes: "ç" takes bytes 200 and 201, so a
    // cut at 200 bytes would leave half a letter. Accented letters stay in lower case, as in
    // "PãO".
    const Caso casos[] = {
        {ascii250, ascii200Maiusculas},
        {acentuada, std::string(199, 'X') + "ç"},
        {"Pão de queijo, café com açúcar", "PãO DE QUEIJO, CAFé COM AçúCAR"},
        {"", ""},
    };
    for (const Caso& caso : casos) {
        PreencherCabecalho();
        pedido.observacao_ifood = caso.nota;
        int64_t id = pedido.GravarPedido();
        EXPECT_EQ(Coluna("observacao_ifood", id), caso.gravada) << caso.nota;
    }
}

TEST_F(PedidoVendaTest, PurchaseOfACustomerWithANullCounterCountsTwo) {
    FBanco.Executar("insert into clientes (cli_001, qtde_compra) values (41, null), (42, 5)");
    // A null counter ends at 2, as if it had stood at 1 before this purchase, while a stored 5
    // simply becomes 6.
    for (auto [cliente, esperado] : {std::pair{41, "2"}, std::pair{42, "6"}}) {
        PreencherCabecalho();
        // Set after the helper, which puts the customer back to 0 on each pass.
        pedido.id_cliente = cliente;
        ASSERT_GT(pedido.GravarPedido(), 0);
        EXPECT_EQ(Valor("select qtde_compra from clientes where cli_001 = $1", {std::to_string(cliente)}),
                  esperado);
    }
}

TEST_F(PedidoVendaTest, FailedInsertAnswersMinusOneLogsAndTellsTheChannel) {
    PreencherCabecalho();
    pedido.DefinirDir("IFOOD\\");
    pedido.pedido_ifood = std::string(61, '9');  // longer than PEDIDO_IFOOD takes
    // The database error does not escape as an exception: the caller sees -1, a failure in Falhas
    // and a line in the log of the directory given to DefinirDir.
    EXPECT_EQ(pedido.GravarPedido(), -1);
    EXPECT_EQ(Contar("venda"), 0);
    ASSERT_TRUE(pedido.Falhou());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // database's own wording after it open.
    EXPECT_EQ(pedido.Falhas()[0].rfind("a venda não pôde ser gravada: ", 0), 0u);
    EXPECT_NE(LerLog("IFOOD\\").find(" - um valor não cabe na sua coluna do banco de dados "
                                     "(ERROR:  value too long"),
              std::string::npos)
        << LerLog("IFOOD\\");
}

TEST_F(PedidoVendaTest, FailedCounterAfterTheInsertKeepsTheRowOutsideATransaction) {
    // Without this column the customer's counter update fails, while the sale insert before it
    // still succeeds.
    FBanco.Executar("alter table clientes drop column qtde_compra");
    PreencherCabecalho();
    pedido.id_cliente = 41;
    EXPECT_EQ(pedido.GravarPedido(), -1);
    // No transaction surrounds the two statements, so the insert is already permanent when the
    // update fails. A result of -1 therefore does not prove that no sale was stored; a caller that
    // needs both or neither must open a transaction around GravarPedido.
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_TRUE(pedido.Falhou());
}

TEST_F(PedidoVendaTest, InicializarEmptiesTheHeaderButKeepsTheLogArea) {
    PreencherCabecalho();
    pedido.DefinirDir("SITE\\");
    pedido.total = Reais("10");
    pedido.observacao_ifood = "x";
    pedido.confirmou_ifood = true;
    pedido.data_agendamento = TDateTime::Agora();
    pedido.Inicializar();
    EXPECT_EQ(pedido.total, Currency());
    EXPECT_EQ(pedido.pedido_ifood, "");
    EXPECT_EQ(pedido.observacao_ifood, "");
    EXPECT_FALSE(pedido.confirmou_ifood);
    EXPECT_TRUE(pedido.data_agendamento.Vazio());
    EXPECT_EQ(pedido.canal, 0);
    // The log directory belongs to the writer, not to one order, so it survives the reset.
    // DefinirDir also hands it on to Item, whose copy must survive too.
    EXPECT_EQ(pedido.FDir, "SITE\\");
    EXPECT_EQ(pedido.Item.FDir, "SITE\\");
}

}  // namespace
}  // namespace pedivia
