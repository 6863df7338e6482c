/*
 * Builds the SQL text of the point of sale's statements on sales, items, payments, customers,
 * products and cash registers. The methods of TSQL return text for a TQuery, whose caller binds
 * the :NAME parameters before running it; QtdeCompraCliente alone runs its statement itself. Rows
 * that come in numbers travel as one array per column and are opened by unnest, so a whole order
 * needs one statement. Several columns of VENDA work as small state machines: a selection finds
 * the sales in one state, and its matching update moves them out of it, so that the next selection
 * no longer returns them.
 */
#include "db/sql.h"

#include <fmt/format.h>

#include "db/query.h"

namespace pedivia {

namespace {

// The two day slots of the dashboard statements.
struct Dias {
    // Views of string literals, which live as long as the program; a view of a temporary string
    // would dangle once DiasDe returned.
    std::string_view inicial, final;
};

// The choice decides which parameters the finished statement has. For Hoje the server's own date
// goes into the text, so ParamByName("DATA_INICIAL") raises; for the other periods both days must
// be bound, or TQuery::Comando raises.
Dias DiasDe(TPeriodo periodo) {
    if (periodo == TPeriodo::Hoje) return {"current_date", "current_date"};
    return {":DATA_INICIAL", ":DATA_FINAL"};
}

// The text ends inside the WHERE clause, so a caller may append further AND conditions, as
// BuscarDespacho does. A sale qualifies while retorno_despachar is NULL; even an empty text
// written there takes it out.
std::string DespachoDoCanal(int canal) {
    return fmt::format(
        "SELECT pedido_ifood FROM venda WHERE cast(ven_004 as date) = CURRENT_DATE AND SIT_001 = 6 "
        "AND retorno_despachar IS NULL AND CANAL={}",
        canal);
}

// A created product's columns, and its stock sector: the lowest there is, or 1 when there is none.
constexpr const char* InserirEmMateriais =
    "INSERT INTO MATERIAIS (MAT_001, EMP_001, MAT_003, MAT_004, MAT_008, UNI_001, MTP_001, MAT_009, "
    "ID_SETOR, MAT_021)\n";
// A subquery that finds no row gives NULL, which COALESCE turns into 1. As a single expression it
// fits both the VALUES list of InserirMaterial and the SELECT lists of the batch inserts.
constexpr const char* SetorDoProdutoCriado =
    "COALESCE((SELECT id_setor FROM setor_estoque ORDER BY id_setor LIMIT 1), 1)";

// The iFood sale of the order number :PEDIDO_IFOOD. An empty number names none: the point of sale's own
// sales may carry one.
constexpr const char* DaVendaIfood = " WHERE PEDIDO_IFOOD = :PEDIDO_IFOOD AND PEDIDO_IFOOD <> ''";

}  // namespace

// Columns and values pair by position, so a new column needs its value at the same place in the
// second list. The parameter names don't always echo the column: VEN_008 takes :ENTREGA and
// VEN_007 takes :DESCONTO, the two amounts from which BuscarVenda works the subtotal back out.
std::string TSQL::InserirVenda() const {
    return "INSERT INTO VENDA (VEN_001, EMP_001, CLI_001, USU_001_1, VEN_008, VEN_009, VEN_024, VEN_029, "
           "SIT_001, VEN_004, DAT_001_1, VEN_023, CPF_CLIENTE, ID_CAIXA_ABERTURA, PEDIDO_IFOOD, VEN_007, "
           "DESCONTO_IFOOD, OBSERVACAO_IFOOD, DATA_AGENDAMENTO, HORA_AGENDAMENTO, B_TAXA_ENTREGA, "
           "IFOOD_STATUS, CANAL, ID_IFOOD_NOVO, RETIRADA_BALCAO, TOTAL_DESCONTO_IFOOD, TAXA_ADICIONAL_IFOOD, "
           "TROCO_IFOOD, TROCO_NOVO, CONFIRMOU_IFOOD, DELIVERYDATETIME, MERCHANT_ID, NOME_LOJA, "
           "DESCONTO_TOTAL)\n"
           "VALUES (:ID, :ID_EMPRESA, :ID_CLIENTE, :ID_USUARIO, :ENTREGA, :TOTAL, :TIPO, :SEQUENCIA, "
           ":STATUS, :DATA_HORA, :DATA_HORA2, :VEN_023, :CPF_CLIENTE, :ID_CAIXA_ABERTURA, :PEDIDO_IFOOD, "
           ":DESCONTO, :DESCONTO_IFOOD, :OBSERVACAO_IFOOD, :DATA_AGENDAMENTO, :HORA_AGENDAMENTO, "
           ":B_TAXA_ENTREGA, :IFOOD_STATUS, :CANAL, :ID_IFOOD_NOVO, :RETIRADA_BALCAO, "
           ":TOTAL_DESCONTO_IFOOD, :TAXA_ADICIONAL_IFOOD, :TROCO_IFOOD, :TROCO_NOVO, :CONFIRMOU_IFOOD, "
           ":DELIVERYDATETIME, :MERCHANT_ID, :NOME_LOJA, :DESCONTO_TOTAL)";
}

// Each parameter is an array with one element per item, and SELECT * hands the arrays over by
// position, so their order must follow the column list exactly. The arrays should be of equal
// length: unnest fills a shorter one with NULLs instead of failing.
std::string TSQL::InserirVendaItens() const {
    return "INSERT INTO VENDAITEM (EMP_001, VEN_001, ITE_001, MAT_001, ITE_002, ITE_003, ITE_005, ITE_006, "
           "ITE_008, ITE_011, ITE_012, ITE_013, SIT_001, DESCONTO, ITEM_NAO_VINCULADO, TOUCH_PAI, "
           "ITEM_FRACIONADO, TIPO_PRODUTO)\n"
           "SELECT * FROM unnest(:ID_EMPRESA, :ID_VENDA, :SEQUENCIA, :ID_PRODUTO, :QUANTIDADE, "
           ":VALOR_UNITARIO, "
           ":VALOR_TOTAL, :OBS, :ITE_008, :ITE_011, :ITE_012, :ITE_013, :SIT_001, :DESCONTO, "
           ":ITEM_NAO_VINCULADO, :TOUCH_PAI, :ITEM_FRACIONADO, :TIPO_PRODUTO)";
}

// Inserts the parents and the items in one statement, since the items need ids that the server
// only then assigns. PAI is an item's parent as a position in the :PAI_ arrays, counted from 1:
// with parents stored as ids 41 and 42, an item with PAI 2 gets TOUCH_PAI 42. A PAI that matches
// no position, such as 0 or NULL, keeps the item's own TOUCH_PAI, thanks to the LEFT JOIN and
// COALESCE. :PAI_VENDA is a single value, not an array, and a parent's product 0 is stored as
// NULL.
std::string TSQL::InserirVendaItensComPais() const {
    // Inserted in their order, the parents' serial ids grow in that order.
    return "WITH PAIS AS (INSERT INTO vendatouchpai (ven_001, mat_001, descricao) "
           "SELECT :PAI_VENDA, NULLIF(p.MAT_001, 0), p.DESCRICAO "
           "FROM unnest(:PAI_PRODUTOS, :PAI_DESCRICOES) WITH ORDINALITY AS p(MAT_001, DESCRICAO, ORDEM) "
           "ORDER BY p.ORDEM RETURNING id),\n"
           "NUMERADOS AS (SELECT id, row_number() OVER (ORDER BY id) AS ORDEM FROM PAIS)\n"
           "INSERT INTO VENDAITEM (EMP_001, VEN_001, ITE_001, MAT_001, ITE_002, ITE_003, ITE_005, ITE_006, "
           "ITE_008, ITE_011, ITE_012, ITE_013, SIT_001, DESCONTO, ITEM_NAO_VINCULADO, TOUCH_PAI, "
           "ITEM_FRACIONADO, TIPO_PRODUTO)\n"
           "SELECT i.EMP_001, i.VEN_001, i.ITE_001, i.MAT_001, i.ITE_002, i.ITE_003, i.ITE_005, i.ITE_006, "
           "i.ITE_008, i.ITE_011, i.ITE_012, i.ITE_013, i.SIT_001, i.DESCONTO, i.ITEM_NAO_VINCULADO, "
           "COALESCE(n.id, i.TOUCH_PAI), i.ITEM_FRACIONADO, i.TIPO_PRODUTO\n"
           "FROM unnest(:ID_EMPRESA, :ID_VENDA, :SEQUENCIA, :ID_PRODUTO, :QUANTIDADE, :VALOR_UNITARIO, "
           ":VALOR_TOTAL, :OBS, :ITE_008, :ITE_011, :ITE_012, :ITE_013, :SIT_001, :DESCONTO, "
           ":ITEM_NAO_VINCULADO, :TOUCH_PAI, :ITEM_FRACIONADO, :TIPO_PRODUTO, :PAI) AS i(EMP_001, VEN_001, "
           "ITE_001, MAT_001, ITE_002, ITE_003, ITE_005, ITE_006, ITE_008, ITE_011, ITE_012, ITE_013, "
           "SIT_001, "
           "DESCONTO, ITEM_NAO_VINCULADO, TOUCH_PAI, ITEM_FRACIONADO, TIPO_PRODUTO, PAI)\n"
           "LEFT JOIN NUMERADOS n ON n.ORDEM = i.PAI";
}

// LIMIT 1 is appended to the text of FormaPagamentoPadrao because a subquery used as a value fails
// when it returns two rows. A NULL form is not equal to 0, so it takes the ELSE branch and stays
// NULL.
std::string TSQL::InserirVendaPagamentos() const {
    // A form of 0 is the default form (0 when there is none), looked up here.
    return "INSERT INTO venda_pag_antecipado (ID_VENDA, ID_EMPRESA, ID_FORMAPGTO, VALOR, DATA_HORA, "
           "ID_SITUACAO, CODE_IFOOD, FORMA_VINCULADA, VALOR_ADICIONAL)\n"
           "SELECT p.ID_VENDA, p.ID_EMPRESA, CASE WHEN p.ID_FORMAPGTO = 0 THEN COALESCE((" +
           FormaPagamentoPadrao() +
           " LIMIT 1), 0) ELSE p.ID_FORMAPGTO END, "
           "p.VALOR, p.DATA_HORA, p.ID_SITUACAO, p.CODE, p.VINCULADA, p.VALOR_ADICIONAL\n"
           "FROM unnest(:ID_VENDA, :ID_EMPRESA, :ID_FORMAPGTO, :VALOR, :DATA_HORA, :ID_SITUACAO, :CODE, "
           ":VINCULADA, :VALOR_ADICIONAL) AS p(ID_VENDA, ID_EMPRESA, ID_FORMAPGTO, VALOR, DATA_HORA, "
           "ID_SITUACAO, CODE, VINCULADA, VALOR_ADICIONAL)";
}

// InserirVendaPagamentos embeds this text and adds its own LIMIT, so it must stay a bare selection
// of one column, with no LIMIT or semicolon at its end.
std::string TSQL::FormaPagamentoPadrao() const {
    return "SELECT FOR_001 FROM FORMAPGTO WHERE FOR_002 = 'NAO IDENTIFICADA'";
}

// An empty counter counts as 1, so the first run stores 2 and a counter of 4 becomes 5.
// InserirCliente and UpdateClienteCliente follow the same arithmetic when they count the purchase
// themselves.
std::string TSQL::AtualizarQtdeCompra() const {
    return "UPDATE CLIENTES SET QTDE_COMPRA = COALESCE(QTDE_COMPRA, 1) + 1 WHERE CLI_001 = :CLI";
}

void TSQL::QtdeCompraCliente(int64_t pIdCliente) const {
    // A key of zero or less means there is no customer to count, so nothing is sent to the server.
    if (pIdCliente <= 0) return;
    TQuery q(FConexao);
    q.SQL(AtualizarQtdeCompra());
    q.PrepararUmaVez();
    q.ParamByName("CLI").AsLargeInt(pIdCliente);
    q.ExecSQL();
}

// The one-row subquery N on the left of the LEFT JOIN is what guarantees a row. With a highest key
// of 120, NOVO is 121; on an empty table it is 1. Customers who share the telephone each give a
// row.
std::string TSQL::BuscarCliente() const {
    // Always one row at least: NOVO is the key a new customer would take; ID is null when none matches.
    // A buyer without a telephone is nobody's: matching the blank one of another customer would write
    // this order's name and address over theirs.
    return "SELECT C.CLI_001 AS ID, C.EMP_001 AS ID_EMPRESA, C.CLI_002 AS NOME_FANTASIA, C.CLI_003 AS RAZAO, "
           "C.CLI_012 AS TELEFONE, C.CLI_004 AS CPF_CNPJ, N.NOVO FROM (SELECT COALESCE(MAX(CLI_001),0) + 1 "
           "AS NOVO FROM CLIENTES) N LEFT JOIN CLIENTES C ON C.CLI_012 = :TELEFONE AND btrim(:TELEFONE) <> "
           "''";
}

// With comCompra the column and its value 2 are added together; one without the other would leave
// the two lists of different lengths. The 2 equals what AtualizarQtdeCompra would make of an empty
// counter.
std::string TSQL::InserirCliente(bool comCompra) const {
    // A new customer's counter starts empty, and its first count makes it two.
    return std::string(
               "INSERT INTO clientes (cli_001, emp_001, cli_002, cli_003, cli_012, CLI_004, CLI_009, "
               "CEP_004, BAI_001, CEP_003, CID_001, CEP_002, CIDADE_DESC, UF, CLI_008, ID_IFOOD, CLI_007") +
           (comCompra ? ", QTDE_COMPRA" : "") +
           ")\nVALUES (:id, :id_empresa, :nome_fantasia, :razao, :telefone, :CPF, :COMPLEMENTO, :LOGRADOURO, "
           ":ID_BAIRRO, :BAIRRO, :ID_CIDADE, :CEP, :CIDADE_DESC, :UF, :NUMERO, :ID_IFOOD, :REFERENCIA" +
           (comCompra ? ", 2" : "") + ")";
}

// Takes the same parameter names as InserirCliente, so one set of bindings serves both. With
// comCompra the purchase is counted here, and running AtualizarQtdeCompra for the same order as
// well would count it twice. Every listed column is overwritten, with NULL too when that is what
// was bound.
std::string TSQL::UpdateClienteCliente(bool comCompra) const {
    return std::string(
               "UPDATE clientes SET emp_001 = :id_empresa, cli_002 = :nome_fantasia, cli_003 = :razao, "
               "cli_012 = :telefone, CLI_004 = :CPF, CLI_009 = :COMPLEMENTO, CEP_004 = :LOGRADOURO, "
               "BAI_001 = :ID_BAIRRO, CEP_003 = :BAIRRO, CID_001 = :ID_CIDADE, CEP_002 = :CEP, "
               "CIDADE_DESC = :CIDADE_DESC, UF = :UF, CLI_008 = :NUMERO, ID_IFOOD = :ID_IFOOD, "
               "CLI_007 = :REFERENCIA") +
           (comCompra ? ", QTDE_COMPRA = COALESCE(QTDE_COMPRA, 1) + 1" : "") + "\nWHERE cli_001 = :id";
}

std::string TSQL::BuscarCidade() const {
    return "SELECT * FROM CIDADES WHERE CID_003 = :IBGE OR CID_003 = :IBGE2";
}

std::string TSQL::BuscarProduto() const {
    // An empty code names no product, as in BuscarProdutosDoPedido.
    return "SELECT MAT_001 AS ID, MAT_003 AS DESCRICAO, MAT_004 AS CODIGO, TRABALHA_PACOTE FROM MATERIAIS "
           "WHERE MAT_004 <> '' AND (MAT_004 = :CODIGO1 OR MAT_004 = :CODIGO2)";
}

// The literals after :PRECO fill UNI_001, MTP_001 and MAT_009, and the last one MAT_021; the batch
// inserts below repeat them, so a change to InserirEmMateriais has to reach all three statements.
std::string TSQL::InserirMaterial() const {
    return std::string(InserirEmMateriais) +
           "VALUES (:ID, :ID_EMPRESA, :DESCRICAO, :CODIGO, :PRECO, 1, 1, 0, " + SetorDoProdutoCriado + ", 2)";
}

// Gives one row per pair of codes, in the order they were sent, so ORDEM (from 1) leads back to
// the order's item. ID is NULL for an unknown product. With three pairs, the second unknown and a
// highest key of 500, rows 1 to 3 all carry MAIOR 500 and row 2 has no ID. Empty arrays give no
// rows, and so no MAIOR either.
std::string TSQL::BuscarProdutosDoPedido() const {
    // An empty code names no product, even one whose code is empty. MAIOR is the highest key, from
    // which the products the order creates take theirs.
    return "SELECT k.ORDEM, (SELECT MAT_001 FROM MATERIAIS WHERE MAT_004 <> '' AND (MAT_004 = k.CODIGO1 OR "
           "MAT_004 = k.CODIGO2) LIMIT 1) AS ID, (SELECT COALESCE(MAX(MAT_001), 0) FROM MATERIAIS) AS MAIOR\n"
           "FROM unnest(:CODIGOS1, :CODIGOS2) WITH ORDINALITY AS k(CODIGO1, CODIGO2, ORDEM) ORDER BY k.ORDEM";
}

// Keys follow the highest one as it stood when the statement began: after 500, two products get
// 501 and 502; in an empty table, 1 and 2. The rows of RETURNING carry the code beside the key, so
// a caller can match them by code instead of relying on their order.
std::string TSQL::InserirMateriais() const {
    return std::string(InserirEmMateriais) +
           "SELECT m.MAIOR + n.ORDEM, 1, n.DESCRICAO, n.CODIGO, n.PRECO, 1, 1, 0, " + SetorDoProdutoCriado +
           ", 2\n"
           "FROM unnest(:DESCRICOES, :CODIGOS, :PRECOS) WITH ORDINALITY AS n(DESCRICAO, CODIGO, PRECO, "
           "ORDEM), "
           "(SELECT COALESCE(MAX(MAT_001), 0) AS MAIOR FROM MATERIAIS) m\n"
           "RETURNING MAT_001 AS ID, MAT_004 AS CODIGO";
}

// For keys already chosen by the caller, such as those counted on from MAIOR of
// BuscarProdutosDoPedido. Nothing is returned, so nothing has to be read back.
std::string TSQL::InserirMateriaisComChaves() const {
    return std::string(InserirEmMateriais) + "SELECT n.ID, 1, n.DESCRICAO, n.CODIGO, n.PRECO, 1, 1, 0, " +
           SetorDoProdutoCriado +
           ", 2\n"
           "FROM unnest(:IDS, :DESCRICOES, :CODIGOS, :PRECOS) AS n(ID, DESCRICAO, CODIGO, PRECO)";
}

// The INNER JOIN leaves out products without a stock row, and QUANTIDADE is per stock row, not a
// total: quantities of 3 and 8 in two sectors give the product two rows.
std::string TSQL::BuscarProdutos() const {
    return "SELECT DISTINCT M.MAT_001 AS ID, M.MAT_003 AS DESCRICAO, M.CAT_001 AS ID_CATEGORIA, "
           "M.MAT_014 AS ESTOQUEMIN, SEM.QUANTIDADE, M.MAT_012 AS CUSTO, M.MAT_008 AS VALOR\n"
           "FROM MATERIAIS M\n"
           "INNER JOIN SETOR_ESTOQUE_MATERIAL SEM ON SEM.ID_MATERIAL = M.MAT_001\n"
           "ORDER BY M.MAT_001";
}

std::string TSQL::BuscarCategorias() const {
    return "SELECT C.CAT_001 AS ID, C.CAT_002 AS DESCRICAO FROM CATEGORIA C WHERE (1=1) ORDER BY ID";
}

std::string TSQL::BuscarPedido() const {
    return std::string("SELECT * FROM VENDA") + DaVendaIfood;
}

// IFOOD_CONFIRMACAO 1 or 2 becomes 3, which takes the sale out of BuscarConfirmacoesPendentes;
// other values, NULL included, stay as they are.
std::string TSQL::UpdatePedidoConnfirmado() const {
    return std::string(
               "UPDATE VENDA SET CONFIRMOU_IFOOD = True, IFOOD_CONFIRMACAO = "
               "CASE WHEN IFOOD_CONFIRMACAO IN (1, 2) THEN 3 ELSE IFOOD_CONFIRMACAO END") +
           DaVendaIfood;
}

// Setting IFOOD_CANCELADO_AUTOMATICO also removes the sale from BuscarVendaIFoodCanceladoOperador
// and BuscarConfirmacoesPendentes, which both ask for FALSE.
std::string TSQL::UpdateCancelamentoPedido() const {
    return std::string("UPDATE VENDA SET cancelou_sistema = false, IFOOD_CANCELADO_AUTOMATICO = TRUE") +
           DaVendaIfood;
}

std::string TSQL::BuscarDespacho() const {
    // Only the store's own deliveries are dispatched; pickup, dine-in and iFood's couriers get
    // readyToPickup.
    return DespachoDoCanal(1) + " AND B_TAXA_ENTREGA = TRUE";
}

// Unlike BuscarDespacho, an empty retorno_despachar still counts as pending here. The
// B_TAXA_ENTREGA conditions keep the two selections apart, and a sale where it is NULL is in
// neither.
std::string TSQL::BuscarProntoParaRetirar() const {
    return "SELECT pedido_ifood FROM venda WHERE cast(ven_004 as date) = CURRENT_DATE AND SIT_001 = 6 "
           "AND (retorno_despachar IS NULL OR retorno_despachar = '') AND CANAL=1 AND B_TAXA_ENTREGA = FALSE";
}

// The stored answer is what ends the pending state: any text takes the sale out of BuscarDespacho,
// but only a non-empty one takes it out of BuscarProntoParaRetirar.
std::string TSQL::AtualizarBuscarDespacho() const {
    return "UPDATE venda SET retorno_despachar = :RETORNO "
           "WHERE pedido_ifood = :REFERENCE AND pedido_ifood <> ''";
}

// Picks today's sales still at IFOOD_STATUS 0. AtualizarVendaIFoodCancelamentoSolicitado moves
// them to 2, so a sale is not picked again; from 2 it goes on to 1 or 3.
std::string TSQL::BuscarVendaIFoodCanceladoOperador() const {
    return "SELECT ven_027, pedido_ifood, id_ifood_novo FROM venda WHERE SIT_001 = 2 "
           "AND cast(ven_004 as date) = CURRENT_DATE "
           "AND IFOOD_STATUS = 0 AND CANAL = 1 AND IFOOD_CANCELADO_AUTOMATICO = FALSE";
}

// The condition on the old status makes this a guarded step from 2 to 1. A repeated or late call
// changes no row, which the count from ExecSQL shows.
std::string TSQL::AtualizarVendaIFoodCanceladoOperador() const {
    return std::string("UPDATE venda SET IFOOD_STATUS = 1") + DaVendaIfood + " AND IFOOD_STATUS = 2";
}

std::string TSQL::AtualizarVendaIFoodCancelamentoSolicitado() const {
    return std::string("UPDATE venda SET IFOOD_STATUS = 2") + DaVendaIfood + " AND IFOOD_STATUS = 0";
}

// Besides 2, it accepts a sale still at 0 whose SIT_001 is 2, the state
// BuscarVendaIFoodCanceladoOperador selects. Marking it 3 therefore also stops it from being
// selected again.
std::string TSQL::AtualizarVendaIFoodCancelamentoRecusado() const {
    return std::string("UPDATE venda SET IFOOD_STATUS = 3") + DaVendaIfood +
           " AND (IFOOD_STATUS = 2 OR (IFOOD_STATUS = 0 AND SIT_001 = 2))";
}

// Reaches back to yesterday's midnight, so a sale made shortly before the day changed is still
// found; the oldest come first. State 2 stays in the list, so a sale leaves it only at another
// state, by cancellation or by age.
std::string TSQL::BuscarConfirmacoesPendentes() const {
    return "SELECT pedido_ifood, id_ifood_novo, IFOOD_CONFIRMACAO, ven_004 FROM venda "
           "WHERE CANAL = 1 AND IFOOD_CONFIRMACAO IN (1, 2) AND ven_004 >= CURRENT_DATE - 1 "
           "AND IFOOD_CANCELADO_AUTOMATICO = FALSE ORDER BY ven_004";
}

// Only state 1 moves to 2, so a call that arrives after UpdatePedidoConnfirmado has set 3 cannot
// bring the sale back among the pending ones.
std::string TSQL::AtualizarConfirmacaoEnviada() const {
    return std::string("UPDATE venda SET IFOOD_CONFIRMACAO = 2") + DaVendaIfood +
           " AND IFOOD_CONFIRMACAO = 1";
}

std::string TSQL::BuscarDespachoSite() const {
    return DespachoDoCanal(2);
}

// condicao is pasted after the WHERE condition as it is, so it must be empty or continue the
// statement, for instance with AND or ORDER BY. Parameters it names are bound like :DATA.
std::string TSQL::SelectCaixaFechado(std::string_view condicao) const {
    return fmt::format(
        "SELECT U.usu_002, C.* FROM CAIXA C JOIN USUARIOS U ON U.usu_001 = C.id_usuario "
        "WHERE (CAST(C.DATA_FECHAMENTO as date) = :DATA) {}",
        condicao);
}

std::string TSQL::UpdateCaixa() const {
    return "UPDATE CAIXA SET INTEGRADO = :INTEGRADO WHERE ID_CAIXA = :ID_CAIXA";
}

std::string TSQL::BuscarVenda(TPeriodo periodo, std::string_view condicao) const {
    Dias dias = DiasDe(periodo);
    // Builds one payment column: the sum of the sale's register entries whose form has the given
    // SFI_CODIGO. It refers to CI.ID_VENDA of the outer query, so it only works where that alias
    // is joined. Without matching entries the sum is NULL, not 0.
    auto soma = [](std::string_view condicaoForma, std::string_view nome) {
        return fmt::format(
            "(SELECT SUM(VALOR) FROM FORMAPGTO F JOIN CAIXAITEM CI2 ON CI2.ID_FORMAPGTO = F.FOR_001 "
            "WHERE ID_VENDA = CI.ID_VENDA AND F.SFI_CODIGO {}) AS {}",
            condicaoForma, nome);
    };
    // The placeholders are filled by position: seven payment sums, the two days, then condicao.
    // Joining CAIXAITEM gives a sale one row per register entry, and DISTINCT folds these
    // together, since no column shown differs between them. The subtotal undoes discount and
    // surcharge: a total of 50 with VEN_007 at 5 and VEN_008 at 8 gives 47. A sale whose opening
    // register does not exist is dropped by the INNER JOIN.
    return fmt::format(
        "SELECT DISTINCT V.CANAL AS CANAL, CAIXA.DATA_ABERTURA AS DATACAIXA, V.SIT_001 AS STATUS, "
        "V.VLR_COMISSAO_VENDEDOR AS VALORCOMISSAO, USUO.USU_002 AS OPERADOR, USUV.USU_002 AS VENDEDOR, "
        "USUE.USU_002 AS ENTREGADOR, USUG.USU_002 AS GARCOM, V.VEN_025 AS NMESA, V.VEN_001 AS IDVENDALOCAL, "
        "V.VEN_004 AS DATAHORA, V.VEN_009 AS TOTAL, V.DESCONTO_TOTAL AS DESCONTO, V.VEN_008 AS ACRESCIMO, "
        "V.VEN_009 + V.VEN_007 - V.VEN_008 AS subtotal, C.JUSTIFICATIVA, USUC.USU_002 AS OPERADOR,\n"
        "CASE V.VEN_024 WHEN 'B' THEN 'BALCAO' WHEN 'M' THEN 'MESA' WHEN 'D' THEN 'DELIVERY' "
        "WHEN 'P' THEN 'PDV' END AS tipoVenda, V.id_caixa_abertura AS idcaixa,\n"
        "{},\n{},\n{},\n{},\n{},\n{},\n{}\n"
        "FROM VENDA V\n"
        "INNER JOIN CAIXA ON CAIXA.ID_CAIXA = V.ID_CAIXA_ABERTURA\n"
        "LEFT JOIN CAIXAITEM CI ON CI.ID_VENDA = V.VEN_001\n"
        "LEFT JOIN USUARIOS USUO ON USUO.USU_001 = V.USU_001_1\n"
        "LEFT JOIN USUARIOS USUG ON USUG.USU_001 = V.USU_001_1\n"
        "LEFT JOIN USUARIOS USUV ON USUV.USU_001 = V.ID_VENDEDOR\n"
        "LEFT JOIN USUARIOS USUE ON USUE.USU_001 = V.ID_ENTREGADOR\n"
        "LEFT JOIN CANCELAMENTOS C ON C.ID_VENDA = V.VEN_001\n"
        "LEFT JOIN USUARIOS USUC ON USUC.USU_001 = C.ID_USUARIO\n"
        "WHERE CAST(V.VEN_004 as date) >= {} AND CAST(V.VEN_004 as date) <= {} AND V.SIT_001 > 0 {}",
        soma("= 1", "VALORDINHEIRO"), soma("= 3", "VALORCREDITO"), soma("= 4", "VALORDEBITO"),
        soma("= 5", "VALORFIADO"), soma("= 11", "VALORTRANSFERENCIA"), soma("= 12", "VALORONLINE"),
        soma("IN(2,8,10,13,14,16,17,18,19,90,99)", "VALOROUTROS"), dias.inicial, dias.final, condicao);
}

// DISTINCT gives a sale with three pending items one row. The sale keeps coming back while any of
// its items has a status of NULL or 0, which UpdateVendaItens settles for all of them at once.
std::string TSQL::BuscarVendaItensNaoIntegrados(TPeriodo periodo, std::string_view condicao) const {
    Dias dias = DiasDe(periodo);
    return fmt::format(
        "SELECT DISTINCT V.VEN_001 AS IDVENDALOCAL FROM VENDA V INNER JOIN VENDAITEM VI ON V.VEN_001 = "
        "VI.VEN_001 "
        "WHERE CAST(V.VEN_004 as date) >= {} AND CAST(V.VEN_004 as date) <= {} "
        "AND (VI.STATUS_INTEGRACAO IS NULL OR VI.STATUS_INTEGRACAO = 0) {}",
        dias.inicial, dias.final, condicao);
}

// Here condicao stands in the middle of the WHERE clause, so it may only be empty or an AND
// condition; an ORDER BY would break the text after it. The sale's key is part of the text, so
// each sale makes a different statement and PrepararUmaVez would gain nothing across sales.
std::string TSQL::BuscarVendaItens(int64_t idVenda, std::string_view condicao) const {
    return fmt::format(
        "SELECT VEN_001 AS IDVENDALOCAL, MAT_001 AS IDITEMLOCAL, ITE_003 AS VALORITEM, ITE_002 AS QTDE "
        "FROM VENDAITEM WHERE VEN_001 = {} {} AND SIT_001 = 4",
        idVenda, condicao);
}

std::string TSQL::UpdateVenda() const {
    return "UPDATE VENDA SET STATUS_INTEGRACAO = :STATUS_INTEGRACAO WHERE VEN_001 = :VEN_001";
}

std::string TSQL::UpdateVendaItens() const {
    return "UPDATE VENDAITEM SET STATUS_INTEGRACAO = :STATUS_INTEGRACAO WHERE VEN_001 = :VEN_001";
}

// This and the next function are free functions, not members of TSQL, and both work on the row of
// company 1 alone.
std::string Configuracao() {
    return "SELECT SICRONIZACAO_DADOS FROM EMPRESAS WHERE (EMP_001 = 1)";
}

std::string AtualizarConfiguracaoSincronizacao() {
    return "UPDATE EMPRESAS SET SICRONIZACAO_DADOS = :SICRONIZACAO_DADOS WHERE (EMP_001 = 1)";
}

}  // namespace pedivia
