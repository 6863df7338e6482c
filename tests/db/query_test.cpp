// The query layer against the real server: parameters, readings, errors, reconnection, transactions.
#include "db/query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "conexao_teste.h"
#include "db/conexao.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::TBancoTeste;

// Member order matters: the connection takes its parameters from the test database and the query
// takes the connection, and destruction runs in reverse. banco works through a session separate
// from conexao, so it sees only what conexao has committed, and it can close the server side of
// conexao from outside.
class QueryTest : public ::testing::Test {
protected:
    TBancoTeste banco;
    TConexao conexao{teste::ParametrosTeste(banco)};
    TQuery qry{conexao};

    // Each PostgreSQL connection has its own server process, so a different pid proves a new
    // connection. The call goes through qry and replaces its text; tests also use it as a harmless
    // statement that meets a dropped connection.
    int32_t PidDoServidor() {
        qry.SQL("select pg_backend_pid() as pid");
        qry.Open();
        return qry.FieldByName("pid").AsInteger();
    }
    // This runs on banco's session, so conexao is told nothing and learns of the loss only when it
    // next uses the connection.
    void DerrubarConexao(int32_t pid) {
        banco.Executar("select pg_terminate_backend($1::int)", {std::to_string(pid)});
    }
};

TEST_F(QueryTest, NamedParameterUsedTwiceBindsOneValue) {
    qry.SQL("select :N::int + :n::int as soma, :Texto as texto");
    qry.ParamByName("n").AsInteger(21);
    qry.ParamByName("TEXTO").AsString("abc");
    // Names are kept in upper case, once each, in order of first appearance. :N and :n are
    // therefore one parameter, and the single 21 is added to itself to give 42.
    EXPECT_EQ(qry.NomesParametros(), (std::vector<std::string>{"N", "TEXTO"}));
    qry.Open();
    EXPECT_EQ(qry.FieldByName("soma").AsInteger(), 42);
    EXPECT_EQ(qry.FieldByName("texto").AsString(), "abc");
}

TEST_F(QueryTest, CastsQuotesAndCommentsAreNotParameters) {
    // Each colon here has a different reason to be ignored: a cast, a string, a quoted identifier,
    // a string with a doubled quote, a line comment ending at \n and a block comment. Only :real
    // remains. Taking any other for a parameter would add a name to the list.
    qry.SQL("select '12'::int as n, ':x' as q, ':y' as \":y\", 'a'':b' as d -- :z\n, /* :w */ :real as r");
    EXPECT_EQ(qry.NomesParametros(), (std::vector<std::string>{"REAL"}));
    qry.ParamByName("real").AsString("ok");
    qry.Open();
    EXPECT_EQ(qry.FieldByName("n").AsInteger(), 12);
    EXPECT_EQ(qry.FieldByName("q").AsString(), ":x");
    EXPECT_EQ(qry.FieldByName(":y").AsString(), ":y");
    EXPECT_EQ(qry.FieldByName("d").AsString(), "a':b");
    EXPECT_EQ(qry.FieldByName("r").AsString(), "ok");
}

TEST_F(QueryTest, TypedNullsReachTheServerWithTheirType) {
    struct Caso {
        TipoParametro tipo;
        const char* nomeTipo;
    };
    const Caso casos[] = {
        {TipoParametro::Inteiro, "integer"},
        {TipoParametro::Inteiro64, "bigint"},
        {TipoParametro::Moeda, "numeric"},
        {TipoParametro::Booleano, "boolean"},
        {TipoParametro::Real, "double precision"},
        {TipoParametro::Data, "date"},
        {TipoParametro::Hora, "time without time zone"},
        {TipoParametro::DataHora, "timestamp without time zone"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nomeTipo);
        // The text has no cast on :V, so pg_typeof can only report the type that Clear sent along
        // with the null.
        qry.SQL("select pg_typeof(:V)::text as tipo, :V is null as nulo");
        qry.ParamByName("V").Clear(c.tipo);
        qry.Open();
        EXPECT_EQ(qry.FieldByName("tipo").AsString(), c.nomeTipo);
        EXPECT_TRUE(qry.FieldByName("nulo").AsBoolean());
    }
}

