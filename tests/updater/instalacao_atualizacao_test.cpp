// Installing a release: the folder holds a runnable program whatever step fails or wherever the process
// dies, a failure puts everything back, and an archive that would write outside the folder is refused.
#include "updater/instalacao_atualizacao.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "apoio_atualizacao.h"
#include "common/arquivo_zip.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::GravarProgramaTeste;
using teste::Retrato;
using teste::VersaoAoRodar;

// The real operations, with something done before or after the n-th one.
class TOperacoesInterrompidas : public IOperacoesInstalacao {
public:
    // With Antes the step's effect never reaches the disk if the interruption throws or exits.
    // With Depois the effect is already there, although the installer sees the step fail.
    enum class TQuando { Antes, Depois };
    TOperacoesInterrompidas(int passo, TQuando quando, std::function<void()> interromper)
        : FPasso(passo), FQuando(quando), FInterromper(std::move(interromper)) {}

    // Renomear and Preservar share one counter, so a step number refers to the order in which the
    // installer calls them, whichever of the two it is.
    void Renomear(const fs::path& de, const fs::path& para) override {
        Passo([&] { OperacoesInstalacaoPadrao().Renomear(de, para); });
    }
    void Preservar(const fs::path& original, const fs::path& copia) override {
        Passo([&] { OperacoesInstalacaoPadrao().Preservar(original, copia); });
    }
    int Passos() const { return FContagem; }

private:
    void Passo(const std::function<void()>& operacao) {
        // Steps count from 1. The count goes on after the match and equals FPasso only once, so
        // operations the installer calls while undoing its work run undisturbed. A number beyond
        // the last step interrupts nothing.
        const bool este = ++FContagem == FPasso;
        if (este && FQuando == TQuando::Antes) FInterromper();
        operacao();
        if (este && FQuando == TQuando::Depois) FInterromper();
    }

    int FPasso;
    TQuando FQuando;
    std::function<void()> FInterromper;
    int FContagem = 0;
};

// A program folder with version 1.0.0.24 and a file the release replaces; the release brings 1.0.0.25,
// the new text of that file and a file in a folder of its own.
class InstalacaoAtualizacao : public teste::TPastaTeste {
protected:
    void SetUp() override {
        TPastaTeste::SetUp();
        GravarProgramaTeste(Programa() / "pedivia", "1.0.0.24");
        Escrever(Programa() / "leia.txt", "texto antigo");
        GravarProgramaTeste(Pasta() / "release" / "pedivia", "1.0.0.25");
        Escrever(Pasta() / "release" / "leia.txt", "texto novo");
        Escrever(Pasta() / "release" / "novo.txt", "arquivo novo");
        AdicionarAoZip(Zip(), {{Pasta() / "release" / "pedivia", "pedivia"},
                               {Pasta() / "release" / "leia.txt", "leia.txt"},
                               {Pasta() / "release" / "novo.txt", "doc/novo.txt"}});
        // Taken last, once the program folder is complete. The release files and the archive lie
        // beside that folder and so stay out of the snapshot.
        FAntes = Retrato(Programa());
    }

    fs::path Programa() const { return Pasta() / "programa"; }
    fs::path Zip() const { return Pasta() / "Pedivia.zip"; }

    void ConferirInstalada() {
        EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25");
        EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia.old"), "1.0.0.24");
        EXPECT_EQ(Ler(Programa() / "leia.txt"), "texto novo");
        EXPECT_EQ(Ler(Programa() / "doc" / "novo.txt"), "arquivo novo");
        EXPECT_FALSE(fs::exists(Programa() / ".atualizacao"));
    }

    std::map<std::string, std::string> FAntes;
};

