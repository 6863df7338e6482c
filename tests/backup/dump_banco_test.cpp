// The dump both backup jobs make: the script, which pg_dump runs, the real dump restored, and the
// failures that must not pass for a backup.
#include "backup/dump_banco.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <set>

#include "ambiente_backup.h"
#include "backup/backup.h"
#include "common/funcoes_ifood.h"
#include "db/dm.h"
#include "variavel_ambiente_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

std::set<std::string> EntradasZip(const fs::path& zip) {
    std::set<std::string> nomes;
    int erro = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &erro);
    if (!z) return nomes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        nomes.insert(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return nomes;
}

TEST(DumpBanco, ScriptSemSenhaComTudoEntreAspas) {
    const TOrigemDump origem{"127.0.0.1", 5433, "post'gres", "segredo-nao-vai", "Loja $(id)"};
    EXPECT_EQ(
        TextoScriptDump("/usr/lib/postgresql/15/bin/pg_dump", origem,
                        "/tmp/BKP FTP/Backup_05_03_2024_02_30.backup"),
        "#!/bin/sh\n"
        "umask 077\n"
        "exec '/usr/lib/postgresql/15/bin/pg_dump' -h '127.0.0.1' -p '5433' -U 'post'\\''gres' -w -F c -b -v "
        "-f '/tmp/BKP FTP/Backup_05_03_2024_02_30.backup' 'Loja $(id)'\n");
    // Without a server libpq takes its default (the local socket); no -h at all.
    EXPECT_EQ(
        TextoScriptDump("pg_dump", {"", 5432, "postgres", "", "TAVU"}, "/b.backup"),
        "#!/bin/sh\numask 077\nexec 'pg_dump' -p '5432' -U 'postgres' -w -F c -b -v -f '/b.backup' 'TAVU'\n");
}

TEST(DumpBanco, Carimbo) {
    EXPECT_EQ(CarimboBackup(TDateTime::Codificar(2024, 3, 5, 2, 30, 59)), "05_03_2024_02_30");
}

// The pg_dump of the server's version, else of the oldest newer installation, else PATH's, else none;
// [backup] pg_dump before all of them.
class LocalizarPgDumpTest : public ::testing::Test {
protected:
    void Instalar(const fs::path& pasta) {
        fs::create_directories(pasta);
        std::ofstream(pasta / "pg_dump") << "#!/bin/sh\n";
        fs::permissions(pasta / "pg_dump", fs::perms::owner_all);
    }
    teste::TPastaTrabalhoTeste FPasta;
    teste::TConfiguracaoTeste FConfiguracao;
};

TEST_F(LocalizarPgDumpTest, EscolheAVersaoCerta) {
    const fs::path raiz = FPasta.Pasta() / "postgresql";
    for (const char* versao : {"9.6", "13", "15", "16"}) Instalar(raiz / versao / "bin");
    fs::create_directories(raiz / "14" / "bin");  // an installation without pg_dump
    fs::create_directories(raiz / "lixo" / "bin");
    Instalar(FPasta.Pasta() / "path");
    teste::TVariavelAmbienteTeste path(
        "PATH", (FPasta.Pasta() / "vazia").string() + ":" + (FPasta.Pasta() / "path").string());
    struct {
        int servidor;
        fs::path esperado;
    } casos[] = {
        {150018, raiz / "15" / "bin" / "pg_dump"},     {140010, raiz / "15" / "bin" / "pg_dump"},
        {90624, raiz / "9.6" / "bin" / "pg_dump"},     {120000, raiz / "13" / "bin" / "pg_dump"},
        {170002, FPasta.Pasta() / "path" / "pg_dump"},
    };
    for (const auto& c : casos) EXPECT_EQ(LocalizarPgDump(c.servidor, raiz), c.esperado) << c.servidor;

    FConfiguracao.Definir("backup", "pg_dump", (raiz / "13" / "bin" / "pg_dump").string());
    EXPECT_EQ(LocalizarPgDump(150018, raiz), raiz / "13" / "bin" / "pg_dump");
    FConfiguracao.Definir("backup", "pg_dump", "/nao/existe/pg_dump");
    EXPECT_THROW(LocalizarPgDump(150018, raiz), std::runtime_error);
}

TEST_F(LocalizarPgDumpTest, NenhumFalhaComOMotivo) {
    teste::TVariavelAmbienteTeste path("PATH", (FPasta.Pasta() / "vazia").string());
    try {
        LocalizarPgDump(150000, FPasta.Pasta() / "nada");
        FAIL() << "sem exceção";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "pg_dump não encontrado para o PostgreSQL 15: instale o cliente dessa versão ou informe o "
            "programa em [backup] pg_dump");
    }
}