TEST_F(QueryTest, ValuesRoundTripThroughTypedColumns) {
    banco.Executar(
        "create table t(i integer, g bigint, m numeric(11,2), b boolean, r double precision, d date, "
        "h time, dh timestamp, s varchar(50))");
    // One moment, with milliseconds, feeds the date, time and timestamp columns, so each reading
    // below shows which part its column kept.
    const TDateTime momento = TDateTime::Codificar(2024, 5, 10, 13, 45, 30, 250);
    qry.SQL("insert into t values(:I, :G, :M, :B, :R, :D, :H, :DH, :S)");
    qry.ParamByName("I").AsInteger(-7);
    // Nine billion does not fit in 32 bits, so a path that narrows the value would be caught.
    qry.ParamByName("G").AsLargeInt(9000000000LL);
    // The raw value counts ten-thousandths: 123450 is 12.3450. A numeric(11,2) column rounds that
    // to 12.35, which reads back as raw 123500.
    qry.ParamByName("M").AsCurrency(Currency::DeBruto(123450));
    qry.ParamByName("B").AsBoolean(true);
    qry.ParamByName("R").AsFloat(0.1);
    qry.ParamByName("D").AsDate(momento);
    qry.ParamByName("H").AsTime(momento);
    qry.ParamByName("DH").AsDateTime(momento);
    qry.ParamByName("S").AsString("ação");
    // For an insert, ExecSQL answers the number of rows written.
    EXPECT_EQ(qry.ExecSQL(), 1);

    qry.SQL("select * from t");
    qry.Open();
    EXPECT_EQ(qry.FieldByName("i").AsInteger(), -7);
    EXPECT_EQ(qry.FieldByName("g").AsLargeInt(), 9000000000LL);
    EXPECT_EQ(qry.FieldByName("m").AsCurrency(), Currency::DeBruto(123500));  // the column keeps two places
    EXPECT_EQ(qry.FieldByName("m").AsString(), "12.35");
    EXPECT_TRUE(qry.FieldByName("b").AsBoolean());
    // A boolean read as text gives "True", not the server's own spelling.
    EXPECT_EQ(qry.FieldByName("b").AsString(), "True");
    EXPECT_DOUBLE_EQ(qry.FieldByName("r").AsFloat(), 0.1);
    EXPECT_EQ(qry.FieldByName("d").AsDateTime(), momento.SoData());
    // A time without a date is read back on TDateTime's day zero, 1899-12-30.
    EXPECT_EQ(qry.FieldByName("h").AsDateTime(), TDateTime::Codificar(1899, 12, 30, 13, 45, 30, 250));
    EXPECT_EQ(qry.FieldByName("dh").AsDateTime(), momento);
    EXPECT_EQ(qry.FieldByName("s").AsString(), "ação");
    EXPECT_EQ(qry.FieldByName("i").AsString(), "-7");
}

TEST_F(QueryTest, NullReadsAsEmptyZeroOrFalse) {
    qry.SQL(
        "select null::int as i, null::bigint as g, null::numeric as m, null::boolean as b, "
        "null::float8 as r, null::timestamp as dh, null::varchar as s");
    qry.Open();
    // Every reading is tried on every column, including pairs that do not match, such as a null
    // timestamp read as an integer. A null must give the empty value of the reading asked for,
    // whatever the column's type.
    for (const std::string& nome : qry.NomesCampos()) {
        SCOPED_TRACE(nome);
        TCampoConsulta c = qry.FieldByName(nome);
        EXPECT_TRUE(c.IsNull());
        EXPECT_EQ(c.AsString(), "");
        EXPECT_EQ(c.AsInteger(), 0);
        EXPECT_EQ(c.AsLargeInt(), 0);
        EXPECT_EQ(c.AsCurrency(), Currency());
        EXPECT_EQ(c.AsFloat(), 0.0);
        EXPECT_FALSE(c.AsBoolean());
        EXPECT_TRUE(c.AsDateTime().Vazio());
    }
}

