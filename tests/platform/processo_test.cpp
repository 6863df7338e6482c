/*
 * Runs real shell commands through the waiting and the detached starter and checks what comes
 * back: an exit code, a std::system_error, or an immediate return. What happens inside a child is
 * seen through files it writes in the test's own folder. Options given to the waiting starter add
 * environment variables, send output to a file and carry a stop token that ends the child.
 */
#include "platform/processo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class Processo : public teste::TPastaTeste {};

TEST_F(Processo, CodigoDeSaidaESinal) {
    // A child ended by a signal has no exit code of its own, so it is reported as 128 plus the
    // signal number, as shells do: SIGKILL is 9, giving 137.
    struct {
        std::vector<std::string> argumentos;
        int codigo;
    } casos[] = {
        {{"/bin/true"}, 0},
        {{"/bin/false"}, 1},
        {{"false"}, 1},  // looked up in PATH
        {{"/bin/sh", "-c", "exit 7"}, 7},
        {{"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ExecutarProcessoEEsperar(c.argumentos), c.codigo) << c.argumentos.back();
}

TEST_F(Processo, ProgramaQueNaoIniciaFalha) {
    EXPECT_THROW(ExecutarProcessoEEsperar({"/nao/existe"}), std::system_error);
    EXPECT_THROW(ExecutarProcessoEEsperar({"programa-que-nao-existe-no-path"}), std::system_error);
    EXPECT_THROW(ExecutarProcessoEEsperar({}), std::system_error);
    Escrever("sem-permissao", "#!/bin/sh\n");
    EXPECT_THROW(ExecutarProcessoEEsperar({(Pasta() / "sem-permissao").string()}), std::system_error);
    EXPECT_THROW(IniciarProcessoDesanexado({"/nao/existe"}), std::system_error);
}

TEST_F(Processo, ArgumentosChegamSemInterpretacao) {
    fs::path saida = Pasta() / "saida";
    // After sh -c the first extra argument becomes $0, here the output path, and the rest become
    // $@. printf repeats its format per argument, so four arguments give four bars; "a b" split in
    // two would give a fifth.
    EXPECT_EQ(ExecutarProcessoEEsperar({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"", saida.string(),
                                        "$(id)", "a b", "*", "'"}),
              0);
    EXPECT_EQ(Ler(saida), "$(id)|a b|*|'|");
}

TEST_F(Processo, IniciarDesanexadoVoltaSemEsperar) {
    fs::path marca = Pasta() / "marca";
    auto inicio = std::chrono::steady_clock::now();
    // Field 6 of /proc/PID/stat is the session id. The child writes to a .tmp file and renames it
    // last, so once marca exists both of its lines are complete.
    IniciarProcessoDesanexado({"/bin/sh", "-c",
                               "sleep 1; cut -d' ' -f6 /proc/$$/stat > \"$0\".tmp; "
                               "echo $$ >> \"$0\".tmp; mv \"$0\".tmp \"$0\"",
                               marca.string()});
    // The child sleeps a full second, so a starter that waited for it could not be back within 800
    // ms.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(800));
    EXPECT_FALSE(fs::exists(marca));
    for (int i = 0; i < 200 && !fs::exists(marca); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(marca));
    // The child leads a session of its own: its session id is its own process id.
    std::string texto = Ler(marca);
    auto quebra = texto.find('\n');
    ASSERT_NE(quebra, std::string::npos) << texto;
    EXPECT_EQ(texto.substr(0, quebra) + "\n", texto.substr(quebra + 1)) << texto;
}

// A variable given for the child reaches it, replaces one of ours of the same name and stays out of
// this process; the output file holds standard output and error and only its owner may read it.
TEST_F(Processo, AmbienteESaidaSoDoFilho) {
    ::setenv("PEDIVIA_TESTE_PROCESSO", "do pai", 1);
    fs::path saida = Pasta() / "saida.log";
    // Old text and mode 0644 come first, so the run must both empty the file and narrow its
    // permissions.
    Escrever(saida, "resto de antes");
    ::chmod(saida.c_str(), 0644);
    TOpcoesProcesso opcoes;
    opcoes.Ambiente = {{"PEDIVIA_TESTE_PROCESSO", "do filho"}, {"PEDIVIA_TESTE_SEGREDO", "x y"}};
    opcoes.Saida = saida;
    EXPECT_EQ(ExecutarProcessoEEsperar({"/bin/sh", "-c",
                                        "echo \"$PEDIVIA_TESTE_PROCESSO|$PEDIVIA_TESTE_SEGREDO|$HOME\"; "
                                        "echo erro >&2; exit 3"},
                                       opcoes),
              3);
    // HOME is not among the given variables; its value here shows that the child inherits the rest
    // of the environment.
    EXPECT_EQ(Ler(saida), std::string("do filho|x y|") + std::getenv("HOME") + "\nerro\n");
    struct stat info {};
    ASSERT_EQ(::stat(saida.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_STREQ(std::getenv("PEDIVIA_TESTE_PROCESSO"), "do pai");
    EXPECT_EQ(std::getenv("PEDIVIA_TESTE_SEGREDO"), nullptr);
    ::unsetenv("PEDIVIA_TESTE_PROCESSO");
}

// A stop asked for while the child runs ends it by SIGTERM; one asked for before the start ends it at
// once.
TEST_F(Processo, PararEncerraOFilho) {
    for (bool antes : {false, true}) {
        std::stop_source parada;
        if (antes) parada.request_stop();
        std::thread pedido;
        // The run blocks this thread, so the later stop has to come from another one.
        if (!antes)
            pedido = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                parada.request_stop();
            });
        const auto inicio = std::chrono::steady_clock::now();
        TOpcoesProcesso opcoes;
        opcoes.Parar = parada.get_token();
        EXPECT_EQ(ExecutarProcessoEEsperar({"/bin/sleep", "60"}, opcoes), 128 + SIGTERM);
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
        // The second round starts no thread; in the first, destroying a thread that is still
        // joinable would end the program.
        if (pedido.joinable()) pedido.join();
    }
}

}  // namespace
}  // namespace pedivia
