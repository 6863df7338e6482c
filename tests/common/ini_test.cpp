#include "common/ini.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pedivia {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so tests run in parallel processes do
// not share files.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        pasta = fs::temp_directory_path() / ("pedivia_ini_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder with the same name behind.
        fs::remove_all(pasta);
        fs::create_directories(pasta);
    }
    void TearDown() override { fs::remove_all(pasta); }
    fs::path Escrever(const std::string& nome, const std::string& texto) {
        // The temporary stream closes at the end of this statement, so the content is flushed
        // before the path is returned. Binary mode keeps the line endings as given.
        std::ofstream(pasta / nome, std::ios::binary) << texto;
        return pasta / nome;
    }
    fs::path pasta;
};

TEST_F(IniTest, SecoesEChavesSemDistinguirCaixa) {
    TIniFile ini(Escrever("config.ini",
                          "\xEF\xBB\xBF[Banco_Dados]\r\nserver = 10.0.0.5\r\nNomeBD=LOJA\r\n; nota\r\n"));
    EXPECT_TRUE(ini.SecaoExiste("BANCO_DADOS"));
    EXPECT_EQ(ini.LerTexto("BANCO_DADOS", "SERVER"), "10.0.0.5");
    EXPECT_EQ(ini.LerTexto("banco_dados", "NOMEBD"), "LOJA");
    EXPECT_FALSE(ini.Ler("BANCO_DADOS", "PORTA").has_value());
    EXPECT_FALSE(ini.SecaoExiste("GERAL"));
}

TEST_F(IniTest, ValoresTipados) {
    // "talvez" is no boolean and "4x" no integer, so both fall back to the caller's default; the
    // leading 4 is not accepted as a partial number.
    TIniFile ini(Escrever("c.ini", "[GERAL]\nA=1\nB=0\nC=talvez\nN=42\nX=4x\n"));
    EXPECT_TRUE(ini.LerBooleano("GERAL", "A"));
    EXPECT_FALSE(ini.LerBooleano("GERAL", "B", true));
    EXPECT_TRUE(ini.LerBooleano("GERAL", "C", true));
    EXPECT_EQ(ini.LerInteiro("GERAL", "N"), 42);
    EXPECT_EQ(ini.LerInteiro("GERAL", "X", 7), 7);
}

TEST_F(IniTest, EscritaMantemOutrasLinhas) {
    fs::path arquivo = Escrever("c.ini", "; cabeçalho\n[A]\nx=1\n\n[B]\ny=2\n");
    TIniFile ini(arquivo);
    // Names match without regard to case, so this must replace the existing x under [A] and not
    // add a second section or key.
    ini.Escrever("a", "X", "9");
    ini.Escrever("A", "novo", "3");
    ini.Escrever("C", "z", "texto com = sinal");
    ini.Salvar();
    TIniFile relido(arquivo);
    EXPECT_EQ(relido.LerTexto("A", "x"), "9");
    EXPECT_EQ(relido.LerTexto("A", "novo"), "3");
    EXPECT_EQ(relido.LerTexto("B", "y"), "2");
    EXPECT_EQ(relido.LerTexto("C", "z"), "texto com = sinal");
    std::ifstream in(arquivo);
    std::string primeira;
    std::getline(in, primeira);
    // The input had bare LF endings; saving writes CRLF, and getline strips just the LF, which
    // leaves the CR here.
    EXPECT_EQ(primeira, "; cabeçalho\r");
}

// A file with secrets is private from its creation on, also when a leftover temporary file was not.
TEST_F(IniTest, SomenteDonoDesdeACriacao) {
    Escrever("segredos.ini.tmp", "");
    // Reopening an existing file keeps its mode, so a save that reused this leftover as it stands
    // would expose the token to other users.
    fs::permissions(pasta / "segredos.ini.tmp", fs::perms::all);
    TIniFile ini(pasta / "segredos.ini");
    ini.Escrever("TOKEN", "TOKEN", "abc");
    // True asks for a file that the owner alone can read and write, checked below as an exact
    // mode.
    ini.Salvar(true);
    EXPECT_EQ(fs::status(pasta / "segredos.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TIniFile(pasta / "segredos.ini").LerTexto("TOKEN", "TOKEN"), "abc");
}

}  // namespace
}  // namespace pedivia