TEST_F(QueryTest, FieldsAreFoundWithoutRegardToCase) {
    // PostgreSQL keeps the capitals of the quoted alias and folds unquoted names to lower case, so
    // the lookup must ignore case on both sides.
    qry.SQL("select 1 as cli_001, 2 as \"MixedCase\"");
    qry.Open();
    EXPECT_EQ(qry.FieldByName("CLI_001").AsInteger(), 1);
    EXPECT_EQ(qry.FieldByName("Cli_001").AsInteger(), 1);
    EXPECT_EQ(qry.FieldByName("mixedcase").AsInteger(), 2);
}

TEST_F(QueryTest, QuoteBackslashAndSemicolonAreStoredExactly) {
    const std::string nome = "O'Brien \\ \"x\"; DROP TABLE clientes; --";
    qry.SQL("insert into clientes(cli_001, cli_002) values(:ID, :NOME)");
    qry.ParamByName("ID").AsInteger(1);
    qry.ParamByName("NOME").AsString(nome);
    qry.ExecSQL();
    EXPECT_EQ(banco.ConsultarValor("select cli_002 from clientes where cli_001 = 1"), nome);
    // A count of 1 also shows that the table still exists, so the DROP inside the name was stored
    // as text and not run.
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "1");
}

TEST_F(QueryTest, ArrayElementsArriveExactlyWhateverTheyHold) {
    // The lines of an order travel as arrays: no element may be cut, split or read as NULL.
    const std::vector<std::optional<std::string>> valores = {"simples",
                                                             "",
                                                             "NULL",
                                                             std::nullopt,
                                                             "a,b",
                                                             "{chaves}",
                                                             "aspas \"duplas\"",
                                                             "barra \\ e \\\"",
                                                             "O'Brien; --",
                                                             "  brancos  ",
                                                             "ação"};
    std::vector<TParametro> elementos;
    // A missing value becomes a typed null, while "" and the word "NULL" stay ordinary texts. The
    // three must remain distinct after the trip.
    for (const auto& v : valores)
        elementos.push_back(v ? TParametro().AsString(*v) : TParametro().Clear(TipoParametro::Texto));
    // unnest with ordinality numbers the elements, so ordering by n restores the array's order for
    // the comparison. The coalesce is needed because AsString reads a null as "", which would hide
    // the difference from the empty element.
    qry.SQL("select coalesce(v, '<nulo>') as v from unnest(:LISTA) with ordinality as t(v, n) order by n");
    qry.ParamByName("LISTA").AsArray(TipoParametro::Texto, elementos);
    qry.Open();
    std::vector<std::string> lidos;
    for (; !qry.Eof(); qry.Next()) lidos.push_back(qry.FieldByName("v").AsString());
    std::vector<std::string> esperados;
    for (const auto& v : valores) esperados.push_back(v ? *v : "<nulo>");
    EXPECT_EQ(lidos, esperados);
}

TEST_F(QueryTest, MissingParameterValueOrFieldRaises) {
    qry.SQL("select :A as a, :B as b");
    qry.ParamByName("A").AsInteger(1);
    // B has no value yet, so Open raises instead of sending a null in its place.
    EXPECT_THROW(qry.Open(), EDatabaseError);
    EXPECT_THROW(qry.ParamByName("C"), EDatabaseError);

    // The failed Open leaves the query usable: A keeps its 1, and only the missing value has to be
    // added.
    qry.ParamByName("B").AsInteger(2);
    qry.Open();
    EXPECT_THROW(qry.FieldByName("c"), EDatabaseError);
    // FindField is the lookup for a column that may be absent: it answers an empty optional where
    // FieldByName raises.
    EXPECT_FALSE(qry.FindField("c").has_value());
}

