/*
 * Runs a callback on a background thread at a fixed interval, with a condition variable serving
 * both as the timer and as the signal that ends the wait early on destruction.
 */
#include "geracao_periodica.h"

#include <chrono>
#include <exception>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

TGeracaoPeriodica::~TGeracaoPeriodica() {
    {
        std::lock_guard trava(FTrava);
        FEncerrando = true;
    }
    FFim.notify_all();
    if (FGeracao.joinable()) FGeracao.join();
}

void TGeracaoPeriodica::Iniciar(int segundos, std::string pedido, std::function<void()> gerar) {
    FGeracao = std::thread([this, segundos, pedido = std::move(pedido), gerar = std::move(gerar)] {
        std::unique_lock trava(FTrava);
        while (!FFim.wait_for(trava, std::chrono::seconds(segundos), [this] { return FEncerrando; })) {
            // Released during the callback so the destructor can set the flag meanwhile; the next
            // wait_for tests it before sleeping.
            trava.unlock();
            try {
                gerar();
            } catch (const std::exception& e) {
                TServidorSandbox::Imprimir("falha ao gerar " + pedido + ": " + e.what());
            }
            trava.lock();
        }
    });
}

}  // namespace pedivia::sandbox
