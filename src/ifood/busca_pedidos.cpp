#include "ifood/busca_pedidos.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "common/api.h"

namespace pedivia {

using std::chrono::milliseconds;
using Relogio = std::chrono::steady_clock;

TBuscaPedidos::TBuscaPedidos(size_t simultaneas, std::string areaLog, TDepois depois)
    : FAreaLog(std::move(areaLog)), FDepois(std::move(depois)) {
    for (size_t i = 0; i < std::max<size_t>(1, simultaneas); ++i)
        FTrabalhadores.emplace_back([this] { Trabalhar(); });
}

TBuscaPedidos::~TBuscaPedidos() {
    {
        std::lock_guard trava(FTrava);
        FFim = true;
    }
    FMudou.notify_all();
    for (std::thread& t : FTrabalhadores) t.join();
}

void TBuscaPedidos::Iniciar(std::vector<std::string> urls, TRequisicaoHTTP cabecalhos) {
    {
        std::lock_guard trava(FTrava);
        ++FLote;
        FResultados.assign(urls.size(), std::nullopt);
        FUrls = std::move(urls);
        FCabecalhos = std::move(cabecalhos);
        FProximo = 0;
    }
    FMudou.notify_all();
}

void TBuscaPedidos::Encerrar() {
    {
        std::lock_guard trava(FTrava);
        ++FLote;
        FUrls.clear();
        FResultados.clear();
        FProximo = 0;
    }
    FMudou.notify_all();
}

TBuscaPedidos::TResultado TBuscaPedidos::Resultado(size_t indice) {
    std::unique_lock trava(FTrava);
    const uint64_t lote = FLote;
    if (indice >= FResultados.size()) return {};
    FMudou.wait(trava, [&] { return FLote != lote || FResultados[indice].has_value(); });
    if (FLote != lote) return {};
    return *FResultados[indice];
}

milliseconds TBuscaPedidos::Espera(const std::string& retryAfter, const std::string& rateLimitReset,
                                   milliseconds semCabecalho) {
    if (const auto segundos = SegundosRetryAfter(retryAfter))
        return std::min<milliseconds>(std::chrono::seconds(*segundos), EsperaMaxima);
    char* fim = nullptr;
    const double reset = std::strtod(rateLimitReset.c_str(), &fim);
    if (rateLimitReset.empty() || *fim != '\0' || !(reset >= 0)) return semCabecalho;
    // A value as large as a moment of this century is one: the wait is what is left until then.
    const double segundos = reset > 1e9 ? reset - static_cast<double>(std::time(nullptr)) : reset;
    const double maximo = static_cast<double>(EsperaMaxima.count()) / 1000;
    return milliseconds(static_cast<int64_t>(1000 * std::clamp(segundos, 0.0, maximo)));
}

bool TBuscaPedidos::AguardarVez(std::unique_lock<std::mutex>& trava, uint64_t lote) {
    for (;;) {
        if (FFim || FLote != lote) return false;
        const auto agora = Relogio::now();
        if (agora >= FProximaSaida) {
            FProximaSaida = agora + IntervaloMinimo;
            return true;
        }
        FMudou.wait_until(trava, FProximaSaida);
    }
}

TBuscaPedidos::TResultado TBuscaPedidos::Buscar(const std::string& url, const TRequisicaoHTTP& cabecalhos,
                                                uint64_t lote) {
    std::unique_lock trava(FTrava);
    TResultado resultado;
    milliseconds recuo(1000);
    for (int tentativa = 1;; ++tentativa) {
        if (!AguardarVez(trava, lote)) return {};
        trava.unlock();
        TAPI api(true);
        api.Dir_Log = FAreaLog;
        api.URL = url;
        api.Method = TMethod::GET;
        api.IdHTTP.Requisicao = cabecalhos;
        api.IdHTTP.RetornarErrosHTTP = true;
        resultado = {api.Consumir(), api.resposeCode, api.Falha};
        trava.lock();
        if (resultado.status != 429 || tentativa == TentativasMaximas) return resultado;
        // Every fetch holds back until iFood takes them again.
        FProximaSaida =
            std::max(FProximaSaida, Relogio::now() + Espera(api.RetryAfter, api.RateLimitReset, recuo));
        recuo *= 2;
    }
}

void TBuscaPedidos::Trabalhar() {
    std::unique_lock trava(FTrava);
    for (;;) {
        FMudou.wait(trava, [this] { return FFim || FProximo < FUrls.size(); });
        if (FFim) return;
        const uint64_t lote = FLote;
        const size_t indice = FProximo++;
        const std::string url = FUrls[indice];
        const TRequisicaoHTTP cabecalhos = FCabecalhos;
        trava.unlock();
        const TResultado resultado = Buscar(url, cabecalhos, lote);
        if (resultado.status == 200 && FDepois) {
            try {
                FDepois(resultado.texto);
            } catch (...) {
                // Only a head start: the engine does the same again when it needs it.
            }
        }
        trava.lock();
        if (FLote != lote) continue;
        FResultados[indice] = resultado;
        FMudou.notify_all();
    }
}

}  // namespace pedivia
