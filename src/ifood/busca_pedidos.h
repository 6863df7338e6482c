#pragma once
// The orders of one poll fetched ahead of their handling: a few requests in flight at once on worker
// threads of its own, never more than iFood's published rate for order fetches (50 a second), so the
// engine thread writes one order while the next ones are on their way. An answer of 429 is no failure:
// the fetch waits as the answer's rate-limit headers ask (Retry-After, X-RateLimit-Reset; otherwise
// 1 s, doubling) and is sent again, and every worker holds back meanwhile. The workers keep their
// connections for the next poll; nothing here touches the database.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/transporte_http.h"

namespace pedivia {

class TBuscaPedidos {
public:
    // What came of one fetch, as TAPI::Consumir leaves it.
    struct TResultado {
        std::string texto;
        int32_t status = -1;
        std::string falha;
    };
    // Run on the worker after a fetch that answered 200, with the order's text (such as looking up its
    // postal code); whatever it raises is dropped.
    using TDepois = std::function<void(const std::string& texto)>;

    // The least time between two fetches: iFood allows 3000 order fetches a minute.
    static constexpr std::chrono::milliseconds IntervaloMinimo{20};
    // A fetch answered 429 this many times in a row is handed over as it is: the order waits.
    static constexpr int TentativasMaximas = 6;
    // The longest wait one 429 is given: iFood's limits count by the minute.
    static constexpr std::chrono::milliseconds EsperaMaxima{60000};

    // `simultaneas` workers (at least 1) writing their requests to the daily log area `areaLog`.
    TBuscaPedidos(size_t simultaneas, std::string areaLog, TDepois depois = {});
    // Drops what was not fetched yet and waits for the fetches in flight.
    ~TBuscaPedidos();
    TBuscaPedidos(const TBuscaPedidos&) = delete;
    TBuscaPedidos& operator=(const TBuscaPedidos&) = delete;

    // Starts fetching the addresses, in their order, each by GET with the headers `cabecalhos`; the
    // results of an earlier call are dropped.
    void Iniciar(std::vector<std::string> urls, TRequisicaoHTTP cabecalhos);
    // The result of the `indice`-th address of the last Iniciar, waiting for it.
    TResultado Resultado(size_t indice);
    // Drops the fetches not started yet; their results read as never fetched (status −1).
    void Encerrar();

    // How long an answer of 429 asks to wait: Retry-After, else X-RateLimit-Reset (seconds from now, or
    // the moment in seconds since the epoch), else `semCabecalho`; at most EsperaMaxima.
    static std::chrono::milliseconds Espera(const std::string& retryAfter, const std::string& rateLimitReset,
                                            std::chrono::milliseconds semCabecalho);

private:
    void Trabalhar();
    // Waits for the moment of the next fetch; false when the batch ended meanwhile.
    bool AguardarVez(std::unique_lock<std::mutex>& trava, uint64_t lote);
    TResultado Buscar(const std::string& url, const TRequisicaoHTTP& cabecalhos, uint64_t lote);

    std::string FAreaLog;
    TDepois FDepois;
    std::mutex FTrava;
    std::condition_variable FMudou;
    bool FFim = false;
    uint64_t FLote = 0;  // counts Iniciar calls: a result of an earlier one is dropped
    std::vector<std::string> FUrls;
    TRequisicaoHTTP FCabecalhos;
    size_t FProximo = 0;
    std::vector<std::optional<TResultado>> FResultados;
    std::chrono::steady_clock::time_point FProximaSaida;  // no fetch leaves before it
    std::vector<std::thread> FTrabalhadores;
};

}  // namespace pedivia