TEST_F(QueryTest, TextGivenAgainStartsWithoutTheLastValues) {
    // A query serves order after order with the same text: no value may pass from one to the next.
    qry.SQL("select :A as a, :B as b");
    qry.ParamByName("a").AsInteger(1);
    qry.ParamByName("B").AsInteger(2);
    qry.Open();
    // Assigning SQL drops the bound values even when the text is identical. Had B kept its 2, the
    // next Open would succeed and return 3 and 2 instead of raising.
    qry.SQL("select :A as a, :B as b");
    qry.ParamByName("A").AsInteger(3);
    EXPECT_THROW(qry.Open(), EDatabaseError);
    qry.ParamByName("b").AsInteger(4);
    qry.Open();
    EXPECT_EQ(qry.FieldByName("a").AsString() + qry.FieldByName("b").AsString(), "34");

    // With a new text the parameter list is rebuilt, so A is no longer a known name.
    qry.SQL("select :C as c");
    EXPECT_THROW(qry.ParamByName("A"), EDatabaseError);
    qry.ParamByName("c").AsInteger(5);
    qry.Open();
    EXPECT_EQ(qry.FieldByName("c").AsString(), "5");
}

TEST_F(QueryTest, ServerErrorCarriesItsState) {
    qry.SQL("insert into clientes(cli_001) values(1)");
    qry.ExecSQL();
    try {
        // The same text runs a second time and meets the key it has just inserted. FAIL returns
        // from the test rather than throwing, so the catch below cannot swallow it.
        qry.ExecSQL();
        FAIL() << "a chave duplicada foi aceita";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.ChaveDuplicada());
    }
    qry.SQL("selec 1");
    try {
        qry.Open();
        FAIL() << "o erro de sintaxe foi aceito";
    } catch (const EDatabaseError& e) {
        // 42601 is the SQLSTATE for a syntax error.
        EXPECT_EQ(e.SqlState(), "42601");
    }
}

TEST_F(QueryTest, NextStatementReconnectsAfterTheServerClosedTheConnection) {
    const int32_t pid = PidDoServidor();
    DerrubarConexao(pid);
    // The statement that meets the closed connection raises and is not repeated behind the
    // caller's back; the one after it opens a new connection.
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    const int32_t novo = PidDoServidor();
    EXPECT_NE(novo, pid);
    EXPECT_TRUE(conexao.Conectado());
}

TEST_F(QueryTest, StatementRetriesTheConnectionAfterAFailedOpen) {
    // A second database is needed because the test shuts it to new connections while banco,
    // connected elsewhere, must still be able to open it again.
    TBancoTeste fechado;
    TConexao outra(teste::ParametrosTeste(fechado));
    TQuery consulta(outra);
    consulta.SQL("select 1 as um");
    const std::string alterar = "alter database \"" + fechado.nome() + "\" allow_connections ";
    banco.Executar(alterar + "false");
    EXPECT_THROW(outra.Abrir(), EDatabaseError);
    EXPECT_THROW(consulta.Open(), EDatabaseError);
    banco.Executar(alterar + "true");
    // No call to Abrir comes first: the query opens the connection itself, and the two earlier
    // failures have not left it unusable.
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName("um").AsInteger(), 1);
}

TEST_F(QueryTest, TransactionWithSavepointKeepsOnlyWhatWasConfirmed) {
    auto inserir = [&](int id) {
        qry.SQL("insert into clientes(cli_001) values(:ID)");
        qry.ParamByName("ID").AsInteger(id);
        qry.ExecSQL();
    };
    conexao.IniciarTransacao();
    inserir(1);
    conexao.CriarSavepoint("item");
    inserir(2);
    // Going back undoes the insert of 2 but keeps the savepoint itself, as in SQL. The insert of 3
    // is therefore still inside it, and releasing it afterwards is valid. The commit leaves 1 and
    // 3.
    conexao.VoltarAoSavepoint("item");
    inserir(3);
    conexao.LiberarSavepoint("item");
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "0");  // not visible outside yet
    conexao.Confirmar();
    EXPECT_EQ(banco.Consultar("select cli_001 from clientes order by 1"), (teste::TLinhas{{"1"}, {"3"}}));

    conexao.IniciarTransacao();
    inserir(4);
    conexao.Desfazer();
    EXPECT_FALSE(conexao.EmTransacao());
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "2");
}

