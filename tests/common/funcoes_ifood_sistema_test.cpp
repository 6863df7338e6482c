/*
 * Checks the parts of TFuncoesIFood that touch the operating system, with real processes, a
 * loopback socket and the program's own file. For the restart, this test program is started a
 * second time with only a normally disabled test selected; that instance stores its command line
 * in a file, which the first one waits for and compares. Environment variables and the shutdown
 * callback belong to the whole process, so the tests that set them also clear them.
 */
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "common/funcoes_ifood.h"
#include "pasta_teste.h"
#include "platform/pastas.h"
#include "platform/versao.h"
#include "platform/volume.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class FuncoesSistema : public teste::TPastaTeste {
protected:
    TFuncoesIFood f;
};

TEST_F(FuncoesSistema, ExecutarEEsperarSemShell) {
    // Starts at -1 so that a 0 read later must have come from the program's exit status.
    int codigo = -1;
    EXPECT_TRUE(f.ExecutarEEsperar("/bin/true"));
    EXPECT_TRUE(f.ExecutarEEsperar({"/bin/true"}, &codigo));
    EXPECT_EQ(codigo, 0);
    // It started and ended: only a program that cannot start answers false; the status tells the rest.
    EXPECT_TRUE(f.ExecutarEEsperar({"/bin/false"}, &codigo));
    EXPECT_EQ(codigo, 1);
    EXPECT_FALSE(f.ExecutarEEsperar("/nao/existe/programa"));
    // Written without execute permission, so it cannot start and the answer is false.
    Escrever("sem-permissao.sh", "#!/bin/sh\n");
    EXPECT_FALSE(f.ExecutarEEsperar((Pasta() / "sem-permissao.sh").string()));
    // Arguments reach the program as they are, never through a shell.
    EXPECT_TRUE(f.ExecutarEEsperar({"touch", "a b; rm -rf x $(id)"}, &codigo));
    EXPECT_EQ(codigo, 0);
    // A shell would have cut the text at the semicolon and expanded $(id); one file with the
    // literal name proves that neither happened.
    EXPECT_TRUE(fs::exists(Pasta() / "a b; rm -rf x $(id)"));
}

TEST_F(FuncoesSistema, NumeroSerieHD) {
    std::string c = TFuncoesIFood::NumeroSerieHD("C");
    EXPECT_TRUE(std::regex_match(c, std::regex("[0-9A-F]{8}"))) << c;
    // Guards the dereference on the next line. Drive C stands for the root volume, whose id is
    // shown as eight upper-case hexadecimal digits.
    ASSERT_TRUE(IdVolume("/").has_value());
    EXPECT_EQ(c, fmt::format("{:08X}", *IdVolume("/")));
    EXPECT_EQ(TFuncoesIFood::NumeroSerieHD("c"), c);
    // An unknown or empty drive gives zeros, not an error.
    EXPECT_EQ(TFuncoesIFood::NumeroSerieHD("Z"), "00000000");
    EXPECT_EQ(TFuncoesIFood::NumeroSerieHD(""), "00000000");
}

TEST_F(FuncoesSistema, GetBuildInfoSomaAsQuatroPartes) {
    EXPECT_EQ(f.GetBuildInfo(ArquivoPrograma()),
              PEDIVIA_VERSAO_MAIOR + PEDIVIA_VERSAO_MENOR + PEDIVIA_VERSAO_RELEASE + PEDIVIA_VERSAO_BUILD);
    // Built at run time, so that this test program does not carry a second marker of its own.
    std::string marca = std::string("PEDIVIA-") + "VERSION:";
    // The first marker has no number after it and must be passed over for the second, which gives
    // 2 + 3 + 4 + 25 = 34. The literal is split after \x7f because the E of ELF would otherwise be
    // read as part of the hexadecimal escape.
    Escrever("novo",
             "\x7f"
             "ELF lixo " +
                 marca + " " + marca + "2.3.4.25" + std::string(1, '\0') + "resto");
    EXPECT_EQ(f.GetBuildInfo("novo"), 34);
    Escrever("sem-marca", "um programa qualquer");
    EXPECT_EQ(f.GetBuildInfo("sem-marca"), 0);
    EXPECT_EQ(f.GetBuildInfo("nao-existe"), 0);
}

