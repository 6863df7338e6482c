// The record mapper on the real database: statements over the field list, new keys (also against a
// writer that takes the same key meanwhile), every value as a parameter, and a record read back.
#include <gtest/gtest.h>

#include <thread>

#include "conexao_teste.h"
#include "db/erro_banco.h"
#include "pasta_trabalho_teste.h"
#include "printers/dao.h"
#include "printers/impressora.h"

namespace pedivia {
namespace {

using teste::TLinhas;

// A record with a field of every kind the mapper stores, in a table of the test's own.
class TRegistroTipos : public TRegistro {
public:
    // The table name goes into the statements as written here, while column names come from the
    // field names without their leading F.
    static constexpr Tabela AtributoTabela{"tipos_orm"};
    int64_t FCodigo = 0;
    int32_t FQuantidade = 0;
    std::string FNome;
    Currency FPreco;
    bool FAtivo = false;
    double FPeso = 0;
    TDate FValidade;
    TDateTime FAlterado;
    std::unique_ptr<TImpressora> FAninhado;  // not a column

    // The order of this list is the order of the columns in the UPDATE and INSERT texts. Pk marks
    // the field that the UPDATE's condition uses. FAninhado is listed on purpose, to show that the
    // mapper leaves it out.
    std::vector<Campo> Campos() override {
        return {Pk(CAMPO(FCodigo)), CAMPO(FQuantidade), CAMPO(FNome),     CAMPO(FPreco),   CAMPO(FAtivo),
                CAMPO(FPeso),       CAMPO(FValidade),   CAMPO(FAlterado), CAMPO(FAninhado)};
    }
};

constexpr const char* TabelaTipos = R"SQL(
CREATE TABLE tipos_orm (codigo bigint PRIMARY KEY, quantidade integer, nome varchar(50), preco numeric(11,2),
                        ativo boolean, peso numeric(11,4), validade date, alterado timestamp))SQL";

// Without its table, every statement must fail before anything reaches the server.
class TSemTabela : public TRegistro {
public:
    int32_t FId = 0;
    std::vector<Campo> Campos() override { return {Pk(CAMPO(FId))}; }
};

// Names a real table but marks no field with Pk, so an UPDATE has no condition to build.
class TSemChave : public TRegistro {
public:
    static constexpr Tabela AtributoTabela{"IMPRESSORA"};
    int32_t FId = 0;
    std::string FDescricao;
    std::vector<Campo> Campos() override { return {CAMPO(FId), CAMPO(FDescricao)}; }
};

// FDeviceParams is left unset, which is why the rows stored from this record show an empty text in
// that column.
TImpressora Cozinha(int32_t id = 0) {
    TImpressora i;
    i.FId = id;
    i.FDescricao = "COZINHA";
    i.FModelo = 1;
    i.FPorta = "/dev/usb/lp0";
    i.FColunas = 48;
    i.FEspacoEntreLinhas = 3;
    i.FLinhasBuffer = 4;
    i.FLinhasPular = 5;
    i.FCortarPapel = 1;
    i.FControlePort = 0;
    i.FTraduzirTags = 1;
    i.FIgnorarTags = 0;
    i.FPaginaDeCodigo = 2;
    return i;
}

class OrmTest : public ::testing::Test {
protected:
    // The columns are named one by one, so the expected rows below do not depend on the column
    // order of the table.
    TLinhas Impressoras() {
        return FBanco.Consultar(
            "select id, descricao, modelo, porta, deviceparams, colunas, espacoentrelinhas, linhasbuffer, "
            "linhaspular, cortarpapel, controleport, traduzirtags, ignorartags, paginadecodigo "
            "from impressora order by id");
    }
    std::vector<int> Chaves() {
        std::vector<int> chaves;
        for (const auto& linha : FBanco.Consultar("select id from impressora order by id"))
            chaves.push_back(std::stoi(*linha[0]));
        return chaves;
    }

