/*
 * Exercises the desktop entry that starts the program with the user's session, the escaping
 * applied when a desktop file is written, and the folders worked out from the environment. Entry
 * files are written, compared as text and removed under the fixture's folder. The folder checks
 * change XDG_CONFIG_HOME for the whole process, so the fixture clears it after each test.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include "pasta_teste.h"
#include "platform/atalho_desktop.h"
#include "platform/pastas_usuario.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class Autostart : public teste::TPastaTeste {
protected:
    // Runs even when an ASSERT ends a test early, so a value set there cannot leak into the next
    // one.
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        TPastaTeste::TearDown();
    }
};

TEST_F(Autostart, CriaRemoveEVerificaAEntrada) {
    fs::path pasta = Pasta() / "autostart";
    EXPECT_FALSE(ExisteEntradaAutostart(pasta));
    CriarEntradaAutostart(pasta, "/opt/pedivia/pedivia");
    EXPECT_TRUE(ExisteEntradaAutostart(pasta));
    EXPECT_EQ(Ler(pasta / "Pedivia.desktop"),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Pedivia\nComment=Pedivia\n"
              "Exec=\"/opt/pedivia/pedivia\"\nPath=/opt/pedivia\nTerminal=false\n");
    RemoverEntradaAutostart(pasta);
    EXPECT_FALSE(ExisteEntradaAutostart(pasta));
    // Removing an entry that is already gone counts as success.
    EXPECT_NO_THROW(RemoverEntradaAutostart(pasta));
}

TEST_F(Autostart, ExecCitadoComCaracteresReservados) {
    GravarAtalhoDesktop("a.desktop", {"/opt/meu app/50%$x\\y", "Meu app", "c:\\pasta"}, false);
    std::string texto = Ler("a.desktop");
    // Quoted argument: \ $ take a backslash, % doubles; the string escape then doubles each backslash.
    EXPECT_NE(texto.find("\nExec=\"/opt/meu app/50%%\\\\$x\\\\\\\\y\"\n"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\nPath=/opt/meu app\n"), std::string::npos) << texto;
    // A plain value gets the string escape alone: one backslash becomes two, not four as in Exec.
    EXPECT_NE(texto.find("\nComment=c:\\\\pasta\n"), std::string::npos) << texto;
    // A line break in the name would start a new line in the file, so the call throws before
    // creating it.
    EXPECT_THROW(GravarAtalhoDesktop("b.desktop", {"/opt/x", "duas\nlinhas", ""}, false),
                 std::invalid_argument);
    EXPECT_FALSE(fs::exists("b.desktop"));
}

TEST_F(Autostart, PastasDoUsuario) {
    ::setenv("XDG_CONFIG_HOME", (Pasta() / "cfg").c_str(), 1);
    EXPECT_EQ(PastaConfiguracaoUsuario(), Pasta() / "cfg");
    EXPECT_EQ(PastaAutostartPadrao(), Pasta() / "cfg" / "autostart");
    EXPECT_EQ(ArquivoChavesUsuario(), Pasta() / "cfg" / "pedivia" / "registro.ini");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    ::setenv("XDG_CONFIG_HOME", "relativo", 1);
    // A relative XDG_CONFIG_HOME is treated as unset, giving the .config folder under HOME.
    EXPECT_EQ(PastaConfiguracaoUsuario(), fs::path(home) / ".config");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(PastaConfiguracaoUsuario(), fs::path(home) / ".config");
}

}  // namespace
}  // namespace pedivia
