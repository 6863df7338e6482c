// The table mapper and the records' database side on the POS schema: the statements it builds, the
// key and next-number rules of Gravar, the values as they are stored, and a failing statement.
#include "sync/tabela.h"

#include <gtest/gtest.h>

#include "conexao_teste.h"
#include "db/database.h"
#include "sync/categoria.h"
#include "sync/materiais.h"

namespace pedivia {
namespace {

using teste::TBancoTeste;
using teste::TLinhas;

class TabelaTest : public ::testing::Test {
protected:
    // Creates the POS tables before each test; the statements below would fail on an empty
    // database.
    void SetUp() override { TDataBase(dm).ExecutarQuerys(); }

    // The record holds a pointer to the fixture's dm, so it must not outlive the test. The number
    // decides what Gravar does with it: above 0 it updates, otherwise it inserts.
    TCategoria Categoria(int32_t numero, const std::string& nome) {
        TCategoria c;
        c.FDM = &dm;
        c.Fcat_001 = numero;
        c.Femp_001 = 1;
        c.Fcat_002 = nome;
        return c;
    }
    TLinhas Categorias() {
        return banco.Consultar("select cat_001, cat_002 from categoria order by cat_001");
    }

    // The order matters: dm takes its parameters from banco, so it is built after it and its
    // connection is closed before banco goes.
    teste::TPastaTrabalhoTeste trabalho;
    TBancoTeste banco;
    TDM dm{teste::ParametrosTeste(banco)};
};

TEST_F(TabelaTest, InsertEUpdateComUmParametroPorColuna) {
    // No connection is set: building the statements needs only the object's fields, the table's
    // name and the key.
    TCategoria c;
    TTabela tabela;
    tabela.Classe(&c);
    tabela.NomeTabela("categoria");
    // The key is one of the inserted columns, but in the update it is left out of SET and appears
    // only in WHERE.
    tabela.PrimaryKey("cat_001");
    EXPECT_EQ(
        tabela.PrepararInsert(),
        "INSERT INTO categoria (cat_001,emp_001,cat_002,sit_001,usu_001_1,usu_001_2,usu_001_3,dat_001_1,"
        "dat_001_2,dat_001_3,cat_003,b_exibir_icone,arquivo_img,codigo_departamento_balanca,integrado,"
        "sincronizado) VALUES (:cat_001,:emp_001,:cat_002,:sit_001,:usu_001_1,:usu_001_2,:usu_001_3,"
        ":dat_001_1,:dat_001_2,:dat_001_3,:cat_003,:b_exibir_icone,:arquivo_img,"
        ":codigo_departamento_balanca,:integrado,:sincronizado)");
    // A Boolean is followed by a comma and a blank; the key gives the condition.
    EXPECT_EQ(
        tabela.PrepararUpdate(),
        "UPDATE categoria SET emp_001=:emp_001,cat_002=:cat_002,sit_001=:sit_001,usu_001_1=:usu_001_1,"
        "usu_001_2=:usu_001_2,usu_001_3=:usu_001_3,dat_001_1=:dat_001_1,dat_001_2=:dat_001_2,"
        "dat_001_3=:dat_001_3,cat_003=:cat_003,b_exibir_icone=:b_exibir_icone, arquivo_img=:arquivo_img,"
        "codigo_departamento_balanca=:codigo_departamento_balanca,integrado=:integrado, "
        "sincronizado=:sincronizado WHERE cat_001 = :cat_001");
}

TEST_F(TabelaTest, NumeroLivreEZeroNaTabelaVazia) {
    TTabela tabela;
    tabela.DM(&dm);
    EXPECT_EQ(tabela.GetLastID("cat_001", "categoria"), 0);
    banco.Executar("insert into categoria (cat_001) values (7), (3)");
    // The next number is the highest plus one, 7 + 1 = 8; gaps such as 4 to 6 are not filled.
    EXPECT_EQ(tabela.GetLastID("cat_001", "categoria"), 8);
}

TEST_F(TabelaTest, GravarAtualizaPeloNumeroOuIncluiNoProximoLivre) {
    // On an empty table the first category takes the number 0.
    TCategoria primeira = Categoria(-1, "Bebidas");
    ASSERT_TRUE(primeira.Gravar());
    // The number chosen by the insert is written back to the object, so the caller knows where the
    // record went.
    EXPECT_EQ(primeira.Fcat_001, 0);
    banco.Executar("insert into categoria (cat_001, cat_002) values (7, 'Lanches')");

    TCategoria nova = Categoria(0, "Doces");
    ASSERT_TRUE(nova.Gravar());
    // For Gravar 0 means "no number yet", even though a row 0 exists: the record is added as 7 + 1
    // = 8 and row 0 stays as it was.
    EXPECT_EQ(nova.Fcat_001, 8);

    TCategoria alterada = Categoria(7, "Lanches do dia");
    ASSERT_TRUE(alterada.Gravar());
    // A number above 0 is always an update, even where no row has it.
    TCategoria semLinha = Categoria(99, "Fantasma");
    // An update that matches no row still succeeds, so a true result does not prove that the
    // record is stored. Callers that need to know ask Existe first.
    ASSERT_TRUE(semLinha.Gravar());
    EXPECT_EQ(semLinha.Fcat_001, 99);
    // Atualizar addresses the row of its number even when that number is 0.
    TCategoria zero = Categoria(0, "Bebidas geladas");
    // This is the way to change row 0, since Gravar would add a new row instead.
    ASSERT_TRUE(zero.Atualizar());

    EXPECT_EQ(Categorias(), (TLinhas{{"0", "Bebidas geladas"}, {"7", "Lanches do dia"}, {"8", "Doces"}}));
    EXPECT_TRUE(Categoria(7, "").Existe());
    // Confirms that the "update" of number 99 created nothing.
    EXPECT_FALSE(Categoria(99, "").Existe());
    EXPECT_NE(trabalho.LerLog().find(" - SQL: INSERT INTO categoria (cat_001,"), std::string::npos);
}

TEST_F(TabelaTest, ValoresGravadosComoSaoMesmoComAspas) {
    // Values travel as parameters, so the apostrophe and the SQL text inside the name are stored
    // as plain characters.
    TCategoria c = Categoria(-1, "D'Ávila; DROP TABLE categoria; --");
    // The 876 milliseconds are dropped and not rounded: the stored time ends in 09, not 10.
    c.Fdat_001_1 = TDateTime::Codificar(2024, 3, 5, 14, 7, 9, 876);
    c.Fb_exibir_icone = true;
    c.Fsincronizado = 1;
    ASSERT_TRUE(c.Gravar());
    // A date that was never set is stored as null, not as 1899-12-30.
    EXPECT_EQ(
        banco.Consultar("select cat_002, dat_001_1, dat_001_2, b_exibir_icone, sincronizado from categoria"),
        (TLinhas{{"D'Ávila; DROP TABLE categoria; --", "2024-03-05 14:07:09", std::nullopt, "t", "1"}}));

    TMateriais m(-1);
    m.FDM = &dm;
    m.FMat_003 = "Pizza O'Brien";
    m.FMat_004 = "O'B-1";
    m.FMat_008 = *Currency::DeTexto("1234.5");
    // Three decimals survive in mat_014, while mat_008 keeps two: 1234.5 comes back as 1234.50.
    m.FMat_014 = *Currency::DeTexto("0.125");
    m.FDat_001_1 = TDate(TDateTime::Codificar(2024, 3, 5));
    m.FB_peso_balanca = true;
    ASSERT_TRUE(m.Gravar());
    EXPECT_EQ(m.FMat_001, 0);
    EXPECT_EQ(
        banco.Consultar("select mat_001, mat_003, mat_004, mat_008, mat_014, dat_001_1, dat_001_2, mat_013, "
                        "b_peso_balanca, fracionado from materiais"),
        (TLinhas{{"0", "Pizza O'Brien", "O'B-1", "1234.50", "0.125", "2024-03-05", std::nullopt, std::nullopt,
                  "t", "f"}}));

    // Products are recognised by their code.
    TMateriais procurado(-1);
    procurado.FDM = &dm;
    procurado.FMat_004 = "O'B-1";
    EXPECT_TRUE(procurado.Existe());
    // Here 0 is a real product's number, so it cannot be read as "not found"; Existe answers that
    // question.
    EXPECT_EQ(procurado.NumeroPeloCodigo(), 0);
    procurado.FMat_004 = "O'B-2";
    EXPECT_FALSE(procurado.Existe());
}

TEST_F(TabelaTest, InstrucaoRecusadaNaoEGravadaEFicaNoLogPrincipal) {
    // Makes the server refuse one particular name, for inserts and updates alike.
    banco.Executar("alter table categoria add constraint sem_recusada check (cat_002 <> 'RECUSADA')");
    TCategoria nova = Categoria(-1, "RECUSADA");
    std::string erro;
    // The reason is returned through the optional pointer; the update below leaves it out and
    // learns of the failure from the result alone.
    EXPECT_FALSE(nova.Gravar(&erro));
    EXPECT_NE(erro.find("sem_recusada"), std::string::npos) << erro;
    banco.Executar("insert into categoria (cat_001, cat_002) values (4, 'Boa')");
    TCategoria alterada = Categoria(4, "RECUSADA");
    EXPECT_FALSE(alterada.Gravar());
    EXPECT_EQ(Categorias(), (TLinhas{{"4", "Boa"}}));

    const std::string log = trabalho.LerLog();
    // A failure leaves two entries under the same prefix, the server's reason and the statement,
    // so the log shows what was being attempted.
    EXPECT_NE(log.find(" - TTabela.ExecutarSQL: " + erro), std::string::npos) << log;
    EXPECT_NE(log.find(" - TTabela.ExecutarSQL: INSERT INTO categoria ("), std::string::npos) << log;
    EXPECT_NE(log.find(" - TTabela.ExecutarSQL: UPDATE categoria SET "), std::string::npos) << log;
}

// A related store's names and descriptions longer than this store's columns are stored cut, and the
// cut is in the synchronisation's log; a code that does not fit still fails its record.
TEST_F(TabelaTest, TextosLivresSaoCortadosACodigosNao) {
    // 70 characters for a column of 60: the record is kept and only its end is lost.
    TCategoria categoria = Categoria(-1, std::string(70, 'c'));
    ASSERT_TRUE(categoria.Gravar());
    EXPECT_EQ(banco.ConsultarValor("select cat_002 from categoria"), std::string(60, 'c'));

    TMateriais produto(-1);
    produto.FDM = &dm;
    // The cut counts characters and not bytes: 118 + 3 = 121 characters, but 123 bytes in UTF-8.
    // Keeping 120 characters removes only the "o"; a limit in bytes would also have lost the "ã".
    produto.FMat_003 = std::string(118, 'p') + "ção";  // 121 characters
    produto.FMat_004 = "P-1";
    produto.FDescricao_cardapio = std::string(600, 'd');
    produto.FInformacoes_nutricionais = std::string(1100, 'n');
    ASSERT_TRUE(produto.Gravar());
    EXPECT_EQ(banco.Consultar("select mat_003, length(descricao_cardapio), length(informacoes_nutricionais) "
                              "from materiais"),
              (TLinhas{{std::string(118, 'p') + "çã", "500", "1000"}}));

    const std::string log = trabalho.LerLog("SINCRONIZACAO\\");
    for (const char* coluna : {"categoria.cat_002: 70 caracteres, a coluna guarda 60",
                               "Materiais.Mat_003: 121 caracteres, a coluna guarda 120",
                               "Materiais.Descricao_cardapio: 600 caracteres, a coluna guarda 500",
                               "Materiais.Informacoes_nutricionais: 1100 caracteres, a coluna guarda 1000"})
        EXPECT_NE(log.find(std::string("Texto cortado para caber em ") + coluna), std::string::npos)
            << coluna << "\n"
            << log;

    TMateriais codigoLongo(-1);
    codigoLongo.FDM = &dm;
    codigoLongo.FMat_003 = "Suco";
    // One digit more than the column holds. Cutting a code could make it equal to another
    // product's, and products are recognised by their code.
    codigoLongo.FMat_004 = std::string(61, '9');
    std::string erro;
    EXPECT_FALSE(codigoLongo.Gravar(&erro));
    // Part of PostgreSQL's own message, so the code reached the server at full length.
    EXPECT_NE(erro.find("value too long"), std::string::npos) << erro;
    // The one row is the product stored above.
    EXPECT_EQ(banco.ConsultarValor("select count(*) from materiais"), "1");
}

}  // namespace
}  // namespace pedivia