    // Members are built in this order and destroyed in reverse. FConexao takes its parameters from
    // FBanco, so it must be declared after it, and it is also closed before the database object
    // goes away.
    teste::TPastaTrabalhoTeste FPasta;
    teste::TBancoTeste FBanco;
    TConexao FConexao{teste::ParametrosTeste(FBanco)};
};

TEST_F(OrmTest, StatementsListEveryPublishedFieldInOrderWithParameters) {
    TORMSQL<TImpressora> sql(FConexao);
    EXPECT_EQ(sql.TableName(), "IMPRESSORA");
    EXPECT_EQ(sql.Find(), "SELECT * FROM IMPRESSORA");
    // The condition names the column ID literally, whatever the record's key field is called;
    // UpDate below uses the name of the key field instead.
    EXPECT_EQ(sql.Find(3), "SELECT * FROM IMPRESSORA WHERE ID = :ID");

    TImpressora impressora = Cozinha(3);
    // The key is in the SET list as well as in the condition. Both use the parameter :Id, so the
    // row is given the key it already has.
    EXPECT_EQ(sql.UpDate(impressora),
              "UPDATE IMPRESSORA SET Id=:Id,Descricao=:Descricao,Modelo=:Modelo,Porta=:Porta,"
              "DeviceParams=:DeviceParams,Colunas=:Colunas,EspacoEntreLinhas=:EspacoEntreLinhas,"
              "LinhasBuffer=:LinhasBuffer,LinhasPular=:LinhasPular,CortarPapel=:CortarPapel,"
              "ControlePort=:ControlePort,TraduzirTags=:TraduzirTags,IgnorarTags=:IgnorarTags,"
              "PaginaDeCodigo=:PaginaDeCodigo WHERE Id = :Id");
    // Building this text also changes the record: a new key is looked up and written into it. The
    // table is empty, so the 3 set above becomes 1.
    EXPECT_EQ(sql.Insert(impressora),
              "INSERT INTO IMPRESSORA (Id,Descricao,Modelo,Porta,DeviceParams,Colunas,EspacoEntreLinhas,"
              "LinhasBuffer,LinhasPular,CortarPapel,ControlePort,TraduzirTags,IgnorarTags,PaginaDeCodigo) "
              "VALUES (:Id,:Descricao,:Modelo,:Porta,:DeviceParams,:Colunas,:EspacoEntreLinhas,:LinhasBuffer,"
              ":LinhasPular,:CortarPapel,:ControlePort,:TraduzirTags,:IgnorarTags,:PaginaDeCodigo)");
    EXPECT_EQ(impressora.FId, 1) << "the INSERT gives the record the next free key";

    // A Boolean is followed by a comma and a blank; no separator is left before the condition.
    TRegistroTipos tipos;
    EXPECT_EQ(
        TORMSQL<TRegistroTipos>(FConexao).UpDate(tipos),
        "UPDATE tipos_orm SET Codigo=:Codigo,Quantidade=:Quantidade,Nome=:Nome,Preco=:Preco,Ativo=:Ativo, "
        "Peso=:Peso,Validade=:Validade,Alterado=:Alterado WHERE Codigo = :Codigo");
}

TEST_F(OrmTest, NewKeysAreTheNextFreeNumberWhateverKeyTheRecordHad) {
    TDAO<TImpressora> dao(FConexao);
    TImpressora primeira = Cozinha(0);
    dao.Insert(primeira);
    EXPECT_EQ(primeira.FId, 1) << "first printer of an empty table";
    // The DAO hands back the address of the caller's own record, not of a copy, so that record
    // must still exist when Classe() is used.
    EXPECT_EQ(dao.Classe(), &primeira);

    TImpressora negativa = Cozinha(-1);
    dao.Insert(negativa);
    EXPECT_EQ(negativa.FId, 2);

    // Leaves a gap from 3 to 9. The next key is the highest one plus 1, so 11 follows 10 and the
    // gap stays unfilled.
    FBanco.Executar("insert into impressora (id, descricao) values (10, 'BAR')");
    TImpressora sete = Cozinha(7);
    dao.Insert(sete);
    EXPECT_EQ(sete.FId, 11) << "a key the record brings is replaced, not used";
    EXPECT_EQ(Chaves(), (std::vector<int>{1, 2, 10, 11}));

    TORMSQL<TImpressora> sql(FConexao);
    EXPECT_EQ(sql.GetNewID("impressora", "id"), 12);
}

TEST_F(OrmTest, UpdateKeepsTheKeyAndWritesEveryColumn) {
    TDAO<TImpressora> dao(FConexao);
    TImpressora impressora = Cozinha();
    dao.Insert(impressora);
    // A second row that must come out unchanged, which shows that the UPDATE's condition limits it
    // to one printer.
    TImpressora outra = Cozinha();
    dao.Insert(outra);

    // Apart from the key, the values set here all differ from those of Cozinha(), so a column
    // missing from the UPDATE would show its old value in the comparison.
    TImpressora alterada;
    alterada.FId = impressora.FId;
    alterada.FDescricao = "BAR";
    alterada.FModelo = 13;
    alterada.FPorta = "TCP:10.0.0.5:9100";
    alterada.FDeviceParams = "baud=19200";
    alterada.FColunas = 42;
    alterada.FEspacoEntreLinhas = 0;
    alterada.FLinhasBuffer = 0;
    alterada.FLinhasPular = 0;
    alterada.FCortarPapel = 0;
    alterada.FControlePort = 1;
    alterada.FTraduzirTags = 0;
    alterada.FIgnorarTags = 1;
    alterada.FPaginaDeCodigo = 6;
    dao.Update(alterada);

    EXPECT_EQ(alterada.FId, 1);
    EXPECT_EQ(
        Impressoras(),
        (TLinhas{{"1", "BAR", "13", "TCP:10.0.0.5:9100", "baud=19200", "42", "0", "0", "0", "0", "1", "0",
                  "1", "6"},
                 {"2", "COZINHA", "1", "/dev/usb/lp0", "", "48", "3", "4", "5", "1", "0", "1", "0", "2"}}));
}

TEST_F(OrmTest, FindFillsEveryFieldAndAnEmptySelectionEmptiesThem) {
    // Without a column list the values follow the table's own column order. Printer 5 is there so
    // that Find(4) has a wrong row it could pick.
    FBanco.Executar(
        "insert into impressora values (4, 'COZINHA', 1, 'COM9', 'x', 48, 3, 4, 5, 1, 0, 1, 0, 2), "
        "(5, 'BAR', 2, 'LPT1', '', 42, 0, 0, 0, 0, 1, 0, 1, 6)");
    TDAO<TImpressora> dao(FConexao);
    TImpressora lida;
    EXPECT_EQ(&dao.Find(4, lida), &lida);
    EXPECT_EQ(lida.FId, 4);
    EXPECT_EQ(lida.FDescricao, "COZINHA");
    EXPECT_EQ(lida.FModelo, 1);
    EXPECT_EQ(lida.FPorta, "COM9");
    EXPECT_EQ(lida.FDeviceParams, "x");
    EXPECT_EQ(lida.FColunas, 48);
    EXPECT_EQ(lida.FEspacoEntreLinhas, 3);
    EXPECT_EQ(lida.FLinhasBuffer, 4);
    EXPECT_EQ(lida.FLinhasPular, 5);
    EXPECT_EQ(lida.FCortarPapel, 1);
    EXPECT_EQ(lida.FControlePort, 0);
    EXPECT_EQ(lida.FTraduzirTags, 1);
    EXPECT_EQ(lida.FIgnorarTags, 0);
    EXPECT_EQ(lida.FPaginaDeCodigo, 2);

    // A new printer (-1) finds no row: everything reads as 0 or empty.
    dao.Find(-1, lida);
    // lida still held printer 4 before this call, so the zeros and empty texts show that its
    // fields were overwritten and not just left alone.
    EXPECT_EQ(lida.FId, 0);
    EXPECT_EQ(lida.FDescricao, "");
    EXPECT_EQ(lida.FPorta, "");
    EXPECT_EQ(lida.FColunas, 0);
    EXPECT_EQ(lida.FCortarPapel, 0);
    EXPECT_EQ(lida.FPaginaDeCodigo, 0);
}

TEST_F(OrmTest, EveryKindOfValueIsStoredByItsRuleAndReadBack) {
    FBanco.Executar(TabelaTipos);
    TDAO<TRegistroTipos> dao(FConexao);
    TRegistroTipos completo;
    completo.FQuantidade = -3;
    completo.FNome = "Pão de queijo";
    // A raw Currency value counts ten-thousandths: 12345000 / 10000 = 1234.5. The column keeps two
    // decimals and shows 1234.50.
    completo.FPreco = Currency::DeBruto(12345000);  // 1234.5
    completo.FAtivo = true;
    completo.FPeso = 0.125;
    completo.FValidade = TDate(TDateTime::Codificar(2024, 3, 5));
    // The 640 milliseconds are cut off, not rounded: the table holds 14:07:09, where rounding
    // would give 14:07:10. The value read back is therefore compared without them.
    completo.FAlterado = TDateTime::Codificar(2024, 3, 5, 14, 7, 9, 640);
    // Filled so that the field is not merely null: if the mapper took it for a column, the INSERT
    // would name one that the table lacks and fail.
    completo.FAninhado = std::make_unique<TImpressora>();
    dao.Insert(completo);
    TRegistroTipos vazio;  // zero date and date-time: stored as NULL
    dao.Insert(vazio);

    // Only the zero date and date-time become NULL, seen here as std::nullopt. An empty text, a
    // zero number and false are stored as values.
    EXPECT_EQ(
        FBanco.Consultar("select * from tipos_orm order by codigo"),
        (TLinhas{{"1", "-3", "Pão de queijo", "1234.50", "t", "0.1250", "2024-03-05", "2024-03-05 14:07:09"},
                 {"2", "0", "", "0.00", "f", "0.0000", std::nullopt, std::nullopt}}));

    // The row is fetched with a query of the test's own, because the mapper's selection by key
    // looks for a column ID and this key is called codigo.
    TQuery q(FConexao);
    q.SQL("select * from tipos_orm where codigo = 1");
    q.Open();
    TRegistroTipos lido;
    EXPECT_EQ(&TORMRTTI<TRegistroTipos>::SerializarObjeto(q, lido), &lido);
    EXPECT_EQ(lido.FCodigo, 1);
    EXPECT_EQ(lido.FQuantidade, -3);
    EXPECT_EQ(lido.FNome, "Pão de queijo");
    EXPECT_EQ(lido.FPreco, Currency::DeBruto(12345000));
    EXPECT_TRUE(lido.FAtivo);
    EXPECT_DOUBLE_EQ(lido.FPeso, 0.125);
    EXPECT_EQ(lido.FValidade, TDateTime::Codificar(2024, 3, 5));
    EXPECT_EQ(lido.FAlterado, TDateTime::Codificar(2024, 3, 5, 14, 7, 9));

    // The selection of one record asks for the column ID, which this table lacks.
    EXPECT_THROW(dao.Find(1, lido), EDatabaseError);
    // A row without one of the record's columns cannot fill it.
    q.SQL("select codigo from tipos_orm");
    q.Open();
    EXPECT_THROW(TORMRTTI<TRegistroTipos>::SerializarObjeto(q, lido), EDatabaseError);
}

TEST_F(OrmTest, TextsReachTheTableAsTypedQuotesAndBackslashesIncluded) {
    // Spliced into the statement, the quote in this text would close the literal and what follows
    // would run as SQL. Passed as a parameter, it is stored character for character.
    const std::string nome = R"(D'Ângelo "bar" \n\\ '); DELETE FROM impressora; --)";
    TDAO<TImpressora> dao(FConexao);
    TImpressora impressora = Cozinha();
    impressora.FDescricao = nome;
    impressora.FPorta = R"(\\localhost\Epson)";
    dao.Insert(impressora);
    // The record already holds key 1 from the first call. Inserting it again gives it key 2 and a
    // second row, with no clash.
    dao.Insert(impressora);

    // Both rows are still there, so the DELETE inside the text was not run.
    EXPECT_EQ(Chaves(), (std::vector<int>{1, 2}));
    TImpressora lida;
    dao.Find(2, lida);
    EXPECT_EQ(lida.FDescricao, nome);
    EXPECT_EQ(lida.FPorta, R"(\\localhost\Epson)");
    lida.FDescricao += "'";
    dao.Update(lida);
    EXPECT_EQ(FBanco.ConsultarValor("select descricao from impressora where id = 2"), nome + "'");
}

TEST_F(OrmTest, ARecordWithoutTableOrKeyIsRefusedBeforeAnyStatement) {
    TORMSQL<TSemTabela> sql(FConexao);
    TSemTabela registro;
    registro.FId = 5;
    // Asking for the name of a missing table is allowed and gives an empty text; building a
    // statement from it is what throws.
    EXPECT_EQ(sql.TableName(), "");
    EXPECT_THROW(sql.Find(), std::logic_error);
    EXPECT_THROW(sql.Find(1), std::logic_error);
    EXPECT_THROW(sql.UpDate(registro), std::logic_error);
    // The message itself is checked, so the exception is caught by hand. It carries the bare
    // reason, while the log entry checked below puts the method name before it.
    try {
        TDAO<TSemTabela>(FConexao).Insert(registro);
        ADD_FAILURE() << "inserted without a table";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "O registro não declara a tabela em que é gravado (Tabela)");
    }
    // The refusal comes before a new key is looked up: the record keeps its 5, and the connection
    // has counted no command at all.
    EXPECT_EQ(registro.FId, 5);
    EXPECT_EQ(FConexao.ComandosExecutados(), 0);
    const std::string log = FPasta.LerLog();
    EXPECT_NE(log.find("TORMSQL<T>.Insert: O registro não declara a tabela"), std::string::npos) << log;
    EXPECT_NE(log.find("TORMSQL<T>.UpDate: O registro não declara a tabela"), std::string::npos) << log;