// A loopback TCP listener that accepts nothing; the kernel completes connections into its backlog.
class TEscuta {
public:
    // The port stays 0 in the zeroed address, so the kernel picks a free one, and getsockname then
    // tells which.
    TEscuta() {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
        ::listen(FSocket, 8);
        socklen_t tamanho = sizeof endereco;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
        FPorta = ntohs(endereco.sin_port);
    }
    ~TEscuta() { Fechar(); }
    void Fechar() {
        if (FSocket >= 0) ::close(FSocket);
        // Marks the socket as closed, so the destructor after an explicit Fechar does not close a
        // descriptor number that may be in use again.
        FSocket = -1;
    }
    int Porta() const { return FPorta; }

private:
    int FSocket = -1;
    int FPorta = 0;
};

TEST_F(FuncoesSistema, ChecarConexaoGestor) {
    ::setenv("PEDIVIA_SETTINGS", (Pasta() / "pedivia.ini").c_str(), 1);
    Escrever("pedivia.ini", "[dashboard]\n");
    EXPECT_FALSE(TFuncoesIFood::ChecarConexaoGestor());

    TEscuta escuta;
    // The port is known only once the listener exists, hence the second writing of the settings.
    // The address says https but nobody answers a TLS handshake, so an accepted TCP connection is
    // enough for true.
    Escrever("pedivia.ini", fmt::format("[dashboard]\nurl=https://127.0.0.1:{}/api/\n", escuta.Porta()));
    EXPECT_TRUE(TFuncoesIFood::ChecarConexaoGestor());
    escuta.Fechar();
    EXPECT_FALSE(TFuncoesIFood::ChecarConexaoGestor());
    EXPECT_FALSE(TFuncoesIFood::ChecarConexaoDelivery());
    ::unsetenv("PEDIVIA_SETTINGS");
}

// Started by the restart below, as a new instance of this test program: it records its arguments.
TEST(Reinicio, DISABLED_NovaInstanciaRegistraSeusArgumentos) {
    const char* destino = std::getenv("PEDIVIA_TESTE_REINICIO");
    ASSERT_NE(destino, nullptr);
    // The kernel gives the arguments one after another, each ended by a NUL.
    std::string argumentos = teste::TPastaTeste::Ler("/proc/self/cmdline");
    std::string temporario = std::string(destino) + ".tmp";
    teste::TPastaTeste::Escrever(temporario, argumentos);
    // The file appears under its final name only when complete, so the waiting process cannot read
    // half of it.
    fs::rename(temporario, destino);
}

TEST_F(FuncoesSistema, ReiniciarAplicacaoIniciaOProgramaEPedeOFim) {
    // The new process inherits the variables set below, so they must be in place before the
    // restart. The filter limits it to the recording test; without it the child would run this
    // test too and restart again.
    fs::path marca = Pasta() / "argumentos";
    ::setenv("PEDIVIA_TESTE_REINICIO", marca.c_str(), 1);
    ::setenv("GTEST_FILTER", "Reinicio.DISABLED_NovaInstanciaRegistraSeusArgumentos", 1);
    ::setenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1", 1);
    std::atomic<int> pedidos{0};
    // Counting takes the place of ending the program, so this process lives on to check the
    // result.
    TFuncoesIFood::DefinirEncerramento([&] { ++pedidos; });
    TFuncoesIFood::ReiniciarAplicacao();
    // The callback refers to a local variable and must not outlive it.
    TFuncoesIFood::DefinirEncerramento(nullptr);
    ::unsetenv("PEDIVIA_TESTE_REINICIO");
    ::unsetenv("GTEST_FILTER");
    ::unsetenv("GTEST_ALSO_RUN_DISABLED_TESTS");
    EXPECT_EQ(pedidos.load(), 1);

    // Waits at most 300 × 50 ms, 15 seconds, for the new process.
    for (int i = 0; i < 300 && !fs::exists(marca); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(marca));
    // The NULs are added as characters because a string literal would end at the first one.
    std::string esperado = ArquivoPrograma().string() + '\0' + "--reiniciar" + '\0';
    EXPECT_EQ(Ler(marca), esperado);
}

}  // namespace
}  // namespace pedivia