class DumpReal : public teste::TAmbienteBackup {};

// The Dropbox dump: an archive with the dump and the two settings files, that pg_restore loads into an
// empty database with the same rows; the temporary files go, the archive stays.
TEST_F(DumpReal, ArquivoRestauraComAsMesmasLinhas) {
    FBanco.Executar("UPDATE empresas SET emp_003 = 'Cantina Bella Nápoli'");
    TDM dm(Parametros());
    Definir("backup", "dropbox_database", "");  // the connection's database
    TBackup backup(dm);
    const std::string nome = backup.Execute();
    EXPECT_EQ(nome, "Backup_" + CarimboBackup(TDateTime::Agora()) + ".zip")
        << "(pode falhar na virada do minuto)";
    const fs::path zip = PastaDump() / nome;
    const std::string base = nome.substr(0, nome.size() - 4);
    EXPECT_EQ(EntradasZip(zip), (std::set<std::string>{base + ".backup", "config.ini", "configuracao.ini"}));
    backup.Deletar();
    EXPECT_EQ(NaPastaDump(), std::vector<std::string>{nome});

    TFuncoesIFood().ZipFileDecompress(zip, Trabalho() / "restaurado");
    EXPECT_EQ(teste::TPastaTeste::Ler(Trabalho() / "restaurado" / "config.ini"),
              teste::TPastaTeste::Ler(Trabalho() / "config.ini"));
    const std::string linhas =
        "SELECT md5(string_agg(t::text, '|' ORDER BY t::text)) || (SELECT count(*) FROM materiais) || "
        "(SELECT emp_003 FROM empresas) FROM materiais t";
    const std::string original = FBanco.ConsultarValor(linhas).value_or("");
    EXPECT_EQ(Restaurar(Trabalho() / "restaurado" / (base + ".backup"), linhas), original);
    EXPECT_NE(original.find("Cantina Bella Nápoli"), std::string::npos);
}

// The password reaches pg_dump in its environment only: a role that must give it is dumped, and the
// password is in no file of the working folder.
TEST_F(DumpReal, SenhaDaConexaoSoNoAmbiente) {
    teste::TPapelComSenhaTeste papel(FBanco, "Senh@ 'certa'");
    TParametrosConexao parametros = Parametros();
    parametros.usuario = papel.nome();
    parametros.senha = "Senh@ 'certa'";
    TDM dm(parametros);
    TBackup backup(dm);
    const std::string nome = backup.Execute();
    EXPECT_TRUE(fs::exists(PastaDump() / nome));
    const std::string script = teste::TPastaTeste::Ler(PastaDump() / "bkp.sh");
    EXPECT_NE(script.find("-U '" + papel.nome() + "'"), std::string::npos) << script;
    struct stat info {};
    ASSERT_EQ(::stat(PastaDump().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    backup.Deletar();
    EXPECT_EQ(teste::TodosOsTextos(Trabalho()).find("certa"), std::string::npos);
}

// A dump that fails is no backup: pg_dump's own reason, and no archive.
TEST_F(DumpReal, FalhaDoPgDumpNaoGeraArquivo) {
    struct {
        const char* nome;
        const char* chave;
        std::string valor;
        std::string motivo;
    } casos[] = {
        {"BancoInexistente", "dropbox_database", "nao_existe_aqui",
         "o pg_dump terminou com o código 1: pg_dump: error: connection to server at \"127.0.0.1\""},
        {"SemPgDump", "pg_dump", "/nao/existe/pg_dump", "o pg_dump informado em [backup] pg_dump não existe"},
        {"PgDumpQueFalha", "pg_dump", "/bin/false", "o pg_dump terminou com o código 1: sem mensagem"},
        {"PgDumpQueNaoGeraDump", "pg_dump", "/bin/true", "o pg_dump não gerou um arquivo de backup válido"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Definir("backup", c.chave, c.valor);
        TDM dm(Parametros());
        TBackup backup(dm);
        try {
            backup.Execute();
            ADD_FAILURE() << "sem exceção";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).find(c.motivo), 0u) << e.what();
        }
        backup.Deletar();
        EXPECT_TRUE(NaPastaDump().empty()) << ::testing::PrintToString(NaPastaDump());
        Definir("backup", c.chave, "");
    }
}

}  // namespace
}  // namespace pedivia