    // Without a key an UPDATE would change every row.
    FBanco.Executar("insert into impressora (id, descricao) values (1, 'COZINHA'), (2, 'BAR')");
    // Two rows exist and only the description is set, so an UPDATE without a condition would be
    // seen as TODAS in both of them.
    TSemChave semChave;
    semChave.FDescricao = "TODAS";
    EXPECT_THROW(TDAO<TSemChave>(FConexao).Update(semChave), std::logic_error);
    EXPECT_EQ(FBanco.Consultar("select descricao from impressora order by id"),
              (TLinhas{{"COZINHA"}, {"BAR"}}));

    // Table and column names cannot be sent as parameters, so GetNewID has to check them before
    // they enter the text. It takes the table from its argument, which is why it gets this far
    // with a record type that declares none.
    EXPECT_THROW(sql.GetNewID("impressora; DROP TABLE impressora", "id"), std::invalid_argument);
    EXPECT_THROW(sql.GetNewID("impressora", "id) FROM pg_user --"), std::invalid_argument);
}

// Two windows saving at once, or the point of sale: the other writer's row is not yet committed when
// this insert takes MAX + 1; the insert waits for it, fails on the duplicate and takes the next number.
TEST_F(OrmTest, AKeyTakenMeanwhileIsAllocatedAgain) {
    // The transaction stays open on the test's connection. Its row is not visible to FConexao yet,
    // so the insert below also works out key 1.
    FBanco.Executar("BEGIN; insert into impressora (id, descricao) values (1, 'OUTRA JANELA')");
    TImpressora impressora = Cozinha();
    std::string falha;
    // The insert blocks until the other transaction ends, so it needs its own thread while this
    // one commits. An exception leaving the thread would end the program; its text is kept in
    // falha, which is read after the join.
    std::thread escritor([&] {
        try {
            TDAO<TImpressora>(FConexao).Insert(impressora);
        } catch (const std::exception& e) {
            falha = e.what();
        }
    });
    // The commit must wait until the insert is really blocked. Committed earlier, the row with key
    // 1 would already be visible, the insert would take 2 at once, and the retry would go
    // untested.
    const bool bloqueou = FBanco.EsperarBloqueio();
    FBanco.Executar("COMMIT");
    escritor.join();

    EXPECT_TRUE(bloqueou);
    EXPECT_EQ(falha, "");
    EXPECT_EQ(impressora.FId, 2);
    EXPECT_EQ(FBanco.Consultar("select id, descricao from impressora order by id"),
              (TLinhas{{"1", "OUTRA JANELA"}, {"2", "COZINHA"}}));
}

// The position in each list is the number stored in the printer record: model 13 is ppExterno and
// code page 2 is pc850. Moving an entry would change the meaning of rows already saved.
TEST(ImpressoraTest, ModelAndCodePageListsInTheirStoredOrder) {
    const std::vector<std::string> modelos = {"ppTexto",      "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",
                                              "ppEscVox",     "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",
                                              "ppEscPosStar", "ppEscZJiang",   "ppEscGPrinter", "ppEscDatecs",
                                              "ppEscSunmi",   "ppExterno"};
    EXPECT_EQ(ModelosImpressora(), modelos);
    EXPECT_EQ(PaginasDeCodigo(),
              (std::vector<std::string>{"pcNone", "pc437", "pc850", "pc852", "pc860", "pcUTF8", "pc1252"}));
}

}  // namespace
}  // namespace pedivia
