// The schema upgrade on the point-of-sale fixture, and the version stamp.
#include "db/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "common/data_hora.h"
#include "common/log_diario.h"
#include "conexao_teste.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::TBancoTeste;
using teste::TLinhas;
using teste::TValor;

// Each test gets a fresh point-of-sale database in banco and a data module, dm, connected to it.
// The upgrade runs through dm, while banco prepares the schema beforehand and reads the result
// from the PostgreSQL catalogue. Tests that need a table held in use open a further session, and
// the idempotence tests compare snapshots taken between two upgrades.
class DataBaseTest : public ::testing::Test {
protected:
    TBancoTeste banco;
    // Declared after banco because it takes its parameters from it; members are destroyed in
    // reverse order, so dm goes first.
    TDM dm{teste::ParametrosTeste(banco)};

    // Uses a new TDataBase on each call, so a second call stands for a server restart: what it
    // knows of the first run comes from the database.
    void Atualizar() { TDataBase(dm).ExecutarQuerys(); }

    // A snapshot of every public column with its position, type, default and nullability. The
    // fixed order lets two snapshots be compared as plain lists.
    TLinhas Colunas() {
        return banco.Consultar(
            "select table_name, column_name, ordinal_position, data_type, character_maximum_length, "
            "numeric_precision, numeric_scale, column_default, is_nullable from information_schema.columns "
            "where table_schema = 'public' order by table_name, ordinal_position");
    }
    // pg_class also lists indexes and sequences, so an index or sequence created twice under
    // another name would show up here.
    TLinhas Relacoes() {
        return banco.Consultar(
            "select c.relname, c.relkind from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "where n.nspname = 'public' order by 1");
    }
    // The id is included so that a comparison tells rows updated in place from rows deleted and
    // inserted again.
    TLinhas PagamentosIFood() {
        return banco.Consultar("select id, code, descricao, tipo, id_forma from pgtos_ifood order by id");
    }

    // Type and length of a column as information_schema reports them.
    TLinhas Coluna(const std::string& tabela, const std::string& coluna) {
        // Gives no row when the column doesn't exist, which the tests also use as their check for
        // existence.
        return banco.Consultar(
            "select data_type, character_maximum_length, column_default from information_schema.columns "
            "where table_name = $1 and column_name = $2",
            {tabela, coluna});
    }
};

// One column as information_schema describes it. tamanho is null for types without a character
// length, and padrao is the default as PostgreSQL prints it, cast included.
struct ColunaEsperada {
    const char* tabela;
    const char* coluna;
    const char* tipo;
    TValor tamanho;
    TValor padrao;
};

const std::nullopt_t Nulo = std::nullopt;

// Every row is read twice by the first test: before the upgrade the column must be missing,
// cep_004 excepted, and after it type, length and default must match exactly. For example,
// ifood_versao must be a varchar of 15 whose default carries the cast that PostgreSQL adds.
const ColunaEsperada ColunasAdicionadas[] = {
    {"formapgto", "pagamento_ifood", "boolean", Nulo, "false"},
    {"empresas", "ifood_ativo", "boolean", Nulo, "false"},
    {"empresas", "ifood_login", "character varying", "50", Nulo},
    {"empresas", "ifood_senha", "character varying", "50", Nulo},
    {"empresas", "ifood_merchantid", "character varying", "50", Nulo},
    {"empresas", "ifood_token", "character varying", "3000", Nulo},
    {"empresas", "ifood_validade", "timestamp without time zone", Nulo, Nulo},
    {"empresas", "ifood_usercode", "character varying", "10", Nulo},
    {"empresas", "ifood_authorizationcodeverifier", "character varying", "1000", Nulo},
    {"empresas", "ifood_authorizationcode", "character varying", "1000", Nulo},
    {"empresas", "ifood_refreshtoken", "character varying", "1000", Nulo},
    {"empresas", "ifood_versao", "character varying", "15", "'pos-api'::character varying"},
    {"empresas", "tempo_enviar_venda", "integer", Nulo, "5"},
    {"empresas", "versaoserver", "character varying", "15", Nulo},
    {"empresas", "quantidadenadescricao", "boolean", Nulo, "false"},
    {"empresas", "data_bkp_ftp", "character varying", "20", Nulo},
    {"empresas", "integrarprodutosjuntocomasvendas", "boolean", Nulo, "false"},
    {"empresas", "sicronizacao_dados", "boolean", Nulo, "false"},
    {"empresas", "vitrinet_token", "character varying", "100", Nulo},
    {"empresas", "vitrinet_ativo", "boolean", Nulo, "false"},
    {"caixa", "qtde_ifood", "integer", Nulo, "0"},
    {"caixa", "total_ifood", "numeric", Nulo, Nulo},
    {"caixa", "integrado", "boolean", Nulo, "false"},
    {"venda", "observacao_ifood", "character varying", "250", Nulo},
    {"venda", "mensagem_cancelamento_ifood", "boolean", Nulo, "false"},
    {"venda", "ifood_status", "integer", Nulo, "0"},
    {"venda", "confirmou_ifood", "boolean", Nulo, "false"},
    {"venda", "ifood_cancelado_automatico", "boolean", Nulo, "false"},
    {"venda", "id_ifood_novo", "character varying", "20", Nulo},
    {"venda", "pedido_ifood", "character varying", "60", Nulo},
    {"venda", "desconto_ifood", "character", "1", Nulo},
    {"venda", "retirada_balcao", "boolean", Nulo, Nulo},
    {"venda", "total_desconto_ifood", "numeric", Nulo, Nulo},
    {"venda", "taxa_adicional_ifood", "numeric", Nulo, Nulo},
    {"venda", "troco_ifood", "numeric", Nulo, Nulo},
    {"venda", "imprimir_automatico", "boolean", Nulo, "false"},
    {"venda", "deliverydatetime", "character varying", "30", Nulo},
    {"venda", "nome_loja", "character varying", "50", Nulo},
    {"venda", "merchant_id", "character varying", "50", Nulo},
    {"venda_pag_antecipado", "forma_vinculada", "boolean", Nulo, "true"},
    {"venda_pag_antecipado", "code_ifood", "character varying", "50", Nulo},
    {"clientes", "cep_004", "character varying", "150", Nulo},
    {"clientes", "id_ifood", "bigint", Nulo, Nulo},
    {"clientes", "qtde_compra", "bigint", Nulo, Nulo},
    {"clientes", "id_vitrinet", "bigint", Nulo, Nulo},
    {"materiais", "integrado", "boolean", Nulo, "false"},
    {"materiais", "sincronizado", "integer", Nulo, "0"},
    {"categoria", "integrado", "boolean", Nulo, "false"},
    {"categoria", "sincronizado", "integer", Nulo, "0"},
    {"empresa_sincronizacao", "descricao", "character varying", "50", Nulo},
    {"empresa_sincronizacao", "idempresapai", "integer", Nulo, Nulo},
    {"empresa_sincronizacao", "idempresafilho", "integer", Nulo, Nulo},
    {"empresa_sincronizacao", "pastasaida", "character varying", "100", Nulo},
    {"empresa_sincronizacao", "pastaentrada", "character varying", "100", Nulo},
    {"empresa_sincronizacao", "datahoraultimasinc", "timestamp without time zone", Nulo, Nulo},
    {"empresa_sincronizacao", "id", "integer", Nulo, "nextval('empresa_sincronizacao_id_seq'::regclass)"},
    {"eventos_vitrinet", "id", "integer", Nulo, "nextval('eventos_vitrinet_id_seq'::regclass)"},
    {"eventos_vitrinet", "data", "timestamp without time zone", Nulo, Nulo},
    {"eventos_vitrinet", "executou", "boolean", Nulo, Nulo},
    {"eventos_vitrinet", "evento", "character varying", "10", Nulo},
    {"eventos_vitrinet", "obs", "character varying", "2000", Nulo},
    {"eventos_vitrinet", "id_pedido", "character varying", "50", Nulo},
};

// The order matters, because the rows are compared with the table sorted by id. Each holds code,
// descricao and tipo, and numbers are written as text because that is how the query returns them.
const TLinhas PagamentosEsperados = {
    {"CASH", "DINHEIRO", "-1"},
    {"IFOOD_CREDIT", "CARTÃO DE CRÉDITO OFFLINE", "1"},
    {"IFOOD_DEBIT", "CARTÃO DE DEBITO OFFLINE", "1"},
    {"IFOOD_MEAL_VOUCHER", "TICKETS OFFLINE", "1"},
    {"IFOOD_FOOD_VOUCHER", "VOUCHER", "0"},
    {"IFOOD_GIFT_CARD", "CARTEIRA DIGITAL IFOOD", "0"},
    {"IFOOD_WALLET", "CARTEIRA DIGITAL", "0"},
    {"IFOOD_OTHER", "OUTROS", "0"},
};

TEST_F(DataBaseTest, AddsEveryColumnAndTableWithItsType) {
    // Guards the test itself: if the fixture already had a column, finding it after the upgrade
    // would prove nothing.
    for (const ColunaEsperada& c : ColunasAdicionadas) {
        if (std::string(c.coluna) != "cep_004") {  // the one the upgrade widens instead of adding
            ASSERT_TRUE(Coluna(c.tabela, c.coluna).empty())
                << c.tabela << "." << c.coluna << " já está no fixture";
        }
    }
    Atualizar();
    for (const ColunaEsperada& c : ColunasAdicionadas) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
        // Expecting exactly one row covers existence too, since a missing column gives an empty
        // list.
        EXPECT_EQ(Coluna(c.tabela, c.coluna), (TLinhas{{c.tipo, c.tamanho, c.padrao}}));
    }
    // Keys of the new tables come from their own sequences.
    banco.Executar("insert into empresa_sincronizacao(descricao) values('loja 2')");
    banco.Executar("insert into eventos_vitrinet(evento) values('CONFIRMAR')");
    EXPECT_EQ(banco.ConsultarValor("select id from empresa_sincronizacao"), "1");
    EXPECT_EQ(banco.ConsultarValor("select id from eventos_vitrinet"), "1");
}

