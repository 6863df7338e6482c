// The backup worker: one job at a time in the order given, a kind already waiting not queued twice,
// and at the end a stop for the job in progress while the waiting ones are dropped.
#include "backup/trabalhador_backup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace pedivia {
namespace {

using namespace std::chrono_literals;

class TRegistro {
public:
    // Takes the same lock as the reader, because jobs and conclusions write here while the test's
    // own thread may be reading.
    void Anotar(const std::string& s) {
        std::lock_guard trava(FTrava);
        FLinhas.push_back(s);
    }
    // Returns a copy made under the lock, so the caller compares a snapshot that later writes
    // cannot change.
    std::vector<std::string> Linhas() {
        std::lock_guard trava(FTrava);
        return FLinhas;
    }

private:
    std::mutex FTrava;
    std::vector<std::string> FLinhas;
};

TEST(TrabalhadorBackup, UmDeCadaVezNaOrdem) {
    TRegistro registro;
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::promise<void> fim, comecou;
    std::atomic<int> emExecucao{0}, maximo{0};
    auto trabalho = [&](std::string nome, bool espera) {
        return [&, nome, espera](std::stop_token) {
            // The increment counts this job too, so two overlapping jobs would push maximo to 2;
            // the test expects it to end at 1.
            maximo = std::max(maximo.load(), ++emExecucao);
            // Only "a" is made with espera true. A second such job would call set_value on comecou
            // again, which throws.
            if (espera) {
                comecou.set_value();
                liberado.wait();
            }
            registro.Anotar(nome);
            --emExecucao;
            return nome + " feito";
        };
    };
    auto conclusao = [&](std::exception_ptr falha, const std::string& resultado) {
        // A job that threw hands over an empty result, which is why the expected list holds "falha
        // " with nothing after it.
        registro.Anotar((falha ? "falha " : "fim ") + resultado);
        // "c" is the last job queued, and fim is set after its line is written, so the list is
        // complete once the wait ends.
        if (resultado == "c feito") fim.set_value();
    };
    // Declared after everything the jobs capture by reference, so it is destroyed before them.
    TTrabalhadorBackup trabalhador;
    ASSERT_TRUE(trabalhador.Enfileirar("ftp", trabalho("a", true), conclusao));
    // Once it runs it no longer waits: another of its kind may queue.
    ASSERT_EQ(comecou.get_future().wait_for(30s), std::future_status::ready);
    ASSERT_TRUE(trabalhador.Enfileirar(
        "dropbox", [](std::stop_token) -> std::string { throw std::runtime_error("x"); }, conclusao));
    // "a" still holds the worker here, so the first "dropbox" is certainly waiting and the second
    // is refused; "repetido" must not appear in the list.
    EXPECT_FALSE(trabalhador.Enfileirar("dropbox", trabalho("repetido", false), conclusao));
    ASSERT_TRUE(trabalhador.Enfileirar("ftp", trabalho("c", false), conclusao));
    liberar.set_value();
    ASSERT_EQ(fim.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(registro.Linhas(),
              (std::vector<std::string>{"a", "fim a feito", "falha ", "c", "fim c feito"}));
    EXPECT_EQ(maximo.load(), 1);
}

TEST(TrabalhadorBackup, FimParaOEmCursoEDescartaOsQueEsperam) {
    TRegistro registro;
    std::promise<void> comecou;
    {
        // The inner block makes the destructor run before the final check, since the destructor is
        // what is being tested.
        TTrabalhadorBackup trabalhador;
        trabalhador.Enfileirar(
            "ftp",
            [&](std::stop_token parar) {
                comecou.set_value();
                while (!parar.stop_requested()) std::this_thread::sleep_for(5ms);
                return std::string("parado");
            },
            [&](std::exception_ptr, const std::string& r) { registro.Anotar(r); });
        trabalhador.Enfileirar(
            "dropbox", [](std::stop_token) { return std::string("nunca"); },
            [&](std::exception_ptr, const std::string& r) { registro.Anotar(r); });
        ASSERT_EQ(comecou.get_future().wait_for(30s), std::future_status::ready);
    }
    // The running job saw the stop and its conclusion ran; the waiting one produced neither a
    // result nor a conclusion.
    EXPECT_EQ(registro.Linhas(), std::vector<std::string>{"parado"});
}

}  // namespace
}  // namespace pedivia
