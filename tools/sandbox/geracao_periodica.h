#pragma once
// Orders a simulated service places by itself on a schedule: a thread of its own places one every few
// seconds until the object goes away. A service declares it after the state its orders go into, so that
// the thread has stopped before that state is destroyed.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pedivia::sandbox {

class TGeracaoPeriodica {
public:
    TGeracaoPeriodica() = default;
    // Waits for an order being placed, then stops.
    ~TGeracaoPeriodica();
    TGeracaoPeriodica(const TGeracaoPeriodica&) = delete;
    TGeracaoPeriodica& operator=(const TGeracaoPeriodica&) = delete;

    // Calls `gerar` every `segundos` seconds. A failure is printed as "falha ao gerar <pedido>: …"
    // (`pedido`: "pedido iFood") and the next order comes at its time.
    void Iniciar(int segundos, std::string pedido, std::function<void()> gerar);

private:
    std::thread FGeracao;
    std::mutex FTrava;
    std::condition_variable FFim;
    bool FEncerrando = false;
};

}  // namespace pedivia::sandbox
