// The threads with an event loop of their own (the engine's, the synchronisation's) are over once they
// are waited for, their thread-local data included: a program that leaves main right after must not
// run its exit handlers beside that teardown.
#include "app/thread_eventos.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "apoio_app.h"
#include "app/engine.h"
#include "conexao_teste.h"
#include "pg_database.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

// Thread-local data whose teardown takes a while, as the event dispatcher's or the HTTP transport's
// connections can on a busy machine.
struct TDadoDaThread {
    std::atomic<bool>* desfeito = nullptr;
    ~TDadoDaThread() {
        if (!desfeito) return;
        std::this_thread::sleep_for(300ms);
        *desfeito = true;
    }
};

// Gives the calling thread such data; `desfeito` turns true once its teardown is over.
void DarDadoAThread(std::atomic<bool>& desfeito) {
    thread_local TDadoDaThread dado;
    dado.desfeito = &desfeito;
}

TEST(ThreadEventos, RodaOTrabalhoNaSuaThreadEAcabaDeVezQuandoEncerrada) {
    teste::AppTeste();
    TThreadEventos thread("teste");
    QObject& contexto = thread.Iniciar();
    ASSERT_TRUE(thread.Rodando());
    std::atomic<QThread*> onde{nullptr};
    std::atomic<bool> desfeito{false};
    QMetaObject::invokeMethod(&contexto, [&] {
        DarDadoAThread(desfeito);
        onde = QThread::currentThread();
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return onde.load() != nullptr; }, 10s));
    EXPECT_NE(onde.load(), QThread::currentThread());
    EXPECT_EQ(onde.load(), contexto.thread());
    EXPECT_FALSE(thread.Aguardar(50ms)) << "the loop runs until it is told to end";

    thread.Encerrar();
    EXPECT_TRUE(desfeito) << "waited for, the thread's own data is gone";
    EXPECT_FALSE(thread.Rodando());
    EXPECT_TRUE(thread.Aguardar(0ms));
}

// A worker stopped as soon as it started (its loop perhaps not yet running) still ends, and the same
// thread object then starts again and runs work.
TEST(ThreadEventos, SairLogoAposIniciarEncerraEElaIniciaDeNovo) {
    teste::AppTeste();
    TThreadEventos thread("teste");
    for (int vez = 0; vez < 20; ++vez) {
        thread.Iniciar();
        thread.Sair();
        ASSERT_TRUE(thread.Aguardar(10s)) << "start " << vez;
        EXPECT_FALSE(thread.Rodando());
    }
    QObject& contexto = thread.Iniciar();
    std::atomic<bool> rodou{false};
    QMetaObject::invokeMethod(&contexto, [&] { rodou = true; });
    EXPECT_TRUE(teste::EsperarAte([&] { return rodou.load(); }, 10s));
    thread.Encerrar();
    EXPECT_FALSE(thread.Rodando());
}

TEST(ThreadEventos, EngineParadoNaoDeixaAThreadSeDesfazendo) {
    teste::AppTeste();
    teste::TBancoTeste banco;
    Engine engine(teste::ParametrosTeste(banco));
    engine.Iniciar();
    std::atomic<bool> rodou{false}, desfeito{false};
    engine.ExecutarAcao([&] {
        DarDadoAThread(desfeito);
        rodou = true;
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return rodou.load(); }, 10s));
    engine.Parar();
    EXPECT_TRUE(desfeito) << "Parar returns once the engine thread is gone";
}

}  // namespace
}  // namespace pedivia