TEST_F(QueryTest, ConnectionLostInsideATransactionIsNotSilentlyReopened) {
    conexao.IniciarTransacao();
    // This first statement also makes the transaction real on the server; without one, there would
    // be nothing there to lose.
    const int32_t pid = PidDoServidor();
    DerrubarConexao(pid);
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    // The transaction's earlier work is gone: every later statement says so instead of carrying on
    // alone on a new connection, until the transaction is undone.
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    // A lost transaction is a state of its own: EmTransacao is already false, while
    // TransacaoPerdida stays true and keeps blocking statements.
    EXPECT_FALSE(conexao.EmTransacao());
    EXPECT_TRUE(conexao.TransacaoPerdida());
    // Confirmar raises because nothing was saved, and by doing so ends the lost state. The next
    // statement may then reconnect.
    EXPECT_THROW(conexao.Confirmar(), EDatabaseError);
    EXPECT_FALSE(conexao.TransacaoPerdida());
    EXPECT_NE(PidDoServidor(), pid);
}

// The bug this guards against: a lookup whose failure the caller swallowed was the first to meet the
// dropped connection, and the commit then went to a brand-new connection and reported success.
TEST_F(QueryTest, LostTransactionIsNeverReportedAsACommit) {
    conexao.IniciarTransacao();
    qry.SQL("insert into clientes(cli_001) values(7)");
    qry.ExecSQL();
    DerrubarConexao(PidDoServidor());
    try {
        PidDoServidor();  // a product or city lookup that logs its failure and goes on
    } catch (const EDatabaseError&) {
    }
    qry.SQL("insert into clientes(cli_001) values(8)");
    // On a new connection this insert would succeed alone, without the 7 that belonged with it. It
    // must raise even though the caller ignored the first error.
    EXPECT_THROW(qry.ExecSQL(), EDatabaseError);
    EXPECT_THROW(conexao.Confirmar(), EDatabaseError);
    EXPECT_FALSE(conexao.EmTransacao());
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "0");
    // Afterwards the connection serves again, one statement at a time.
    qry.ExecSQL();
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "1");
}

TEST_F(QueryTest, UndoingALostTransactionLetsTheConnectionServeAgain) {
    conexao.IniciarTransacao();
    DerrubarConexao(PidDoServidor());
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    EXPECT_TRUE(conexao.TransacaoPerdida());
    // Unlike Confirmar, Desfazer does not raise on a lost transaction: its work is already gone,
    // which is what undoing asks for.
    conexao.Desfazer();
    EXPECT_FALSE(conexao.TransacaoPerdida());
    EXPECT_GT(PidDoServidor(), 0);
    EXPECT_THROW(conexao.Confirmar(), EDatabaseError);  // nothing open to commit
}

