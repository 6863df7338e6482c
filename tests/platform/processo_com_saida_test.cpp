// A child whose output is read line by line: every line of standard output and error in order (the last
// one without its line end too), the end of the output, the exit status, and a child stopped while it
// runs, with a signal it would have inherited blocked.
#include "platform/processo_com_saida.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pedivia {
namespace {

using namespace std::chrono_literals;

// What a child printed, and whether its output ended.
class TSaida {
public:
    TProcessoComSaida::TLinha Linha() {
        return [this](const std::string& linha) {
            std::lock_guard trava(FTrava);
            FLinhas.push_back(linha);
            FMudou.notify_all();
        };
    }
    std::function<void()> Fim() {
        return [this] {
            std::lock_guard trava(FTrava);
            ++FFins;
            FMudou.notify_all();
        };
    }
    bool EsperarFim() {
        std::unique_lock trava(FTrava);
        return FMudou.wait_for(trava, 30s, [this] { return FFins > 0; });
    }
    bool EsperarLinha(const std::string& linha) {
        std::unique_lock trava(FTrava);
        return FMudou.wait_for(trava, 30s, [&] {
            for (const auto& l : FLinhas)
                if (l == linha) return true;
            return false;
        });
    }
    std::vector<std::string> Linhas() {
        std::lock_guard trava(FTrava);
        return FLinhas;
    }
    int Fins() {
        std::lock_guard trava(FTrava);
        return FFins;
    }

private:
    std::mutex FTrava;
    std::condition_variable FMudou;
    std::vector<std::string> FLinhas;
    int FFins = 0;
};

TEST(ProcessoComSaida, LinhasDaSaidaEDosErrosEmOrdemEOCodigoDeSaida) {
    TSaida saida;
    TProcessoComSaida processo({"/bin/sh", "-c", "echo um; echo dois >&2; echo; printf 'tres'; exit 3"},
                               saida.Linha(), saida.Fim());
    ASSERT_TRUE(saida.EsperarFim());
    EXPECT_EQ(saida.Linhas(), (std::vector<std::string>{"um", "dois", "", "tres"}));
    EXPECT_EQ(processo.Parar(), 3);
    EXPECT_EQ(processo.Parar(), -1) << "already stopped";
    EXPECT_EQ(saida.Fins(), 1);
}

TEST(ProcessoComSaida, PararEncerraOFilhoQueRodaMesmoComOSinalBloqueadoAqui) {
    sigset_t termo, anterior;
    sigemptyset(&termo);
    sigaddset(&termo, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &termo, &anterior), 0);
    TSaida saida;
    {
        TProcessoComSaida processo({"/bin/sh", "-c", "echo pronto; exec sleep 60"}, saida.Linha(),
                                   saida.Fim());
        pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
        ASSERT_TRUE(saida.EsperarLinha("pronto"));
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_EQ(processo.Parar(), -1) << "ended by SIGTERM";
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, 30s);
        EXPECT_EQ(saida.Fins(), 1);
    }
    // The destructor after Parar does nothing more.
    EXPECT_EQ(saida.Fins(), 1);
}

TEST(ProcessoComSaida, ProgramaQueNaoExisteTerminaCom127) {
    TSaida saida;
    TProcessoComSaida processo({"/nao/existe"}, saida.Linha(), saida.Fim());
    ASSERT_TRUE(saida.EsperarFim());
    EXPECT_TRUE(saida.Linhas().empty());
    EXPECT_EQ(processo.Parar(), 127);
}

TEST(ProcessoComSaida, SemProgramaRecusa) {
    TSaida saida;
    EXPECT_THROW(TProcessoComSaida({}, saida.Linha(), saida.Fim()), std::runtime_error);
}

}  // namespace
}  // namespace pedivia
