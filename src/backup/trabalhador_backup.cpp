/*
 * Keeps one thread that takes jobs from a queue in the order given. Enfileirar adds a job under
 * the lock and wakes the thread; Executar takes it out under the same lock but runs it, and then
 * its conclusion, unlocked, so callers can queue more meanwhile. A stop request ends the wait and
 * reaches the running job through its token.
 */
#include "backup/trabalhador_backup.h"

#include <algorithm>

namespace pedivia {

TTrabalhadorBackup::TTrabalhadorBackup()
    : FThread([this](std::stop_token parar) { Executar(std::move(parar)); }) {}

TTrabalhadorBackup::~TTrabalhadorBackup() {
    // The stop also wakes a thread idle in FNovo.wait; otherwise join would never return.
    FThread.request_stop();
    FThread.join();
}

bool TTrabalhadorBackup::Enfileirar(std::string tipo, TTrabalho trabalho, TConclusao conclusao) {
    {
        std::lock_guard trava(FTrava);
        // A running job has already left FFila, so another of its kind is accepted meanwhile.
        if (std::any_of(FFila.begin(), FFila.end(), [&](const TItem& i) { return i.tipo == tipo; }))
            return false;
        FFila.push_back({std::move(tipo), std::move(trabalho), std::move(conclusao)});
    }
    FNovo.notify_one();
    return true;
}

void TTrabalhadorBackup::Executar(std::stop_token parar) {
    while (true) {
        TItem item;
        {
            // With jobs waiting, wait answers true even after a stop, hence the second test.
            std::unique_lock trava(FTrava);
            // Waiting jobs are dropped once the program ends.
            if (!FNovo.wait(trava, parar, [this] { return !FFila.empty(); }) || parar.stop_requested())
                return;
            item = std::move(FFila.front());
            FFila.pop_front();
        }
        std::exception_ptr falha;
        std::string resultado;
        try {
            resultado = item.trabalho(parar);
        } catch (...) {
            falha = std::current_exception();
        }
        try {
            item.conclusao(falha, resultado);
        } catch (...) {
            // Telling the outcome must not end the worker.
        }
    }
}

}  // namespace pedivia
