// The synchronisation cycle between two stores, each a real POS database, exchanging files through real
// folders: the export with its file names and marks, the import into the other store by number or by
// code, the moves to "Importados" and "Erro", and the cycle's guards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "conexao_teste.h"
#include "db/database.h"
#include "pasta_teste.h"
#include "sync/categoria.h"
#include "sync/sincronizacao_data_base.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::TBancoTeste;
using teste::TLinhas;

// The panel's messages, without their time stamps, oldest first.
class TPainelTeste : public IPainelLog {
public:
    void InserirLinha(const std::string& linha) override {
        // The first " : " ends the time stamp. Messages can contain another one, as in "(Cadastro
        // : 12)", and it survives because the cut is made at the first.
        const auto p = linha.find(" : ");
        std::lock_guard<std::mutex> trava(FTrava);
        FLinhas.push_back(p == std::string::npos ? linha : linha.substr(p + 3));
    }
    std::vector<std::string> Linhas() const {
        // Returns a copy made under the lock, so callers can loop over it while lines are still
        // being added.
        std::lock_guard<std::mutex> trava(FTrava);
        return FLinhas;
    }
    bool Contem(const std::string& msg) const {
        // Compares the whole message, so a longer line that merely contains the text does not
        // count.
        for (const std::string& l : Linhas())
            if (l == msg) return true;
        return false;
    }

private:
    mutable std::mutex FTrava;
    std::vector<std::string> FLinhas;
};