TEST_F(DataBaseTest, SeedsTheIFoodPaymentCodesInOrder) {
    Atualizar();
    EXPECT_EQ(banco.Consultar("select code, descricao, tipo from pgtos_ifood order by id"),
              PagamentosEsperados);
}

TEST_F(DataBaseTest, SecondRunChangesOnlyThePaymentCodesItRewrites) {
    Atualizar();
    // Taken after the first upgrade and before the edits below, so that any other difference comes
    // from the second upgrade.
    const TLinhas colunas = Colunas(), relacoes = Relacoes(), pagamentos = PagamentosIFood();
    // Two things the upgrade must leave alone: a payment form linked to a seeded code, and a code
    // that isn't in the seed list.
    banco.Executar("update pgtos_ifood set id_forma = 3 where code = 'CASH'");
    banco.Executar("insert into pgtos_ifood(code, descricao, tipo) values('PIX', 'PIX DA LOJA', 5)");
    Atualizar();
    EXPECT_EQ(Colunas(), colunas);
    EXPECT_EQ(Relacoes(), relacoes);
    TLinhas depois = PagamentosIFood();
    ASSERT_EQ(depois.size(), pagamentos.size() + 1);
    EXPECT_EQ(depois[0][4], "3");  // the point-of-sale's link to its own payment form stays
    // The link set above is the one intended difference in the seeded rows. Blanking it lets them
    // be compared whole with the snapshot, ids included, which shows that they were not deleted
    // and inserted again.
    depois[0][4] = Nulo;
    // Leaves out the last row, the PIX one: it was inserted after the seeded codes and so has the
    // highest id.
    EXPECT_EQ(TLinhas(depois.begin(), depois.end() - 1), pagamentos);
    // The id is compared with itself, because the number the sequence gave doesn't matter here.
    EXPECT_EQ(depois.back(), (teste::TLinha{depois.back()[0], "PIX", "PIX DA LOJA", "5", Nulo}));
}