// The server's DETAIL line echoes the failing row (a customer's document, a token) and spans lines.
TEST_F(QueryTest, ErrorsCarryThePrimaryMessageOnly) {
    banco.Executar("create table segredo (id int primary key, token text not null)");
    qry.SQL("insert into segredo (id, token) values (1, 'token-secreto-123')");
    qry.ExecSQL();
    qry.SQL("insert into segredo (id, token) values (1, 'token-secreto-456')");
    try {
        qry.ExecSQL();
        FAIL() << "a duplicate key must fail";
    } catch (const EDatabaseError& e) {
        // The whole text is compared, so anything added after the primary message, such as the
        // DETAIL line, would fail here.
        EXPECT_EQ(
            std::string(e.what()),
            "já existe um registro com a mesma chave no banco de dados (ERROR:  duplicate key value violates "
            "unique constraint \"segredo_pkey\")");
        EXPECT_TRUE(e.ChaveDuplicada());
    }
    // The bound value and the row that breaks the not-null rule both hold the token, so either one
    // could carry it into the message.
    qry.SQL("update segredo set token = null where token = :T");
    qry.ParamByName("T").AsString("token-secreto-123");
    try {
        qry.ExecSQL();
        FAIL() << "a NULL token must fail";
    } catch (const EDatabaseError& e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.find("token-secreto"), std::string::npos) << msg;
        EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
        EXPECT_EQ(
            msg.rfind("falta um valor que o banco de dados exige (ERROR:  null value in column \"token\"", 0),
            0u)
            << msg;
    }
}

TEST_F(QueryTest, NulInATextIsStoredAsABlank) {
    qry.SQL("select :T as t, length(:T) as n");
    // The explicit length is required: built from the literal alone, the string would end at the
    // NUL and hold just "rua". PostgreSQL text cannot contain that byte, so it is replaced, not
    // removed, and the length stays 3 + 1 + 3 = 7.
    qry.ParamByName("T").AsString(std::string("rua\0fim", 7));
    qry.Open();
    EXPECT_EQ(qry.FieldByName("t").AsString(), "rua fim");
    EXPECT_EQ(qry.FieldByName("n").AsInteger(), 7);
}

// A transaction's own commands wait for the next statement and go with it in one round trip; a
// transaction that sent nothing ends without a word to the server.
TEST_F(QueryTest, TransactionCommandsTravelWithTheNextStatement) {
    // A first statement opens the connection, so connecting cannot blur the count that starts on
    // the next line.
    PidDoServidor();
    int64_t idas = conexao.IdasAoServidor();
    conexao.IniciarTransacao();
    conexao.CriarSavepoint("vazio");
    conexao.LiberarSavepoint("vazio");
    conexao.Confirmar();
    EXPECT_EQ(conexao.IdasAoServidor(), idas);

    conexao.IniciarTransacao();
    conexao.CriarSavepoint("um");
    qry.SQL("insert into clientes(cli_001) values(1)");
    qry.ExecSQL();
    conexao.LiberarSavepoint("um");
    conexao.CriarSavepoint("dois");
    qry.SQL("insert into clientes(cli_001) values(1)");  // the key is taken: back to "dois"
    EXPECT_THROW(qry.ExecSQL(), EDatabaseError);
    // After an error the server refuses further statements in the transaction until it goes back
    // to a savepoint. This command must therefore reach it ahead of the next insert, with which it
    // travels.
    conexao.VoltarAoSavepoint("dois");
    qry.SQL("insert into clientes(cli_001) values(2)");
    qry.ExecSQL();
    conexao.Confirmar();
    // The first insert carries the begin and savepoint "um", the failed one carries the release
    // and savepoint "dois", and the third carries the return to "dois". The commit is the fourth
    // trip.
    EXPECT_EQ(conexao.IdasAoServidor() - idas, 4);  // three inserts and the commit
    EXPECT_EQ(banco.Consultar("select cli_001 from clientes order by 1"), (teste::TLinhas{{"1"}, {"2"}}));
}

// A write left for the commit that fails makes the commit raise with its message, and nothing of the
// transaction stays; outside a transaction it runs at once.
TEST_F(QueryTest, WriteLeftForTheCommitThatFailsTakesTheTransactionWithIt) {
    conexao.IniciarTransacao();
    qry.SQL("insert into clientes(cli_001) values(1)");
    qry.ExecSQL();
    qry.SQL("update clientes set cli_004 = :DOC where cli_001 = 1");
    qry.ParamByName("DOC").AsString(std::string(21, '1'));  // longer than CLI_004 takes
    // The update is only kept here, so its error cannot appear on this line: a caller must be
    // ready for it at Confirmar.
    qry.ExecSQLAoConfirmar();
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "0");
    try {
        conexao.Confirmar();
        FAIL() << "the commit went through a failed write";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("um valor não cabe na sua coluna do banco de dados "
                                              "(ERROR:  value too long",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_FALSE(conexao.EmTransacao());
    // The insert of 1 had succeeded by itself, but it goes too, because the kept update failed
    // before the commit could complete.
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "0");

    qry.SQL("insert into clientes(cli_001) values(3)");
    qry.ExecSQLAoConfirmar();
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "1");
}

