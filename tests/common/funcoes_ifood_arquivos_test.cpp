/*
 * Exercises the file work of TFuncoesIFood and of GravarLog on real files: order texts in a folder
 * per day, logs, permissions, listings, clean-up by age and desktop launchers. The test folder is
 * also the current one, so a relative path and one built from Pasta() reach the same file. Folder
 * names may come with backslashes and in another case, and are matched to what exists on disk.
 * GravarArquivo reports its failures in the main log instead of throwing, which is why several
 * tests read that log back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "common/data_hora.h"
#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class FuncoesArquivos : public teste::TPastaTeste {
protected:
    // Order folders are named day first, while log files are named year first.
    static std::string DiaPedidos() { return FormatarDataHora("dd-mm-yyyy", TDateTime::Agora()); }
    // The main log lies directly in LOGS; a log written with a folder argument goes to a subfolder
    // and is not seen here.
    static std::string LogPrincipal() {
        return Ler(fs::path("LOGS") / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    }
    TFuncoesIFood f;
};

TEST_F(FuncoesArquivos, GravarArquivoNaFilaDoDiaSubstituindo) {
    // The name gains .txt and the text gains a CRLF; the day folder is put between the given
    // folder and the file.
    TFuncoesIFood::GravarArquivo("1234", "{\"id\":1}", "IFOOD\\");
    fs::path arquivo = Pasta() / "Pedidos" / "IFOOD" / DiaPedidos() / "1234.txt";
    EXPECT_EQ(Ler(arquivo), "{\"id\":1}\r\n");
    // A second write under the same name replaces the text instead of appending to it.
    TFuncoesIFood::GravarArquivo("1234", "novo", "IFOOD\\");
    EXPECT_EQ(Ler(arquivo), "novo\r\n");
}

// Logs and order texts hold customers' names, telephones and addresses: only the program's user reads
// them. A file that was there already keeps its mode and goes on being written.
TEST_F(FuncoesArquivos, LogsEPedidosSoOUsuarioDoProgramaLe) {
    // The mask drops the file type bits of st_mode and keeps the permissions with the setuid,
    // setgid and sticky bits, so folders and files compare with plain octal modes.
    auto modo = [](const fs::path& p) {
        struct stat info {};
        EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
        return info.st_mode & 07777;
    };
    GravarLog("linha", "IFOOD\\");
    GravarLog("principal");
    TFuncoesIFood::GravarArquivo("1234", "{\"customer\":\"Ana\"}", "IFOOD\\");
    // Campos pairs a key with a pointer to the member, so GravarINI reads the value out of this
    // very object.
    struct TRegistroTeste : TRegistro {
        std::string Nome = "x";
        std::vector<Campo> Campos() override { return {{"Nome", &Nome}}; }
    } registro;
    f.GravarINI(Pasta() / "CONFIG.INI", "CONF", registro);

    const std::string hoje = FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt";
    // Folders created on the way, such as Pedidos and Pedidos/IFOOD, must be as closed as the last
    // one.
    for (const fs::path& pasta :
         {Pasta() / "LOGS", Pasta() / "LOGS" / "IFOOD", Pasta() / "Pedidos", Pasta() / "Pedidos" / "IFOOD",
          Pasta() / "Pedidos" / "IFOOD" / DiaPedidos()})
        EXPECT_EQ(modo(pasta), 0700u) << pasta;
    for (const fs::path& arquivo :
         {Pasta() / "LOGS" / hoje, Pasta() / "LOGS" / "IFOOD" / hoje,
          Pasta() / "Pedidos" / "IFOOD" / DiaPedidos() / "1234.txt", Pasta() / "CONFIG.INI"})
        EXPECT_EQ(modo(arquivo), 0600u) << arquivo;

    const fs::path antigo = Pasta() / "LOGS" / "VENDAS" / hoje;
    Escrever(antigo, "");
    // Set explicitly so that the starting mode is 0644 whatever the umask of the test run.
    fs::permissions(antigo, fs::perms(0644));
    GravarLog("mais uma", "VENDAS\\");
    EXPECT_EQ(modo(antigo), 0644u);
    EXPECT_NE(Ler(antigo).find("mais uma"), std::string::npos);
}

TEST_F(FuncoesArquivos, GravarArquivoUsaPastaExistenteEmOutraCaixa) {
    // Both levels exist in lower case only, so the file has to go there and no second Pedidos may
    // appear beside them.
    fs::create_directories(Pasta() / "pedidos" / "tavuweb");
    TFuncoesIFood::GravarArquivo("Ped.77", "x", "TavuWeb\\");
    EXPECT_EQ(Ler(Pasta() / "pedidos" / "tavuweb" / DiaPedidos() / "Ped.77.txt"), "x\r\n");
    EXPECT_FALSE(fs::exists(Pasta() / "Pedidos"));
}

TEST_F(FuncoesArquivos, GravarArquivoComNomeQueSaiDaPastaFalhaNoLog) {
    // Both separators are refused in a name, even the backslash, which Linux itself would accept
    // as an ordinary character.
    TFuncoesIFood::GravarArquivo("../../fora", "x", "IFOOD\\");
    TFuncoesIFood::GravarArquivo("a\\b", "x", "IFOOD\\");
    // From Pedidos/IFOOD/<day>, two levels up is Pedidos, so this is where the first name would
    // have landed.
    EXPECT_FALSE(fs::exists(Pasta() / "Pedidos" / "fora.txt"));
    EXPECT_FALSE(fs::exists(Pasta() / "fora.txt"));
    std::string log = LogPrincipal();
    EXPECT_NE(log.find(" - TFuncoesIFood.GravarArquivo: nome de arquivo inválido: \"../../fora\"\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"a\\b\""), std::string::npos) << log;
}

TEST_F(FuncoesArquivos, GravarArquivoQueNaoPodeSerCriadoFalhaNoLog) {
    // A regular file holding the folder's name makes creating the folder fail, while LOGS can
    // still be written.
    Escrever(Pasta() / "Pedidos", "um arquivo no lugar da pasta");
    EXPECT_NO_THROW(TFuncoesIFood::GravarArquivo("1", "x", "IFOOD\\"));
    EXPECT_NE(LogPrincipal().find(" - TFuncoesIFood.GravarArquivo: "), std::string::npos);
}

TEST_F(FuncoesArquivos, GetFileDateEmDataCurta) {
    Escrever("a.txt", "x");
    struct tm t {};
    // struct tm counts years from 1900 and months from 0, so 2 is March; tm_isdst of -1 leaves
    // daylight saving for mktime to work out.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 10;
    t.tm_isdst = -1;
    DefinirModificacao("a.txt", std::mktime(&t));
    EXPECT_EQ(TFuncoesIFood::GetFileDate(Pasta() / "a.txt"), "05/03/2024");
    EXPECT_EQ(TFuncoesIFood::GetFileDate("a.txt"), "05/03/2024");
    EXPECT_THROW(TFuncoesIFood::GetFileDate("nao-existe.txt"), std::runtime_error);
}

TEST_F(FuncoesArquivos, DeleteFileOldComPastaRelativaDoSistema) {
    // The folder on disk is Logs/Vitrinet but is asked for as LOGS\VITRINET\, so the clean-up
    // works only if both case and separators are resolved.
    fs::path pasta = Pasta() / "Logs" / "Vitrinet";
    Escrever(pasta / "velho.txt", "x");
    // Eleven days of 86400 seconds, one day past the limit of 10.
    DefinirModificacao(pasta / "velho.txt", std::time(nullptr) - 11 * 86400);
    TFuncoesIFood::DeleteFileOld("LOGS\\VITRINET\\", 10, "txt");
    EXPECT_FALSE(fs::exists(pasta / "velho.txt"));
}

TEST_F(FuncoesArquivos, ListarArquivosComFiltro) {
    for (const char* nome : {"x_CAT.json", "CAT.txt", "b_cat.JSON", "x_MAT.json", "CATx.json", "outro.txt"})
        Escrever(nome, "{}");
    // A folder with a matching name is not listed, and the file inside sub shows that subfolders
    // are not entered.
    fs::create_directories("a_CAT.json");
    fs::create_directories("sub");
    Escrever("sub/y_CAT.json", "{}");

    using V = std::vector<std::string>;
    // The filter keeps names ending in _CAT.json in any case: CAT.txt and CATx.json fall out.
    // Results are bare names, ordered without regard to case.
    EXPECT_EQ(f.ListarArquivos(Pasta(), false, "CAT"), (V{"b_cat.JSON", "x_CAT.json"}));
    EXPECT_EQ(f.ListarArquivos(Pasta(), true, "CAT"), (V{"b_cat.JSON", "x_CAT.json"}));
    EXPECT_EQ(f.ListarArquivos(Pasta(), false, "MAT"), (V{"x_MAT.json"}));
    EXPECT_EQ(f.ListarArquivos(Pasta(), false, ""),
              (V{"b_cat.JSON", "CAT.txt", "CATx.json", "outro.txt", "x_CAT.json", "x_MAT.json"}));
    EXPECT_EQ(f.ListarArquivos("SUB", false, ""), (V{"y_CAT.json"}));
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(f.ListarArquivos(Pasta() / "nao-existe", false, "").empty());
}

TEST_F(FuncoesArquivos, PossuiAcessoAPasta) {
    fs::create_directories("saida");
    EXPECT_TRUE(TFuncoesIFood::PossuiAcessoAPasta(Pasta() / "saida"));
    // The check must leave no probe file behind.
    EXPECT_FALSE(fs::exists(Pasta() / "saida" / "Teste.txt"));
    EXPECT_FALSE(TFuncoesIFood::PossuiAcessoAPasta(Pasta() / "nao-existe"));
    Escrever("arquivo", "x");
    EXPECT_FALSE(TFuncoesIFood::PossuiAcessoAPasta(Pasta() / "arquivo"));
}

TEST_F(FuncoesArquivos, CreateShortcutGravaLancadorAoLado) {
    // The space in the folder name is why Exec needs its quotes; Path takes the folder unquoted.
    fs::path alvo = Pasta() / "bin dir" / "pedivia";
    Escrever(alvo, "#!/bin/sh\n");
    f.CreateShortcut(alvo);
    fs::path atalho = Pasta() / "bin dir" / "pedivia.desktop";
    std::string texto = Ler(atalho);
    EXPECT_NE(texto.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(texto.find("\nExec=\"" + alvo.string() + "\"\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nPath=" + alvo.parent_path().string() + "\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nComment=DESCRIÇÃO DO ATALHO\n"), std::string::npos) << texto;
    EXPECT_NE(fs::status(atalho).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(FuncoesArquivos, InicializacaoNaPastaConfigurada) {
    fs::path pasta = Pasta() / "autostart";
    // The folder itself is not created here, so CriarInicializacao has to make it, and
    // ExisteInicializacao must answer false until then.
    Escrever("pedivia.ini", "[platform]\nautostart_dir=" + pasta.string() + "\n");
    ::setenv("PEDIVIA_SETTINGS", (Pasta() / "pedivia.ini").c_str(), 1);
    EXPECT_EQ(TFuncoesIFood::PastaInicializacao(), pasta);
    EXPECT_FALSE(TFuncoesIFood::ExisteInicializacao());
    TFuncoesIFood::CriarInicializacao("/opt/pedivia/pedivia");
    EXPECT_TRUE(TFuncoesIFood::ExisteInicializacao());
    EXPECT_NE(Ler(pasta / "Pedivia.desktop").find("\nExec=\"/opt/pedivia/pedivia\"\n"), std::string::npos);
    TFuncoesIFood::RemoverInicializacao();
    EXPECT_FALSE(TFuncoesIFood::ExisteInicializacao());
    EXPECT_FALSE(fs::exists(pasta / "Pedivia.desktop"));
    ::unsetenv("PEDIVIA_SETTINGS");
}

TEST_F(FuncoesArquivos, InicializacaoNaPastaPadraoDoUsuario) {
    // Without autostart_dir the folder falls back to autostart under XDG_CONFIG_HOME.
    Escrever("pedivia.ini", "[platform]\n");
    ::setenv("PEDIVIA_SETTINGS", (Pasta() / "pedivia.ini").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Pasta() / "config").c_str(), 1);
    EXPECT_EQ(TFuncoesIFood::PastaInicializacao(), Pasta() / "config" / "autostart");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("PEDIVIA_SETTINGS");
}

}  // namespace
}  // namespace pedivia