// The indexes of the lookups every order makes: made when missing, never doubled when the point of sale
// has its own.
TEST_F(DataBaseTest, LookupIndexesAreMadeOnlyWhereNoneLeadsWithTheColumn) {
    // Counts the indexes per table and column, looking only at the first key column, indkey[0]. An
    // index with the column in second place wouldn't serve a lookup by that column alone, so it
    // isn't counted.
    auto indices = [this] {
        return banco.Consultar(
            "select c.relname, a.attname, count(*) from pg_index x join pg_class c on c.oid = x.indrelid "
            "join pg_attribute a on a.attrelid = c.oid and a.attnum = x.indkey[0] "
            "where c.relname in ('clientes', 'materiais') and a.attname in ('cli_012', 'mat_004') "
            "group by 1, 2 order by 1");
    };
    ASSERT_EQ(indices(), TLinhas{});
    // This index has a second column but leads with cli_012, which is enough for the lookup. The
    // upgrade must therefore add none for clientes and still make the one for materiais, giving a
    // count of 1 for each.
    banco.Executar("create index telefone_do_pdv on clientes (cli_012, cli_002)");
    Atualizar();
    const TLinhas esperado{{"clientes", "cli_012", "1"}, {"materiais", "mat_004", "1"}};
    EXPECT_EQ(indices(), esperado);
    EXPECT_EQ(banco.ConsultarValor("select count(*) from pg_indexes where indexname = 'telefone_do_pdv'"),
              "1");
    // The indexes made by the upgrade itself must also be recognised on the next run.
    Atualizar();
    EXPECT_EQ(indices(), esperado);
}

