#pragma once
// A thread with a Qt event loop of its own, for the objects that work on it, that is over when it is
// waited for. QThread::wait returns before the thread's own data is torn down (the event dispatcher's
// allocator, the HTTP transport's connections, OpenSSL's state); a program that leaves main meanwhile
// runs its exit handlers beside that teardown and corrupts its heap. This thread is joined instead.
#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QThread;

namespace pedivia {

class TThreadEventos {
public:
    explicit TThreadEventos(QString nome);
    // Encerrar().
    ~TThreadEventos();
    TThreadEventos(const TThreadEventos&) = delete;
    TThreadEventos& operator=(const TThreadEventos&) = delete;

    // Starts the thread and answers an object that lives on it, made and destroyed there (with its
    // children, once the loop has ended), for queued work and timers; its thread() is the target of
    // moveToThread. Not while Rodando().
    QObject& Iniciar();
    // Started and not yet joined.
    bool Rodando() const { return FThread.joinable(); }
    // Asks the event loop to end after the event in hand. Any thread.
    void Sair();
    // Waits up to `limite` for the loop to end; true once it ended and the thread is gone (or never
    // started).
    bool Aguardar(std::chrono::milliseconds limite);
    // Sair(), then waits for the thread without a limit.
    void Encerrar();

private:
    void Executar();

    QString FNome;
    std::mutex FTrava;
    std::condition_variable FMudou;
    QObject* FContexto = nullptr;
    QThread* FQThread = nullptr;  // Qt's view of the thread while its loop may run
    bool FTerminado = false;
    std::thread FThread;
};

}  // namespace pedivia
