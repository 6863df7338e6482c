#pragma once
// The worker on which the backups run, off the engine thread: a dump of a large database, an FTP
// connection that waits for its time-out or an upload takes minutes, and the iFood cycle must not wait
// for them. Jobs run one at a time, in the order given; a job of a kind that is already waiting is not
// queued a second time (the one waiting takes the database as it is when its turn comes).
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace pedivia {

class TTrabalhadorBackup {
public:
    // A job: runs on the worker thread and answers a short description of what it did. A stop is
    // requested when the program ends.
    using TTrabalho = std::function<std::string(std::stop_token)>;
    // How a job ended, told on the worker thread: its failure, or none and the job's answer.
    using TConclusao = std::function<void(std::exception_ptr falha, const std::string& resultado)>;

    TTrabalhadorBackup();
    // Asks the job in progress to stop (its dump or transfer is ended), drops the waiting ones and waits
    // for the thread.
    ~TTrabalhadorBackup();
    TTrabalhadorBackup(const TTrabalhadorBackup&) = delete;
    TTrabalhadorBackup& operator=(const TTrabalhadorBackup&) = delete;

    // Queues the job; false, with nothing queued, when a job of the same kind is waiting already.
    // Callable from any thread.
    bool Enfileirar(std::string tipo, TTrabalho trabalho, TConclusao conclusao);

private:
    struct TItem {
        std::string tipo;
        TTrabalho trabalho;
        TConclusao conclusao;
    };
    void Executar(std::stop_token parar);

    mutable std::mutex FTrava;
    std::condition_variable_any FNovo;
    std::deque<TItem> FFila;
    std::jthread FThread;  // last, so that it starts once the rest exists
};

}  // namespace pedivia