TEST_F(DataBaseTest, EditedPaymentCodeGetsItsDescriptionAndTypeBack) {
    Atualizar();
    banco.Executar(
        "update pgtos_ifood set descricao = 'DÉBITO NA ENTREGA', tipo = 7 where code = 'IFOOD_DEBIT'");
    // A missing seeded code takes another path than an edited one: it must be inserted again, not
    // updated.
    banco.Executar("delete from pgtos_ifood where code = 'IFOOD_WALLET'");
    Atualizar();
    // The row put back gets a new id and no longer sits in its seeded place, so both sides are
    // sorted by code.
    TLinhas linhas = banco.Consultar("select code, descricao, tipo from pgtos_ifood order by code");
    TLinhas esperadas = PagamentosEsperados;
    std::sort(esperadas.begin(), esperadas.end());
    EXPECT_EQ(linhas, esperadas);
}

TEST_F(DataBaseTest, WideningProbesWidenOnlyShorterColumns) {
    struct Caso {
        const char* preparo;  // run on the fixture before the upgrade; empty for none
        const char* tabela;
        const char* coluna;
        const char* tipo;
        const char* tamanho;
    };
    // Covers the possible states of a column before the upgrade. Shorter ones are widened (100 to
    // 150, 30 to 60), longer ones keep their length (200 and 400), and an absent one is added at
    // full length. A text column reports no length and ends as a varchar of 150.
    const Caso casos[] = {
        {"", "clientes", "cep_004", "character varying", "150"},  // the fixture's 100
        {"alter table clientes alter column cep_004 type varchar(200)", "clientes", "cep_004",
         "character varying", "200"},
        {"alter table clientes alter column cep_004 type text", "clientes", "cep_004", "character varying",
         "150"},
        {"", "venda", "observacao_ifood", "character varying", "250"},
        {"alter table venda add observacao_ifood varchar(100)", "venda", "observacao_ifood",
         "character varying", "250"},
        {"alter table venda add observacao_ifood varchar(400)", "venda", "observacao_ifood",
         "character varying", "400"},
        {"alter table venda add pedido_ifood varchar(30)", "venda", "pedido_ifood", "character varying",
         "60"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.coluna) + " após '" + c.preparo + "'");
        // Each case needs its own database, because one upgrade would already have widened the
        // columns that the next case prepares.
        TBancoTeste proprio;
        if (*c.preparo) proprio.Executar(c.preparo);
        TDM dmProprio(teste::ParametrosTeste(proprio));
        TDataBase(dmProprio).ExecutarQuerys();
        EXPECT_EQ(
            proprio.Consultar("select data_type, character_maximum_length from information_schema.columns "
                              "where table_name = $1 and column_name = $2",
                              {c.tabela, c.coluna}),
            (TLinhas{{c.tipo, c.tamanho}}));
    }
}

