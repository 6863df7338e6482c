#include "app/thread_eventos.h"

#include <pthread.h>

#include <QEventLoop>
#include <QThread>

namespace pedivia {

TThreadEventos::TThreadEventos(QString nome) : FNome(std::move(nome)) {}

TThreadEventos::~TThreadEventos() {
    Encerrar();
}

QObject& TThreadEventos::Iniciar() {
    std::unique_lock trava(FTrava);
    FTerminado = false;
    FContexto = nullptr;
    FThread = std::thread([this] { Executar(); });
    FMudou.wait(trava, [this] { return FContexto != nullptr; });
    return *FContexto;
}

void TThreadEventos::Executar() {
    {
        // The loop gives the thread its event dispatcher before anything is posted to it.
        QEventLoop laco;
        QObject contexto;
        QThread* thread = QThread::currentThread();
        thread->setObjectName(FNome);
        pthread_setname_np(pthread_self(), FNome.left(15).toLocal8Bit().constData());
        {
            std::lock_guard trava(FTrava);
            FContexto = &contexto;
            FQThread = thread;
        }
        FMudou.notify_all();
        // A Sair() from here on ends the loop, also one that comes before it starts.
        laco.exec();
        std::lock_guard trava(FTrava);
        FContexto = nullptr;
        FQThread = nullptr;
    }
    {
        std::lock_guard trava(FTrava);
        FTerminado = true;
    }
    FMudou.notify_all();
}

void TThreadEventos::Sair() {
    std::lock_guard trava(FTrava);
    if (FQThread) FQThread->quit();
}

bool TThreadEventos::Aguardar(std::chrono::milliseconds limite) {
    if (!FThread.joinable()) return true;
    {
        std::unique_lock trava(FTrava);
        if (!FMudou.wait_for(trava, limite, [this] { return FTerminado; })) return false;
    }
    // What remains is the thread's own teardown, which takes nothing from other threads.
    FThread.join();
    return true;
}

void TThreadEventos::Encerrar() {
    Sair();
    while (!Aguardar(std::chrono::hours(1))) {
    }
}

}  // namespace pedivia