// Statements sent together in one round trip answer as one after the other; outside a transaction
// they are one: a failure among them keeps none.
TEST_F(QueryTest, StatementsSentTogetherAnswerInOrderAndFailTogether) {
    TQuery outra(conexao);
    qry.SQL("select 1 as um");
    outra.SQL("select 2 as dois");
    const int64_t idas = conexao.IdasAoServidor();
    // Each query receives its own result from the shared trip and is read afterwards as if it had
    // been opened alone.
    ExecutarEmLote({&qry, &outra});
    EXPECT_EQ(conexao.IdasAoServidor() - idas, 1);
    EXPECT_EQ(qry.FieldByName("um").AsInteger(), 1);
    EXPECT_EQ(outra.FieldByName("dois").AsInteger(), 2);

    // This insert is valid and comes first, so the zero counted below shows that the failure of
    // the second one undid it.
    qry.SQL("insert into clientes(cli_001) values(5)");
    outra.SQL("insert into tabela_que_nao_existe values(1)");
    EXPECT_THROW(ExecutarEmLote({&qry, &outra}), EDatabaseError);
    EXPECT_EQ(banco.ConsultarValor("select count(*) from clientes"), "0");
}

// A statement run again and again is prepared once per connection; a new connection, or a table that
// changed under it, prepares it again.
TEST_F(QueryTest, StatementPreparedOnceServesEveryRun) {
    banco.Executar("create table medida (n int)");
    banco.Executar("insert into medida values (7)");
    // Each run assigns the text again and asks again for preparation, as a repeated caller would.
    // The prepared statement must therefore be found through the connection, not through what qry
    // remembers of its last run.
    auto ler = [this] {
        qry.SQL("select n from medida where n > :MINIMO");
        qry.PrepararUmaVez();
        qry.ParamByName("MINIMO").AsInteger(0);
        qry.Open();
        const std::string n = qry.FieldByName("n").AsString();
        qry.Close();
        return n;
    };
    // pg_prepared_statements lists only the current session's statements, so the count must be
    // taken through conexao. This query does not ask to be prepared, and so adds nothing to the
    // count.
    auto preparadas = [this] {
        TQuery q(conexao);
        q.SQL("select count(*) as n from pg_prepared_statements");
        return q.ValorInteiro("n");
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ler(), "7");
    EXPECT_EQ(preparadas(), 1);
    const int64_t idas = conexao.IdasAoServidor();
    EXPECT_EQ(ler(), "7");
    // One trip for the whole run shows that the statement is not prepared again.
    EXPECT_EQ(conexao.IdasAoServidor() - idas, 1);

    DerrubarConexao(PidDoServidor());
    EXPECT_THROW(PidDoServidor(), EDatabaseError);
    // Prepared statements end with their session, so this run has to prepare anew on the new
    // connection; the count of 1 below belongs to that session.
    EXPECT_EQ(ler(), "7");
    EXPECT_EQ(preparadas(), 1);

    banco.Executar("alter table medida alter column n type bigint");
    // The server refuses a prepared statement whose result type has changed, here from int to
    // bigint. That run raises, and the next one prepares the text again and succeeds.
    EXPECT_THROW(ler(), EDatabaseError);  // the kept plan's result changed its type
    EXPECT_EQ(ler(), "7");
}

}  // namespace
}  // namespace pedivia