TEST_F(DataBaseTest, ExistingSyncTableWithoutKeyGetsItsSerialId) {
    // The table exists but has no id, so the upgrade must add the column to rows already there and
    // not just create the table. Adding a serial column numbers the existing rows, here 1 and 2.
    banco.Executar("create table empresa_sincronizacao(descricao varchar(50))");
    banco.Executar("insert into empresa_sincronizacao values('antiga'), ('outra')");
    Atualizar();
    EXPECT_EQ(banco.Consultar("select descricao, id from empresa_sincronizacao order by id"),
              (TLinhas{{"antiga", "1"}, {"outra", "2"}}));
}

TEST_F(DataBaseTest, FailedSyncKeyIsLoggedAndTheUpgradeGoesOn) {
    // Must exist before the upgrade runs, because the log is written under the working folder.
    teste::TPastaTemporaria pasta;  // the working folder that receives the logs
    // A view takes the table's name, so adding a key column to it fails in PostgreSQL. That step
    // is expected to log its error and let the upgrade go on, unlike the steps whose failure ends
    // it.
    banco.Executar("create view empresa_sincronizacao as select 1 as descricao");
    Atualizar();
    // This table belongs to a later step, so finding its key shows that the upgrade got past the
    // failed one.
    EXPECT_EQ(Coluna("eventos_vitrinet", "id").size(), 1u);

    std::ifstream log(PastaLog("") / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    std::stringstream texto;
    texto << log.rdbuf();
    EXPECT_NE(texto.str().find(" - TDataBase.CriarTabela_empresa_sincronizacao: "), std::string::npos)
        << texto.str();
    EXPECT_NE(texto.str().find("empresa_sincronizacao"), std::string::npos);
}

TEST_F(DataBaseTest, FailingStatementStopsTheUpgradeAndKeepsWhatRan) {
    // Breaks the upgrade in the middle: the empresas columns come before caixa, and those of venda
    // and eventos_vitrinet after it. Finding the first and not the others shows that finished
    // steps aren't rolled back and that no later step is tried.
    banco.Executar("drop table caixa");
    EXPECT_THROW(Atualizar(), EDatabaseError);
    EXPECT_EQ(Coluna("empresas", "vitrinet_ativo").size(), 1u);  // step before the failure
    EXPECT_TRUE(Coluna("venda", "observacao_ifood").empty());    // steps after it
    EXPECT_TRUE(Coluna("eventos_vitrinet", "id").empty());
}

// A restart against an up-to-date database reads the catalogue and the payment codes, and changes
// nothing: while a terminal writes to every table the upgrade touches, it goes through at once.
TEST_F(DataBaseTest, UpToDateSchemaCostsTwoReadsAndTakesNoLock) {
    Atualizar();
    teste::TSessaoBanco terminal(banco);
    // ROW EXCLUSIVE is the lock that ordinary writes take. It conflicts with ALTER TABLE and with
    // a plain CREATE INDEX but not with reads, so any schema change here would wait and end in the
    // lock timeout.
    terminal.Executar(
        "BEGIN; LOCK TABLE empresa_sincronizacao, formapgto, pgtos_ifood, empresas, caixa, venda, "
        "venda_pag_antecipado, clientes, materiais, categoria, eventos_vitrinet IN ROW EXCLUSIVE MODE");
    // Row updates would get past the terminal's lock, so the number of statements is what shows
    // that no payment code was rewritten.
    const int64_t antes = dm.conexao.ComandosExecutados();
    EXPECT_NO_THROW(Atualizar());
    // The lock timeout set and reset around the catalogue and the payment codes.
    EXPECT_EQ(dm.conexao.ComandosExecutados() - antes, 4);
    terminal.Executar("COMMIT");
}

// A terminal's transaction holding VENDA: the upgrade waits for its lock no longer than the lock
// timeout, says which table it waits for, keeps what it did, and the next run completes once the
// terminal is done.
TEST_F(DataBaseTest, TableInUseStopsTheUpgradeShortlyAndTheNextRunCompletes) {
    teste::TSessaoBanco terminal(banco);
    // Even a plain read keeps a shared lock on venda until its transaction ends, and that is
    // enough to hold back an ALTER TABLE.
    terminal.Executar("BEGIN; SELECT count(*) FROM venda");
    const auto inicio = std::chrono::steady_clock::now();
    try {
        // The terminal commits further down in this same thread, so without a lock timeout this
        // call would never return.
        Atualizar();
        FAIL() << "the upgrade went through a table in use";
    } catch (const EDatabaseError& e) {
        // This is PostgreSQL's code for a lock that could not be obtained, which sets the case
        // apart from any other database error.
        EXPECT_EQ(e.SqlState(), "55P03");
        EXPECT_EQ(
            std::string(e.what()).rfind("A atualização do banco de dados aguarda a tabela venda, em uso", 0),
            0u)
            << e.what();
    }
    // The extra 20 seconds leave room for the steps done before venda; the limit shows that the
    // upgrade gave up after about one timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, TempoEsperaBloqueio + std::chrono::seconds(20));
    EXPECT_EQ(Coluna("caixa", "integrado").size(), 1u);  // a step before the table in use
    EXPECT_TRUE(Coluna("venda", "observacao_ifood").empty());
    // The session's lock timeout is back to its default for everything else.
    dm.qry.SQL("SHOW lock_timeout");
    dm.qry.Open();
    EXPECT_EQ(dm.qry.FieldByName("lock_timeout").AsString(), "0");
    dm.qry.Close();

    terminal.Executar("COMMIT");
    // The second run starts from a half-upgraded schema: it must accept the columns already added
    // and supply the rest.
    Atualizar();
    for (const ColunaEsperada& c : ColunasAdicionadas)
        EXPECT_EQ(Coluna(c.tabela, c.coluna).size(), 1u) << c.tabela << "." << c.coluna;
}

TEST_F(DataBaseTest, VersionStampWritesTheValueExactly) {
    // The stamp is checked on company 1, so its row is inserted first; the upgrade then adds the
    // column that the stamp writes to.
    banco.Executar("insert into empresas(emp_001, emp_002) values(1, 'Loja')");
    Atualizar();
    // The second value holds a quote, a semicolon and a comment marker, so it comes back whole
    // only if it is stored as data and not read as part of the statement.
    for (const char* versao : {"1.0.0.1", "2.0'0; --"}) {
        GravarVersaoServidor(dm, versao);
        EXPECT_EQ(banco.ConsultarValor("select versaoserver from empresas where emp_001 = 1"), versao);
    }
}

TEST_F(DataBaseTest, VersionStampBeforeTheUpgradeRaises) {
    // Before the upgrade empresas has no versaoserver column, and PostgreSQL rejects the statement
    // for that even when no row would be updated. The stamp therefore has to come after the
    // upgrade.
    EXPECT_THROW(GravarVersaoServidor(dm, "1.0.0.1"), EDatabaseError);
}

}  // namespace
}  // namespace pedivia