TEST_F(InstalacaoAtualizacao, PoeAVersaoNovaNoLugarEGuardaAAnterior) {
    {
        // The inner block destroys the installation before the check, which expects the
        // preparation folder to be gone.
        TInstalacaoAtualizacao instalacao(Zip(), Programa());
        instalacao.Preparar();
        EXPECT_EQ(instalacao.VersaoNova(), "1.0.0.25");
        // Nothing in place until Instalar.
        EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.24");
        instalacao.Instalar();
    }
    ConferirInstalada();
    EXPECT_EQ(fs::status(Programa() / "pedivia").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
}

TEST_F(InstalacaoAtualizacao, FalhaEmQualquerPassoDeixaTudoComoEstava) {
    // Each round fails one step later, until a round has no step left to fail. The folder is not
    // rebuilt between rounds, so whatever a failed round left changed would also show in the next
    // ones.
    int passo = 1;
    for (;; ++passo) {
        // Keeps an installer that fails for ever from looping without end.
        ASSERT_LT(passo, 20) << "a instalação nunca terminou";
        TOperacoesInterrompidas operacoes(passo, TOperacoesInterrompidas::TQuando::Depois,
                                          [] { throw std::runtime_error("falha injetada"); });
        TInstalacaoAtualizacao instalacao(Zip(), Programa(), operacoes);
        instalacao.Preparar();
        try {
            instalacao.Instalar();
        } catch (const std::runtime_error& e) {
            // The caller gets the original error, not one raised while putting things back.
            EXPECT_STREQ(e.what(), "falha injetada");
            // Holds also for the rounds that fail after the new program has already taken its
            // name: the old one must be back under it.
            EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.24") << "passo " << passo;
            auto depois = Retrato(Programa());
            // The installation object still exists at this point, so its preparation folder may
            // too; it is left out of the comparison. The slash in the prefix limits the second
            // removal to what lies inside that folder.
            depois.erase(".atualizacao");
            std::erase_if(depois, [](const auto& par) { return par.first.rfind(".atualizacao/", 0) == 0; });
            EXPECT_EQ(depois, FAntes) << "passo " << passo;
            continue;
        }
        EXPECT_EQ(operacoes.Passos(), passo - 1);
        break;
    }
    // One rename for each of the two other files, a second name for the file replaced; for the program a
    // second name, its rename and the old one's rename to pedivia.old.
    EXPECT_EQ(passo, 7);
    ConferirInstalada();
}

// The process dies (no clean-up, no way back) before or after each step: the program under its own name
// runs every time, old or new, and the next update finishes the job.
TEST_F(InstalacaoAtualizacao, QuedaEmQualquerPontoDeixaUmProgramaQueRoda) {
    for (auto quando : {TOperacoesInterrompidas::TQuando::Antes, TOperacoesInterrompidas::TQuando::Depois}) {
        for (int passo = 1; passo <= 6; ++passo) {
            // A dead process puts nothing back, so each of the twelve rounds starts from a rebuilt
            // folder.
            fs::remove_all(Programa());
            GravarProgramaTeste(Programa() / "pedivia", "1.0.0.24");
            Escrever(Programa() / "leia.txt", "texto antigo");

            // The child dies through _exit, which runs no destructors and so no clean-up, as in a
            // real crash. Its exit code tells how it ended: 0 at the chosen step, 3 by an
            // exception, 4 when the installation finished without reaching that step.
            const pid_t filho = ::fork();
            ASSERT_GE(filho, 0);
            if (filho == 0) {
                try {
                    TOperacoesInterrompidas operacoes(passo, quando, [] { ::_exit(0); });
                    TInstalacaoAtualizacao instalacao(Zip(), Programa(), operacoes);
                    instalacao.Preparar();
                    instalacao.Instalar();
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(4);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(filho, &status, 0), filho);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "passo " << passo;

            const bool trocado =
                passo == 6 || (quando == TOperacoesInterrompidas::TQuando::Depois && passo == 5);
            EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), trocado ? "1.0.0.25" : "1.0.0.24")
                << "passo " << passo;

            TInstalacaoAtualizacao seguinte(Zip(), Programa());
            seguinte.Preparar();
            seguinte.Instalar();
            EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25") << "passo " << passo;
            EXPECT_EQ(Ler(Programa() / "leia.txt"), "texto novo") << "passo " << passo;
        }
    }
}

TEST_F(InstalacaoAtualizacao, ArquivoQueNaoServeEhRecusadoSemMudarNada) {
    fs::create_directories(Pasta() / "fora");
    fs::create_directory_symlink(Pasta() / "fora", Programa() / "lib");
    // Taken again because the link was added after SetUp. The snapshot records the link as a
    // folder and does not descend into it, hence the separate check below that its target stays
    // empty.
    FAntes = Retrato(Programa());
    Escrever("dados.txt", "x");
    struct {
        const char* nome;
        std::vector<TEntradaZip> entradas;
        const char* motivo;
    } casos[] = {
        {"sai da pasta",
         {{Pasta() / "release" / "pedivia", "pedivia"}, {"dados.txt", "../fora.txt"}},
         "\"..\""},
        {"por um link",
         {{Pasta() / "release" / "pedivia", "pedivia"}, {"dados.txt", "lib/x.txt"}},
         "por um link"},
        {"sem programa", {{"dados.txt", "leia.txt"}}, "não contém o programa"},
        {"programa sem versão", {{"dados.txt", "pedivia"}}, "não traz sua versão"},
        {"na pasta de preparo",
         {{Pasta() / "release" / "pedivia", "pedivia"}, {"dados.txt", ".atualizacao/x"}},
         "pasta de preparo"},
    };
    for (const auto& c : casos) {
        fs::remove(Zip());
        AdicionarAoZip(Zip(), c.entradas);
        try {
            TInstalacaoAtualizacao instalacao(Zip(), Programa());
            instalacao.Preparar();
            // Preparar alone must refuse the archive, before Instalar could touch the program.
            ADD_FAILURE() << c.nome << ": aceito";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << c.nome << ": " << e.what();
        }
        // The installation object is already gone here, so its preparation folder must be gone
        // too.
        EXPECT_EQ(Retrato(Programa()), FAntes) << c.nome;
        EXPECT_TRUE(fs::is_empty(Pasta() / "fora")) << c.nome;
        EXPECT_FALSE(fs::exists(Pasta() / "fora.txt")) << c.nome;
    }
}

TEST_F(InstalacaoAtualizacao, ProgramaSemBitDeExecucaoNoArquivoGanhaOBit) {
    // The archive is made again from a program with mode 0644. Without the execute bit set by the
    // installation the script would not start, and VersaoAoRodar would answer an empty text.
    fs::permissions(Pasta() / "release" / "pedivia", static_cast<fs::perms>(0644));
    fs::remove(Zip());
    AdicionarAoZip(Zip(), {{Pasta() / "release" / "pedivia", "pedivia"}});
    TInstalacaoAtualizacao instalacao(Zip(), Programa());
    instalacao.Preparar();
    instalacao.Instalar();
    EXPECT_EQ(VersaoAoRodar(Programa() / "pedivia"), "1.0.0.25");
}

}  // namespace
}  // namespace pedivia