// The names of the plain files of a folder, sorted.
std::vector<std::string> Arquivos(const fs::path& pasta) {
    std::vector<std::string> nomes;
    // A folder that was not created counts as empty. Tests that must tell the two apart check
    // fs::exists instead.
    if (!fs::is_directory(pasta)) return nomes;
    // Skips subfolders, so "Importados" and "Erro" do not show up among the files still waiting in
    // an exchange folder.
    for (const auto& e : fs::directory_iterator(pasta))
        if (!e.is_directory()) nomes.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the lists comparable.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// One store: its database, upgraded, with the switch on.
struct TLoja {
    TBancoTeste banco;
    TLoja() {
        // This connection lives only as long as the constructor; later cycles open their own from
        // the same parameters.
        TDM dm(teste::ParametrosTeste(banco));
        TDataBase(dm).ExecutarQuerys();
        banco.Executar(
            "insert into empresas (emp_001, emp_002, sicronizacao_dados) values (1, 'LOJA', true)");
    }
    void Relacionar(const std::string& descricao, const std::string& saida, const std::string& entrada) {
        banco.Executar(
            "insert into empresa_sincronizacao (descricao, pastasaida, pastaentrada) values ($1, $2, $3)",
            {descricao, saida, entrada});
    }
    bool Sincronizar(TPainelTeste* painel = nullptr) {
        // A new object for each cycle, so nothing carries over in memory: what a second cycle does
        // depends on the database and the folders alone.
        TSincronizacaoDataBase sincronizacao(teste::ParametrosTeste(banco));
        sincronizacao.Memo(painel);
        return sincronizacao.Sincronizar();
    }
};

class SincronizacaoTest : public ::testing::Test {
protected:
    fs::path Pasta() const { return trabalho.Pasta(); }
    // This folder is A's output and B's input; BParaA is the reverse.
    fs::path AParaB() const { return Pasta() / "a_para_b"; }
    fs::path BParaA() const { return Pasta() / "b_para_a"; }
    std::string LogSincronizacao() const { return trabalho.LerLog("SINCRONIZACAO\\"); }

    // A and B configured with each other's folders.
    void Relacionar() {
        // The two rows mirror each other: the folder one store names as output, the other names as
        // input. Swapping a pair would make a store read its own files.
        a.Relacionar("Loja B", AParaB().string(), BParaA().string());
        b.Relacionar("Loja A", BParaA().string(), AParaB().string());
    }

    // Declared before the stores, so the working folder is there before they are built and
    // outlives them.
    teste::TPastaTrabalhoTeste trabalho;
    TLoja a, b;
};

// The date and time vary with the run, so just their shape is checked. The number is fixed by the
// test data, and a category has an underscore before CAT while a product has none before MAT.
const std::regex NomeCategoria(R"(\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_12_CAT\.json)");
const std::regex NomeMaterial(R"(\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_7MAT\.json)");

// Follows one category and one product through the full round: export and marks at A, import and
// move at B, then a second cycle at A that must send nothing.
TEST_F(SincronizacaoTest, CategoriaEMaterialVaoDeUmaLojaParaOutraUmaVezSo) {
    Relacionar();
    a.banco.Executar(
        "insert into categoria (cat_001, emp_001, cat_002, dat_001_1) values (12, 1, 'Bebidas D''Ávila', "
        "'2024-03-05 14:07:09');"
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, cat_001, dat_001_1, "
        "b_peso_balanca) "
        "values (7, 1, 'Pizza O''Brien', 'P-7', 1234.5, 12, '2024-03-05', true)");

    TPainelTeste painelA;
    ASSERT_TRUE(a.Sincronizar(&painelA));
    const auto enviados = Arquivos(AParaB());
    ASSERT_EQ(enviados.size(), 2u) << LogSincronizacao();
    EXPECT_TRUE(std::regex_match(enviados[0], NomeCategoria) || std::regex_match(enviados[1], NomeCategoria));
    // The names start with the time of writing, so which of the two sorts first is not fixed; the
    // pattern decides which is which.
    const std::string arquivoCategoria =
        std::regex_match(enviados[0], NomeCategoria) ? enviados[0] : enviados[1];
    const std::string arquivoMaterial = arquivoCategoria == enviados[0] ? enviados[1] : enviados[0];
    EXPECT_TRUE(std::regex_match(arquivoMaterial, NomeMaterial)) << arquivoMaterial;
    const std::string json = teste::TPastaTeste::Ler(AParaB() / arquivoCategoria);
    // The 42 characters run up to the start of the second key. dat_001_3 was not set in the insert
    // and is written as 1899-12-30, the day from which the dates are counted.
    EXPECT_EQ(json.substr(0, 42), R"({"dat_001_3":"1899-12-30T00:00:00.000Z","u)");
    EXPECT_NE(json.find(R"("dat_001_1":"2024-03-05T14:07:09.000Z")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("cat_002":"Bebidas D'\u00C1vila")"), std::string::npos) << json;
    EXPECT_EQ(json.substr(json.size() - 12), "\"dM\":null}\r\n");
    // A product's date is written as a day number, unlike the category's ISO text: 2024-03-05 is
    // 45356 days after 1899-12-30.
    EXPECT_NE(teste::TPastaTeste::Ler(AParaB() / arquivoMaterial).find(R"("dat_001_1":45356,)"),
              std::string::npos);
    // "union all" matters here: a plain union would merge the two equal rows into one.
    EXPECT_EQ(
        a.banco.Consultar("select sincronizado from categoria union all select sincronizado from materiais"),
        (TLinhas{{"1"}, {"1"}}));
    // The export also stamps the related store's row with the time of the last synchronisation.
    EXPECT_EQ(
        a.banco.ConsultarValor("select count(*) from empresa_sincronizacao where datahoraultimasinc is null"),
        "0");
    for (const char* msg :
         {"Iniciado a Sincronização de dados entre bases", "Iniciado a Exportação de dados",
          "Exportação para Loja B", "Exportando categoria 1 de 1", "Exportando Materiais 1 de 1",
          "Exportação de dados Concluido", "Iniciado a Importação de dados", "Importação de dados concluida.",
          "Sincronização de dados entre bases concluido"})
        EXPECT_TRUE(painelA.Contem(msg)) << msg;

    // B has no category and no product: the category keeps its number, the product takes B's first
    // number, 0, and both carry the mark.
    TPainelTeste painelB;
    // B's cycle must run after A's, since it imports what A has just left in the folder.
    ASSERT_TRUE(b.Sincronizar(&painelB));
    EXPECT_EQ(b.banco.Consultar("select cat_001, cat_002, dat_001_1, sincronizado from categoria"),
              (TLinhas{{"12", "Bebidas D'Ávila", "2024-03-05 14:07:09", "1"}}));
    EXPECT_EQ(
        b.banco.Consultar("select mat_001, mat_003, mat_004, mat_008, cat_001, dat_001_1, b_peso_balanca, "
                          "sincronizado from materiais"),
        (TLinhas{{"0", "Pizza O'Brien", "P-7", "1234.50", "12", "2024-03-05", "t", "1"}}));
    EXPECT_TRUE(painelB.Contem("Importando categoria:  (Cadastro : 12) Bebidas D'Ávila"));
    EXPECT_TRUE(painelB.Contem("Importando Material:  (Cadastro : 0) Pizza O'Brien"));
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
    auto importados = Arquivos(AParaB() / "Importados");
    // The files keep their names when they are moved, so the list of sent files can be compared
    // directly.
    EXPECT_EQ(importados, enviados);
    EXPECT_NE(LogSincronizacao().find(" - Importando categoria:  (Cadastro : 12) Bebidas D'Ávila"),
              std::string::npos);

    // Nothing goes back, and nothing goes again.
    EXPECT_EQ(Arquivos(BParaA()), std::vector<std::string>{});
    // Nothing changed at A, so the marks alone hold the rows back. Without them this cycle would
    // fill the emptied folder again.
    ASSERT_TRUE(a.Sincronizar());
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
}

TEST_F(SincronizacaoTest, CategoriaPeloNumeroEMaterialPeloCodigo) {
    Relacionar();
    // A's numbers are chosen to clash with B's: 12 exists there under the same name, 0 under
    // another, and 40 is free. Products 7 and 5 carry codes that B has under the numbers 50 and 0.
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (12, 'Nova'), (40, 'Lanches'), (0, 'Zero nova');"
        "insert into materiais (mat_001, mat_003, mat_004) values (7, 'Refrigerante', 'R-7'), (5, 'Zero "
        "novo', "
        "'ZERO'), (9, 'Suco', 'S-9')");
    // B's rows start out marked as sent, so B's own export leaves them alone and the test sees
    // just the import.
    b.banco.Executar(
        "insert into categoria (cat_001, cat_002, sincronizado) values (12, ' nova ', 1), (3, 'Outra', 1), "
        "(0, 'Zero antiga', 1);"
        "insert into materiais (mat_001, mat_003, mat_004, sincronizado) values (50, 'Velho', 'R-7', 1), "
        "(7, 'Intocado', 'OUTRO', 1), (0, 'Zero velho', 'ZERO', 1)");
    ASSERT_TRUE(a.Sincronizar());
    TPainelTeste painel;
    ASSERT_TRUE(b.Sincronizar(&painel));

    // A number B has under the same name (case and blanks aside) is updated; a number B lacks is kept;
    // a number B has under another name, even 0, leaves B's category alone and takes B's next number.
    EXPECT_EQ(
        b.banco.Consultar("select cat_001, cat_002 from categoria order by cat_001"),
        (TLinhas{
            {"0", "Zero antiga"}, {"3", "Outra"}, {"12", "Nova"}, {"13", "Zero nova"}, {"40", "Lanches"}}));
    EXPECT_TRUE(painel.Contem("Importando categoria:  (Atualização : 12) Nova"));
    EXPECT_TRUE(painel.Contem("Importando categoria:  (Cadastro : 40) Lanches"));
    EXPECT_TRUE(painel.Contem("Importando categoria:  (Cadastro : 13) Zero nova"));
    // The product of the same code is updated whatever its number at B; B's product 7 is another one.
    EXPECT_EQ(b.banco.Consultar("select mat_001, mat_003, mat_004 from materiais order by mat_001"),
              (TLinhas{{"0", "Zero novo", "ZERO"},
                       {"7", "Intocado", "OUTRO"},
                       {"50", "Refrigerante", "R-7"},
                       {"51", "Suco", "S-9"}}));
    EXPECT_TRUE(painel.Contem("Importando Material:  (Atualização : 50) Refrigerante"));
    EXPECT_TRUE(painel.Contem("Importando Material:  (Cadastro : 51) Suco"));
    // Three categories and three products; the renumbered ones count as imported too.
    EXPECT_EQ(Arquivos(AParaB() / "Importados").size(), 6u);
}

// A file a related store left in a folder.
void Deixar(const fs::path& pasta, const std::string& arquivo, const std::string& json) {
    fs::create_directories(pasta);
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // cycle looks for it. Binary mode keeps the "\r\n" ending exactly as the export writes it.
    std::ofstream(pasta / arquivo, std::ios::binary) << json << "\r\n";
}

TEST_F(SincronizacaoTest, ProdutoSemCodigoNaoEEnviadoNemTomadoPorOutro) {
    Relacionar();
    // A null code and one made of a blank and a tab both count as no code.
    a.banco.Executar(
        "insert into materiais (mat_001, mat_003, mat_004) values (1, 'COXINHA', null), "
        "(2, 'ESFIHA', ' \t'), (3, 'SUCO', 'S-3')");
    // Two code-less products at B are the bait: if empty codes were matched like real ones,
    // COXINHA could overwrite PASTEL.
    b.banco.Executar(
        "insert into materiais (mat_001, mat_003, mat_004, sincronizado) values (10, 'KIBE', null, 1), "
        "(11, 'PASTEL', '', 1)");
    TPainelTeste painelA;
    ASSERT_TRUE(a.Sincronizar(&painelA));
    // Only the product with a code goes; the others wait, unmarked, for a code.
    const auto enviados = Arquivos(AParaB());
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_NE(teste::TPastaTeste::Ler(AParaB() / enviados[0]).find(R"("mat_004":"S-3")"), std::string::npos);
    EXPECT_TRUE(painelA.Contem("Produtos sem código não enviados: 2"));
    // The skipped products stay at 0, so a later cycle sends them once they have a code.
    EXPECT_EQ(a.banco.Consultar("select mat_001, sincronizado from materiais order by mat_001"),
              (TLinhas{{"1", "0"}, {"2", "0"}, {"3", "1"}}));

    // Files of code-less products, as another version of the program could leave them.
    Deixar(AParaB(), "01_01_2024_10_00_00_20MAT.json", R"({"mat_001":20,"mat_003":"COXINHA","mat_004":""})");
    // The files cover an empty code, a blank one and a missing field.
    Deixar(AParaB(), "01_01_2024_10_00_01_21MAT.json", R"({"mat_001":21,"mat_003":"ESFIHA","mat_004":"  "})");
    Deixar(AParaB(), "01_01_2024_10_00_02_22MAT.json", R"({"mat_001":22,"mat_003":"EMPADA"})");
    TPainelTeste painelB;
    ASSERT_TRUE(b.Sincronizar(&painelB));
    // coalesce shows null as "-", which keeps KIBE's null apart from PASTEL's empty text. SUCO is
    // new at B and gets 12, after 11.
    EXPECT_EQ(
        b.banco.Consultar("select mat_001, mat_003, coalesce(mat_004, '-') from materiais order by mat_001"),
        (TLinhas{{"10", "KIBE", "-"}, {"11", "PASTEL", ""}, {"12", "SUCO", "S-3"}}));
    EXPECT_EQ(Arquivos(AParaB() / "Importados"), enviados);
    EXPECT_EQ(Arquivos(AParaB() / "Erro"),
              (std::vector<std::string>{"01_01_2024_10_00_00_20MAT.json", "01_01_2024_10_00_01_21MAT.json",
                                        "01_01_2024_10_00_02_22MAT.json"}));
    const std::string log = LogSincronizacao();
    for (const char* nome : {"COXINHA", "ESFIHA", "EMPADA"}) {
        // The reason names the product, so a user can find it. The log line must end right after
        // the name, while the panel line must also carry the file name.
        const std::string motivo = std::string("produto sem código: ") + nome;
        EXPECT_NE(log.find(" - " + motivo + "\r\n"), std::string::npos) << motivo;
        bool mostrado = false;
        for (const std::string& l : painelB.Linhas())
            mostrado = mostrado || (l.ends_with(motivo) && l.find("MAT.json") != std::string::npos);
        EXPECT_TRUE(mostrado) << motivo;
    }
}

// Four files for one product code arrive from two stores, and the last one applied decides what B
// keeps. They must therefore be sorted across both folders, not folder by folder.
TEST_F(SincronizacaoTest, ArquivosAplicadosNaOrdemDaDataEscritaNoNome) {
    Relacionar();
    const fs::path CParaB = Pasta() / "c_para_b";
    // The empty output folder makes C a store B only receives from.
    b.Relacionar("Loja C", "", CParaB.string());
    b.banco.Executar(
        "insert into materiais (mat_001, mat_003, mat_004, mat_008, sincronizado) "
        "values (5, 'ORIGINAL', 'P-5', 1, 1)");
    // By name 01_02 comes before 31_01, and A's folder before C's; by date the edit of 1 February is the
    // newest, whichever store sent it.
    Deixar(AParaB(), "01_02_2024_09_00_00_5MAT.json",
           R"({"mat_001":5,"mat_003":"DE 1 DE FEVEREIRO","mat_004":"P-5","mat_008":12.5})");
    Deixar(AParaB(), "31_01_2024_18_00_00_5MAT.json",
           R"({"mat_001":5,"mat_003":"DE 31 DE JANEIRO","mat_004":"P-5","mat_008":11})");
    Deixar(AParaB(), "31_12_2023_23_59_59_5MAT.json",
           R"({"mat_001":5,"mat_003":"DE 2023","mat_004":"P-5","mat_008":10})");
    // Carries number 9 but the code P-5, so it updates B's product 5 and does not create a product
    // 9.
    Deixar(CParaB, "31_01_2024_20_00_00_9MAT.json",
           R"({"mat_001":9,"mat_003":"DE C EM 31 DE JANEIRO","mat_004":"P-5","mat_008":11.5})");
    TPainelTeste painel;
    ASSERT_TRUE(b.Sincronizar(&painel));
    EXPECT_EQ(b.banco.Consultar("select mat_001, mat_003, mat_008 from materiais"),
              (TLinhas{{"5", "DE 1 DE FEVEREIRO", "12.50"}}));
    // Files return to an "Importados" folder under the input folder they came from, even though
    // they were applied as one sorted list.
    EXPECT_EQ(Arquivos(AParaB() / "Importados").size(), 3u);
    EXPECT_EQ(Arquivos(CParaB / "Importados").size(), 1u);
    std::vector<std::string> aplicados;
    for (const std::string& l : painel.Linhas())
        if (l.starts_with("Importando Material:")) aplicados.push_back(l);
    // The final row would look the same if the older files had been applied in any order, so the
    // sequence is checked as well: 31/12/2023, then 31/01 at 18:00 from A, 31/01 at 20:00 from C,
    // and 01/02.
    EXPECT_EQ(aplicados,
              (std::vector<std::string>{"Importando Material:  (Atualização : 5) DE 2023",
                                        "Importando Material:  (Atualização : 5) DE 31 DE JANEIRO",
                                        "Importando Material:  (Atualização : 5) DE C EM 31 DE JANEIRO",
                                        "Importando Material:  (Atualização : 5) DE 1 DE FEVEREIRO"}));
}

// B has categories 5, 6 and 8, and in the second case 7 as well, under another name.
struct TCategoriaNova {
    const char* nome;
    // A list of SQL value rows, inserted as it stands into the statement that fills B.
    const char* categoriasDeB;
    const char* numeroEmB;  // the number A's category 7 and its products get at B
    const char* mensagem;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const TCategoriaNova& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class CategoriaNova : public SincronizacaoTest, public ::testing::WithParamInterface<TCategoriaNova> {};

TEST_P(CategoriaNova, ProdutosApontamParaElaComoNaOutraLoja) {
    const TCategoriaNova caso = GetParam();
    Relacionar();
    // LASANHA already points to number 7 at B. It must keep that number, even when A's category 7
    // gets another one.
    b.banco.Executar(std::string("insert into categoria (cat_001, cat_002, sincronizado) values ") +
                     caso.categoriasDeB +
                     ";"
                     "insert into materiais (mat_001, mat_003, mat_004, cat_001, sincronizado) values "
                     "(1, 'LASANHA', 'L-1', 7, 1)");
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (7, 'PORÇÕES');"
        "insert into materiais (mat_001, mat_003, mat_004, cat_001) values (1, 'BATATA', 'B-1', 7), "
        "(2, 'CALABRESA', 'C-2', 7)");
    ASSERT_TRUE(a.Sincronizar());
    TPainelTeste painel;
    ASSERT_TRUE(b.Sincronizar(&painel));
    const std::string numero = caso.numeroEmB;
    EXPECT_EQ(b.banco.ConsultarValor("select cat_002 from categoria where cat_001 = " + numero), "PORÇÕES");
    EXPECT_TRUE(painel.Contem(caso.mensagem));
    // A's two products follow their category to its number at B. In the second case, 7 becomes 9
    // for B-1 and C-2, while L-1 stays at 7.
    EXPECT_EQ(b.banco.Consultar("select mat_004, cat_001 from materiais order by mat_004"),
              (TLinhas{{"B-1", numero}, {"C-2", numero}, {"L-1", "7"}}));

    // A edits the category and adds a product to it: B updates the same category, no second one.
    a.banco.Executar(
        "update categoria set b_exibir_icone = true, sincronizado = 0;"
        "insert into materiais (mat_001, mat_003, mat_004, cat_001) values (3, 'MANDIOCA', 'M-3', 7)");
    // The statement above set the mark back to 0, which is what makes this cycle send the category
    // again.
    ASSERT_TRUE(a.Sincronizar());
    ASSERT_TRUE(b.Sincronizar());
    // One row proves that the category was recognised. In the second case B's number 7 is MASSAS,
    // so the file's number alone would not lead to the category stored as 9.
    EXPECT_EQ(b.banco.Consultar("select cat_001, b_exibir_icone from categoria where cat_002 = 'PORÇÕES'"),
              (TLinhas{{numero, "t"}}));
    // M-3 came in a later cycle than the category's first import, so the link from 7 to 9 must
    // still be found then.
    EXPECT_EQ(b.banco.ConsultarValor("select cat_001 from materiais where mat_004 = 'M-3'"), numero);
}

// In the first case 7 is free at B and is kept. In the second it is taken by MASSAS, and the
// category gets 9, one above the highest number, 8.
INSTANTIATE_TEST_SUITE_P(
    Casos, CategoriaNova,
    ::testing::Values(TCategoriaNova{"NumeroLivre", "(5, 'LANCHES', 1), (6, 'BEBIDAS', 1), (8, 'DOCES', 1)",
                                     "7", "Importando categoria:  (Cadastro : 7) PORÇÕES"},
                      TCategoriaNova{
                          "NumeroDeOutra",
                          "(5, 'LANCHES', 1), (6, 'BEBIDAS', 1), (7, 'MASSAS', 1), (8, 'DOCES', 1)", "9",
                          "Importando categoria:  (Cadastro : 9) PORÇÕES"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A panel that lets the test act while the cycle shows a given line.
class TPainelComAcao : public TPainelTeste {
public:
    TPainelComAcao(std::string linha, std::function<void()> acao)
        : FLinha(std::move(linha)), FAcao(std::move(acao)) {}
    void InserirLinha(const std::string& linha) override {
        // The line is stored first, and the panel's lock is free again by the time the action
        // runs.
        TPainelTeste::InserirLinha(linha);
        // The action runs inside the call that shows the line, so the cycle waits at that point
        // until it is done. The " : " in front makes the whole message match, not just its ending.
        if (linha.ends_with(" : " + FLinha)) FAcao();
    }

private:
    std::string FLinha;
    std::function<void()> FAcao;
};

// Checks the gap between reading the rows and marking them: an edit made in that gap must not be
// covered by the mark, or it would never reach the other store.
TEST_F(SincronizacaoTest, EdicaoDuranteOCicloEEnviadaPeloProximo) {
    Relacionar();
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (1, 'BEBIDAS'), (2, 'LANCHES');"
        "insert into materiais (mat_001, mat_003, mat_004, cat_001) values (1, 'SUCO', 'S-1', 1), "
        "(2, 'CHÁ', 'C-2', 1)");
    // The rows have been read; the point of sale edits one category and one product before the marks.
    TPainelComAcao painel("Exportando Materiais 1 de 2", [&] {
        a.banco.Executar(
            "update categoria set cat_002 = 'BEBIDAS GELADAS', sincronizado = 0 where cat_001 = 1;"
            "update materiais set mat_003 = 'SUCO DE UVA' where mat_001 = 1");
    });
    ASSERT_TRUE(a.Sincronizar(&painel));
    // The files of this cycle are all written, with the data as it was read before the edit.
    EXPECT_EQ(Arquivos(AParaB()).size(), 4u);
    EXPECT_EQ(a.banco.Consultar("select cat_002, sincronizado from categoria order by cat_001"),
              (TLinhas{{"BEBIDAS GELADAS", "0"}, {"LANCHES", "1"}}));
    // The edit of the product did not touch its mark, yet the row stays at 0. The marking must
    // therefore notice that the row itself changed, not just look at the flag.
    EXPECT_EQ(a.banco.Consultar("select mat_003, sincronizado from materiais order by mat_001"),
              (TLinhas{{"SUCO DE UVA", "0"}, {"CHÁ", "1"}}));

    ASSERT_TRUE(a.Sincronizar());
    bool categoriaEnviada = false, materialEnviado = false;
    // Files of the first cycle can still be in the folder, so the test looks for the new text in
    // any file instead of counting files.
    for (const std::string& arquivo : Arquivos(AParaB())) {
        categoriaEnviada =
            categoriaEnviada ||
            teste::TPastaTeste::Ler(AParaB() / arquivo).find("BEBIDAS GELADAS") != std::string::npos;
        materialEnviado =
            materialEnviado ||
            teste::TPastaTeste::Ler(AParaB() / arquivo).find("SUCO DE UVA") != std::string::npos;
    }
    EXPECT_TRUE(categoriaEnviada);
    EXPECT_TRUE(materialEnviado);
    // Once the edited rows have gone out unchanged since their reading, they are marked like the
    // others.
    EXPECT_EQ(a.banco.ConsultarValor("select (select count(*) from categoria where sincronizado = 0) + "
                                     "(select count(*) from materiais where sincronizado = 0)"),
              "0");
}

struct TArquivoRuim {
    const char* nome;
    const char* arquivo;
    std::string texto;
    const char* motivo;  // part of the logged reason
};

// A daily log line without its time stamp and line break; an empty line has neither.
std::string Mensagem(std::string linha) {
    // getline cuts at "\n" and leaves the "\r" of the log's line ending behind.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const auto p = linha.find(" - ");
    return p == std::string::npos ? linha : linha.substr(p + 3);
}

void PrintTo(const TArquivoRuim& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class ArquivoRuim : public SincronizacaoTest, public ::testing::WithParamInterface<TArquivoRuim> {};

// One unusable file must not stop the cycle: it is moved aside, the reason is logged and shown,
// and no row is written.
TEST_P(ArquivoRuim, VaiParaErroComOMotivoNoLog) {
    const TArquivoRuim caso = GetParam();
    Relacionar();
    // These constraints let the database itself refuse a well-formed file, a failure that comes
    // later than any error in reading the JSON.
    b.banco.Executar(
        "alter table categoria add constraint sem_recusada check (cat_002 <> 'RECUSADA');"
        "alter table materiais add constraint sem_recusado check (mat_003 <> 'RECUSADO')");
    fs::create_directories(AParaB());
    // Writes the text exactly as given, with no line break added, because some cases test a file
    // that has none.
    std::ofstream(AParaB() / caso.arquivo, std::ios::binary) << caso.texto;
    const std::string prefixo = std::string(caso.arquivo).find("CAT") != std::string::npos
                                    ? "TSincronizacaoCategoria.Importar: "
                                    : "TSincronizacaoMateriais.Importar: ";

    TPainelTeste painel;
    // The cycle as a whole still succeeds; the bad file is not a failure of the cycle.
    ASSERT_TRUE(b.Sincronizar(&painel));
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(AParaB() / "Erro"), std::vector<std::string>{caso.arquivo});
    EXPECT_EQ(Arquivos(AParaB() / "Importados"), std::vector<std::string>{});
    EXPECT_EQ(b.banco.ConsultarValor("select count(*) from categoria"), "0");
    EXPECT_EQ(b.banco.ConsultarValor("select count(*) from materiais"), "0");

    // Four lines: the class and operation, the reason, the file's text and an empty line.
    const std::string log = LogSincronizacao();
    // Searching from " - " onwards skips the time stamp, which the test cannot predict.
    const auto inicio = log.find(" - " + prefixo + "\r\n");
    ASSERT_NE(inicio, std::string::npos) << log;
    std::istringstream linhas(log.substr(inicio));
    std::string linha, motivo, texto, vazia;
    std::getline(linhas, linha);
    std::getline(linhas, motivo);
    std::getline(linhas, texto);
    std::getline(linhas, vazia);
    EXPECT_NE(motivo.find(caso.motivo), std::string::npos) << motivo;
    // The log shows the text without its final line break. For the empty file find_last_not_of
    // gives npos, and npos + 1 wraps to 0, so the expected text is empty.
    const std::string textoLido = caso.texto.substr(0, caso.texto.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(Mensagem(texto), textoLido);
    // The separating line carries no time stamp, just the "\r" that getline leaves.
    EXPECT_EQ(vazia, "\r");
    bool mostrado = false;
    for (const std::string& l : painel.Linhas())
        mostrado = mostrado || l.find(caso.arquivo) != std::string::npos;
    EXPECT_TRUE(mostrado);
}

// Two inputs are not JSON objects, one has text where a number belongs, one is empty, and two are
// refused by the constraints added in the test. Each expected reason is a fragment that points to
// its own cause.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, ArquivoRuim,
    ::testing::Values(TArquivoRuim{"NaoEJson", "01_01_2024_10_00_00_1_CAT.json", "isto não é json\r\n",
                                   "The input value is not a valid Object"},
                      TArquivoRuim{"Lista", "01_01_2024_10_00_00_2_CAT.json", "[1,2]",
                                   "The input value is not a valid Object"},
                      TArquivoRuim{"TipoErrado", "01_01_2024_10_00_00_3MAT.json", R"({"mat_001":"sete"})",
                                   "sete"},
                      TArquivoRuim{"Vazio", "01_01_2024_10_00_00_4_CAT.json", "", "não traz uma categoria"},
                      TArquivoRuim{"CategoriaRecusada", "01_01_2024_10_00_00_5_CAT.json",
                                   R"({"cat_001":5,"cat_002":"RECUSADA","dM":null})"
                                   "\r\n",
                                   "sem_recusada"},
                      TArquivoRuim{"MaterialRecusado", "01_01_2024_10_00_00_6MAT.json",
                                   R"({"mat_001":6,"mat_003":"RECUSADO","mat_004":"X-6"})", "sem_recusado"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A rejected file's text normally goes to the log, so a link that was followed would copy its
// target's content there.
TEST_F(SincronizacaoTest, LigacaoSimbolicaVaiParaErroSemSerLida) {
    Relacionar();
    fs::create_directories(AParaB());
    std::ofstream(Pasta() / "segredo.txt") << "senha=SEGREDO";
    fs::create_symlink(Pasta() / "segredo.txt", AParaB() / "01_01_2024_10_00_00_1_CAT.json");
    ASSERT_TRUE(b.Sincronizar());
    // is_symlink does not follow the link, so this shows that the link itself was moved and not
    // replaced by a copy of its target.
    EXPECT_TRUE(fs::is_symlink(AParaB() / "Erro" / "01_01_2024_10_00_00_1_CAT.json"));
    EXPECT_EQ(teste::TPastaTeste::Ler(Pasta() / "segredo.txt"), "senha=SEGREDO");
    // The target's text must be missing from the log, while the next line checks that a reason was
    // still given.
    EXPECT_EQ(LogSincronizacao().find("SEGREDO"), std::string::npos);
    EXPECT_NE(LogSincronizacao().find("não é um arquivo comum"), std::string::npos);
}

TEST_F(SincronizacaoTest, RegistroSoEMarcadoQuandoTodaLojaComPastaRecebeu) {
    // The first store's output folder cannot be made (its parent is a file); the second is fine; the
    // third has no output folder and is not waited for.
    std::ofstream(Pasta() / "arquivo.txt") << "x";
    // A folder cannot be created below a regular file, so this store fails at the export on any
    // machine.
    a.Relacionar("Loja B", (Pasta() / "arquivo.txt" / "saida").string(), "");
    a.Relacionar("Loja C", (Pasta() / "a_para_c").string(), "");
    // An output folder of blanks counts as none.
    a.Relacionar("Loja D", "  ", "");
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (1, 'Bebidas');"
        "insert into materiais (mat_001, mat_003, mat_004) values (2, 'Suco', 'S-2')");

    TPainelTeste painel;
    ASSERT_TRUE(a.Sincronizar(&painel));
    EXPECT_EQ(Arquivos(Pasta() / "a_para_c").size(), 2u);
    // Store C has both files by now, but the rows stay unmarked because B still lacks them.
    EXPECT_EQ(
        a.banco.Consultar("select sincronizado from categoria union all select sincronizado from materiais"),
        (TLinhas{{"0"}, {"0"}}));
    bool erroMostrado = false;
    // rfind with position 0 tests just the start of the line; the text after it depends on the
    // system's error.
    for (const std::string& l : painel.Linhas())
        erroMostrado = erroMostrado || l.rfind("Exportando categoria Erro: ", 0) == 0;
    EXPECT_TRUE(erroMostrado);

    // Once the first store's folder works, every store with a folder has the rows and they are marked.
    a.banco.Executar("update empresa_sincronizacao set pastasaida = $1 where descricao = 'Loja B'",
                     {(Pasta() / "a_para_b").string()});
    ASSERT_TRUE(a.Sincronizar());
    EXPECT_EQ(Arquivos(Pasta() / "a_para_b").size(), 2u);
    // C gets the rows a second time, since they were still unmarked. The names carry the time to
    // the second, so the count can stay at 2 when both cycles fall in the same second; hence "at
    // least".
    EXPECT_GE(Arquivos(Pasta() / "a_para_c").size(), 2u);
    EXPECT_EQ(
        a.banco.Consultar("select sincronizado from categoria union all select sincronizado from materiais"),
        (TLinhas{{"1"}, {"1"}}));
}

TEST_F(SincronizacaoTest, ComAChaveDesligadaSoAsLinhasDeInicioEFim) {
    Relacionar();
    a.banco.Executar(
        "update empresas set sicronizacao_dados = false;"
        "insert into categoria (cat_001, cat_002) values (1, 'Bebidas')");
    TPainelTeste painel;
    // A cycle that is switched off counts as a success, not as an error.
    ASSERT_TRUE(a.Sincronizar(&painel));
    // The whole list is compared, so any further line, from the export or the import, would fail
    // the test.
    EXPECT_EQ(painel.Linhas(),
              (std::vector<std::string>{"Iniciado a Sincronização de dados entre bases",
                                        "A sincronização entre bases está desligada (Sincronização entre "
                                        "bases, EMPRESAS.SICRONIZACAO_DADOS): nada foi enviado nem recebido",
                                        "Sincronização de dados entre bases concluido"}));
    EXPECT_FALSE(fs::exists(AParaB()));
}

TEST_F(SincronizacaoTest, OutroCicloNoMesmoBancoFazEsteEsperarOProximo) {
    Relacionar();
    a.banco.Executar("insert into categoria (cat_001, cat_002) values (1, 'Bebidas')");
    // An advisory lock belongs to the database session that took it. The test's own connection
    // holds it here, so the cycle, on another connection, finds it taken.
    a.banco.Executar("select pg_advisory_lock(5784104378198212947)");  // the cycle's key, "PEDIVIAS"
    TPainelTeste painel;
    // The cycle does not block on the lock: it reports the other one, does nothing and still
    // returns true.
    ASSERT_TRUE(a.Sincronizar(&painel));
    EXPECT_TRUE(painel.Contem(
        "Outra sincronização está em andamento neste banco de dados; este ciclo não foi executado"));
    EXPECT_FALSE(fs::exists(AParaB()));
    // Has to run on the connection that took the lock, since no other session can release it.
    a.banco.Executar("select pg_advisory_unlock(5784104378198212947)");
    ASSERT_TRUE(a.Sincronizar());
    // The row was left unmarked by the skipped cycle, so this one sends it.
    EXPECT_EQ(Arquivos(AParaB()).size(), 1u);
}

// Covers both directions: a row waiting to go out and a file waiting to come in must each be left
// for a later cycle.
TEST_F(SincronizacaoTest, CicloInterrompidoNaoEnviaNemMarcaNada) {
    Relacionar();
    a.banco.Executar("insert into categoria (cat_001, cat_002) values (1, 'Bebidas')");
    fs::create_directories(BParaA());
    std::ofstream(BParaA() / "01_01_2024_10_00_00_1_CAT.json") << R"({"cat_001":1,"cat_002":"Doces"})";
    TSincronizacaoDataBase sincronizacao(teste::ParametrosTeste(a.banco));
    // The interruption is requested before the cycle starts, so Sincronizar must honour it and not
    // clear it on entry.
    sincronizacao.Interromper();
    ASSERT_TRUE(sincronizacao.Sincronizar());
    EXPECT_FALSE(fs::exists(AParaB()));
    // The file stays in the input folder itself, moved to neither "Importados" nor "Erro".
    EXPECT_EQ(Arquivos(BParaA()), std::vector<std::string>{"01_01_2024_10_00_00_1_CAT.json"});
    EXPECT_EQ(a.banco.Consultar("select cat_002, sincronizado from categoria"), (TLinhas{{"Bebidas", "0"}}));
}

TEST_F(SincronizacaoTest, BancoInacessivelTerminaOCicloComOMotivo) {
    TParametrosConexao p = teste::ParametrosTeste(a.banco);
    // The other parameters stay valid, so the connection fails on the database name alone.
    p.banco = "banco_que_nao_existe";
    TSincronizacaoDataBase sincronizacao(p);
    TPainelTeste painel;
    sincronizacao.Memo(&painel);
    // A cycle that cannot reach its database returns false, unlike one that is switched off,
    // skipped or interrupted.
    EXPECT_FALSE(sincronizacao.Sincronizar());
    EXPECT_FALSE(sincronizacao.Sincronizando());
    // The stored reason must name the database, so that whoever reads it can tell which setting is
    // wrong.
    EXPECT_NE(sincronizacao.Falha().find("banco_que_nao_existe"), std::string::npos) << sincronizacao.Falha();
    EXPECT_NE(LogSincronizacao().find(" - TSincronizacaoDataBaseThead.Execute: "), std::string::npos);
    // The closing line is shown even after a failure, so the panel does not look as if a cycle
    // were still running.
    EXPECT_EQ(painel.Linhas().back(), "Sincronização de dados entre bases concluido");
}

}  // namespace
}  // namespace pedivia
