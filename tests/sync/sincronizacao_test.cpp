// The synchronisation cycle between two stores, each a real POS database, exchanging files through real
// folders: the export with its file names and marks, the import into the other store by number or by
// code, the moves to "Importados" and "Erro", and the cycle's guards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "conexao_teste.h"
#include "db/database.h"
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
        const auto p = linha.find(" : ");
        std::lock_guard<std::mutex> trava(FTrava);
        FLinhas.push_back(p == std::string::npos ? linha : linha.substr(p + 3));
    }
    std::vector<std::string> Linhas() const {
        std::lock_guard<std::mutex> trava(FTrava);
        return FLinhas;
    }
    bool Contem(const std::string& msg) const {
        for (const std::string& l : Linhas())
            if (l == msg) return true;
        return false;
    }

private:
    mutable std::mutex FTrava;
    std::vector<std::string> FLinhas;
};

std::string Ler(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::stringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// The names of the plain files of a folder, sorted.
std::vector<std::string> Arquivos(const fs::path& pasta) {
    std::vector<std::string> nomes;
    if (!fs::is_directory(pasta)) return nomes;
    for (const auto& e : fs::directory_iterator(pasta))
        if (!e.is_directory()) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// One store: its database, upgraded, with the switch on.
struct TLoja {
    TBancoTeste banco;
    TLoja() {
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
        TSincronizacaoDataBase sincronizacao(teste::ParametrosTeste(banco));
        sincronizacao.Memo(painel);
        return sincronizacao.Sincronizar();
    }
};

class SincronizacaoTest : public ::testing::Test {
protected:
    fs::path Pasta() const { return trabalho.Pasta(); }
    fs::path AParaB() const { return Pasta() / "a_para_b"; }
    fs::path BParaA() const { return Pasta() / "b_para_a"; }
    std::string LogSincronizacao() const { return trabalho.LerLog("SINCRONIZACAO\\"); }

    // A and B configured with each other's folders.
    void Relacionar() {
        a.Relacionar("Loja B", AParaB().string(), BParaA().string());
        b.Relacionar("Loja A", BParaA().string(), AParaB().string());
    }

    teste::TPastaTrabalhoTeste trabalho;
    TLoja a, b;
};

const std::regex NomeCategoria(R"(\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_12_CAT\.json)");
const std::regex NomeMaterial(R"(\d{2}_\d{2}_\d{4}_\d{2}_\d{2}_\d{2}_7MAT\.json)");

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
    const std::string arquivoCategoria =
        std::regex_match(enviados[0], NomeCategoria) ? enviados[0] : enviados[1];
    const std::string arquivoMaterial = arquivoCategoria == enviados[0] ? enviados[1] : enviados[0];
    EXPECT_TRUE(std::regex_match(arquivoMaterial, NomeMaterial)) << arquivoMaterial;
    const std::string json = Ler(AParaB() / arquivoCategoria);
    EXPECT_EQ(json.substr(0, 42), R"({"dat_001_3":"1899-12-30T00:00:00.000Z","u)");
    EXPECT_NE(json.find(R"("dat_001_1":"2024-03-05T14:07:09.000Z")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("cat_002":"Bebidas D'\u00C1vila")"), std::string::npos) << json;
    EXPECT_EQ(json.substr(json.size() - 12), "\"dM\":null}\r\n");
    EXPECT_NE(Ler(AParaB() / arquivoMaterial).find(R"("dat_001_1":45356,)"), std::string::npos);
    EXPECT_EQ(
        a.banco.Consultar("select sincronizado from categoria union all select sincronizado from materiais"),
        (TLinhas{{"1"}, {"1"}}));
    EXPECT_EQ(
        a.banco.ConsultarValor("select count(*) from empresa_sincronizacao where datahoraultimasinc is null"),
        "0");
    for (const char* msg :
         {"Iniciado a Sincronização de dados entre bases", "Iniciado a Exportação de dados",
          "Exportação para Loja B", "Exportando categoria 1 de 1", "Exportando Materiais 1 de 1",
          "Exportação de dados Concluido", "Iniciado a Importação de dados", "Importação de dados concluida.",
          "Sincronização de dados entre bases concluido"})
        EXPECT_TRUE(painelA.Contem(msg)) << msg;

    // B has no category and no product: both come in under the number 0 and carry the mark.
    TPainelTeste painelB;
    ASSERT_TRUE(b.Sincronizar(&painelB));
    EXPECT_EQ(b.banco.Consultar("select cat_001, cat_002, dat_001_1, sincronizado from categoria"),
              (TLinhas{{"0", "Bebidas D'Ávila", "2024-03-05 14:07:09", "1"}}));
    EXPECT_EQ(
        b.banco.Consultar("select mat_001, mat_003, mat_004, mat_008, cat_001, dat_001_1, b_peso_balanca, "
                          "sincronizado from materiais"),
        (TLinhas{{"0", "Pizza O'Brien", "P-7", "1234.50", "12", "2024-03-05", "t", "1"}}));
    EXPECT_TRUE(painelB.Contem("Importando categoria:  (Cadastro : 0) Bebidas D'Ávila"));
    EXPECT_TRUE(painelB.Contem("Importando Material:  (Cadastro : 0) Pizza O'Brien"));
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
    auto importados = Arquivos(AParaB() / "Importados");
    EXPECT_EQ(importados, enviados);
    EXPECT_NE(LogSincronizacao().find(" - Importando categoria:  (Cadastro : 0) Bebidas D'Ávila"),
              std::string::npos);

    // Nothing goes back, and nothing goes again.
    EXPECT_EQ(Arquivos(BParaA()), std::vector<std::string>{});
    ASSERT_TRUE(a.Sincronizar());
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
}

TEST_F(SincronizacaoTest, CategoriaPeloNumeroEMaterialPeloCodigo) {
    Relacionar();
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (12, 'Nova'), (40, 'Lanches'), (0, 'Zero nova');"
        "insert into materiais (mat_001, mat_003, mat_004) values (7, 'Refrigerante', 'R-7'), (5, 'Zero "
        "novo', "
        "'ZERO'), (9, 'Suco', 'S-9')");
    b.banco.Executar(
        "insert into categoria (cat_001, cat_002, sincronizado) values (12, 'Antiga', 1), (3, 'Outra', 1), "
        "(0, 'Zero antiga', 1);"
        "insert into materiais (mat_001, mat_003, mat_004, sincronizado) values (50, 'Velho', 'R-7', 1), "
        "(7, 'Intocado', 'OUTRO', 1), (0, 'Zero velho', 'ZERO', 1)");
    ASSERT_TRUE(a.Sincronizar());
    TPainelTeste painel;
    ASSERT_TRUE(b.Sincronizar(&painel));

    // A number B has is updated there, even 0; another one is added under B's next free number.
    EXPECT_EQ(b.banco.Consultar("select cat_001, cat_002 from categoria order by cat_001"),
              (TLinhas{{"0", "Zero nova"}, {"3", "Outra"}, {"12", "Nova"}, {"13", "Lanches"}}));
    EXPECT_TRUE(painel.Contem("Importando categoria:  (Atualização : 12) Nova"));
    EXPECT_TRUE(painel.Contem("Importando categoria:  (Cadastro : 13) Lanches"));
    // The product of the same code is updated whatever its number at B; B's product 7 is another one.
    EXPECT_EQ(b.banco.Consultar("select mat_001, mat_003, mat_004 from materiais order by mat_001"),
              (TLinhas{{"0", "Zero novo", "ZERO"},
                       {"7", "Intocado", "OUTRO"},
                       {"50", "Refrigerante", "R-7"},
                       {"51", "Suco", "S-9"}}));
    EXPECT_TRUE(painel.Contem("Importando Material:  (Atualização : 50) Refrigerante"));
    EXPECT_TRUE(painel.Contem("Importando Material:  (Cadastro : 51) Suco"));
    EXPECT_EQ(Arquivos(AParaB() / "Importados").size(), 6u);
}

struct TArquivoRuim {
    const char* nome;
    const char* arquivo;
    std::string texto;
    const char* motivo;  // part of the logged reason
};

// A daily log line without its time stamp and line break; an empty line has neither.
std::string Mensagem(std::string linha) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const auto p = linha.find(" - ");
    return p == std::string::npos ? linha : linha.substr(p + 3);
}

void PrintTo(const TArquivoRuim& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class ArquivoRuim : public SincronizacaoTest, public ::testing::WithParamInterface<TArquivoRuim> {};

TEST_P(ArquivoRuim, VaiParaErroComOMotivoNoLog) {
    const TArquivoRuim caso = GetParam();
    Relacionar();
    b.banco.Executar(
        "alter table categoria add constraint sem_recusada check (cat_002 <> 'RECUSADA');"
        "alter table materiais add constraint sem_recusado check (mat_003 <> 'RECUSADO')");
    fs::create_directories(AParaB());
    std::ofstream(AParaB() / caso.arquivo, std::ios::binary) << caso.texto;
    const std::string prefixo = std::string(caso.arquivo).find("CAT") != std::string::npos
                                    ? "TSincronizacaoCategoria.Importar: "
                                    : "TSincronizacaoMateriais.Importar: ";

    TPainelTeste painel;
    ASSERT_TRUE(b.Sincronizar(&painel));
    EXPECT_EQ(Arquivos(AParaB()), std::vector<std::string>{});
    EXPECT_EQ(Arquivos(AParaB() / "Erro"), std::vector<std::string>{caso.arquivo});
    EXPECT_EQ(Arquivos(AParaB() / "Importados"), std::vector<std::string>{});
    EXPECT_EQ(b.banco.ConsultarValor("select count(*) from categoria"), "0");
    EXPECT_EQ(b.banco.ConsultarValor("select count(*) from materiais"), "0");

    // Four lines: the class and operation, the reason, the file's text and an empty line.
    const std::string log = LogSincronizacao();
    const auto inicio = log.find(" - " + prefixo + "\r\n");
    ASSERT_NE(inicio, std::string::npos) << log;
    std::istringstream linhas(log.substr(inicio));
    std::string linha, motivo, texto, vazia;
    std::getline(linhas, linha);
    std::getline(linhas, motivo);
    std::getline(linhas, texto);
    std::getline(linhas, vazia);
    EXPECT_NE(motivo.find(caso.motivo), std::string::npos) << motivo;
    const std::string textoLido = caso.texto.substr(0, caso.texto.find_last_not_of("\r\n") + 1);
    EXPECT_EQ(Mensagem(texto), textoLido);
    EXPECT_EQ(vazia, "\r");
    bool mostrado = false;
    for (const std::string& l : painel.Linhas())
        mostrado = mostrado || l.find(caso.arquivo) != std::string::npos;
    EXPECT_TRUE(mostrado);
}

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

TEST_F(SincronizacaoTest, LigacaoSimbolicaVaiParaErroSemSerLida) {
    Relacionar();
    fs::create_directories(AParaB());
    std::ofstream(Pasta() / "segredo.txt") << "senha=SEGREDO";
    fs::create_symlink(Pasta() / "segredo.txt", AParaB() / "01_01_2024_10_00_00_1_CAT.json");
    ASSERT_TRUE(b.Sincronizar());
    EXPECT_TRUE(fs::is_symlink(AParaB() / "Erro" / "01_01_2024_10_00_00_1_CAT.json"));
    EXPECT_EQ(Ler(Pasta() / "segredo.txt"), "senha=SEGREDO");
    EXPECT_EQ(LogSincronizacao().find("SEGREDO"), std::string::npos);
    EXPECT_NE(LogSincronizacao().find("não é um arquivo comum"), std::string::npos);
}

TEST_F(SincronizacaoTest, RegistroSoEMarcadoQuandoTodaLojaComPastaRecebeu) {
    // The first store's output folder cannot be made (its parent is a file); the second is fine; the
    // third has no output folder and is not waited for.
    std::ofstream(Pasta() / "arquivo.txt") << "x";
    a.Relacionar("Loja B", (Pasta() / "arquivo.txt" / "saida").string(), "");
    a.Relacionar("Loja C", (Pasta() / "a_para_c").string(), "");
    a.Relacionar("Loja D", "  ", "");
    a.banco.Executar(
        "insert into categoria (cat_001, cat_002) values (1, 'Bebidas');"
        "insert into materiais (mat_001, mat_003, mat_004) values (2, 'Suco', 'S-2')");

    TPainelTeste painel;
    ASSERT_TRUE(a.Sincronizar(&painel));
    EXPECT_EQ(Arquivos(Pasta() / "a_para_c").size(), 2u);
    EXPECT_EQ(
        a.banco.Consultar("select sincronizado from categoria union all select sincronizado from materiais"),
        (TLinhas{{"0"}, {"0"}}));
    bool erroMostrado = false;
    for (const std::string& l : painel.Linhas())
        erroMostrado = erroMostrado || l.rfind("Exportando categoria Erro: ", 0) == 0;
    EXPECT_TRUE(erroMostrado);

    // Once the first store's folder works, every store with a folder has the rows and they are marked.
    a.banco.Executar("update empresa_sincronizacao set pastasaida = $1 where descricao = 'Loja B'",
                     {(Pasta() / "a_para_b").string()});
    ASSERT_TRUE(a.Sincronizar());
    EXPECT_EQ(Arquivos(Pasta() / "a_para_b").size(), 2u);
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
    ASSERT_TRUE(a.Sincronizar(&painel));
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
    a.banco.Executar("select pg_advisory_lock(5784104378198212947)");  // the cycle's key, "PEDIVIAS"
    TPainelTeste painel;
    ASSERT_TRUE(a.Sincronizar(&painel));
    EXPECT_TRUE(painel.Contem(
        "Outra sincronização está em andamento neste banco de dados; este ciclo não foi executado"));
    EXPECT_FALSE(fs::exists(AParaB()));
    a.banco.Executar("select pg_advisory_unlock(5784104378198212947)");
    ASSERT_TRUE(a.Sincronizar());
    EXPECT_EQ(Arquivos(AParaB()).size(), 1u);
}

TEST_F(SincronizacaoTest, CicloInterrompidoNaoEnviaNemMarcaNada) {
    Relacionar();
    a.banco.Executar("insert into categoria (cat_001, cat_002) values (1, 'Bebidas')");
    fs::create_directories(BParaA());
    std::ofstream(BParaA() / "01_01_2024_10_00_00_1_CAT.json") << R"({"cat_001":1,"cat_002":"Doces"})";
    TSincronizacaoDataBase sincronizacao(teste::ParametrosTeste(a.banco));
    sincronizacao.Interromper();
    ASSERT_TRUE(sincronizacao.Sincronizar());
    EXPECT_FALSE(fs::exists(AParaB()));
    EXPECT_EQ(Arquivos(BParaA()), std::vector<std::string>{"01_01_2024_10_00_00_1_CAT.json"});
    EXPECT_EQ(a.banco.Consultar("select cat_002, sincronizado from categoria"), (TLinhas{{"Bebidas", "0"}}));
}

TEST_F(SincronizacaoTest, BancoInacessivelTerminaOCicloComOMotivo) {
    TParametrosConexao p = teste::ParametrosTeste(a.banco);
    p.banco = "banco_que_nao_existe";
    TSincronizacaoDataBase sincronizacao(p);
    TPainelTeste painel;
    sincronizacao.Memo(&painel);
    EXPECT_FALSE(sincronizacao.Sincronizar());
    EXPECT_FALSE(sincronizacao.Sincronizando());
    EXPECT_NE(sincronizacao.Falha().find("banco_que_nao_existe"), std::string::npos) << sincronizacao.Falha();
    EXPECT_NE(LogSincronizacao().find(" - TSincronizacaoDataBaseThead.Execute: "), std::string::npos);
    EXPECT_EQ(painel.Linhas().back(), "Sincronização de dados entre bases concluido");
}

}  // namespace
}  // namespace pedivia
