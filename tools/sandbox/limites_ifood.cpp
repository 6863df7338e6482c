/*
 * Matches a call's method and path against a fixed table of routes, then counts it in a one-minute
 * window kept per token and route name. Permitir asks Limite for the route first, so a call
 * without a table entry touches neither the lock nor the windows. A call with an entry gets the
 * rate-limit headers in its response whether it passes or is refused.
 */
#include "limites_ifood.h"

#include <fmt/format.h>
#include <httplib.h>

#include <array>
#include <regex>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

namespace {

struct TLimiteRota {
    const char* metodo;
    const char* padrao;
    const char* nome;
    int porMinuto;
};

// iFood's rate-limit page for the Order module.
const std::array<TLimiteRota, 8> kLimites = {{
    {"GET", R"(/order/v1\.0/events:polling)", "GET /events:polling", 6000},
    {"POST", R"(/order/v1\.0/events/acknowledgment)", "POST /events/acknowledgment", 6000},
    {"GET", R"(/order/v1\.0/orders/[^/]+)", "GET /orders/{id}", 3000},
    {"POST", R"(/order/v1\.0/orders/[^/]+/confirm)", "POST /orders/{id}/confirm", 3000},
    {"POST", R"(/order/v1\.0/orders/[^/]+/startPreparation)", "POST /orders/{id}/startPreparation", 3000},
    {"POST", R"(/order/v1\.0/orders/[^/]+/readyToPickup)", "POST /orders/{id}/readyToPickup", 3000},
    {"POST", R"(/order/v1\.0/orders/[^/]+/dispatch)", "POST /orders/{id}/dispatch", 3000},
    {"POST", R"(/order/v1\.0/orders/[^/]+/requestCancellation)", "POST /orders/{id}/requestCancellation",
     300},
}};

constexpr std::chrono::seconds kJanela(60);

}  // namespace

std::optional<std::pair<std::string, int>> TLimitesIfood::Limite(std::string_view metodo,
                                                                 std::string_view caminho) {
    // Compiled once, on first use, in table order: padroes[i] must belong to kLimites[i].
    static const std::vector<std::regex> padroes = [] {
        std::vector<std::regex> lista;
        for (const TLimiteRota& limite : kLimites) lista.emplace_back(limite.padrao);
        return lista;
    }();
    for (size_t i = 0; i < kLimites.size(); ++i) {
        const TLimiteRota& limite = kLimites[i];
        // The pattern must cover the whole path, so /order/v1.0/orders/7/confirm does not fall
        // under the plain orders/{id} row, whose [^/]+ stops at a slash.
        if (metodo == limite.metodo && std::regex_match(caminho.begin(), caminho.end(), padroes[i]))
            return std::make_pair(std::string(limite.nome), limite.porMinuto);
    }
    return std::nullopt;
}

bool TLimitesIfood::Permitir(std::string_view metodo, std::string_view caminho, const std::string& token,
                             httplib::Response& res) {
    if (!FLigados) return true;
    const auto limite = Limite(metodo, caminho);
    if (!limite) return true;
    const auto agora = std::chrono::steady_clock::now();
    std::lock_guard trava(FTrava);
    TJanela& janela = FJanelas[{token, limite->first}];
    // A new entry has a count of 0 and no meaningful start time, hence the first test. The window
    // is fixed, not sliding: it runs from its first call.
    if (janela.chamadas == 0 || agora - janela.inicio >= kJanela) janela = {agora, 0};
    const auto resta = std::chrono::duration_cast<std::chrono::seconds>(kJanela - (agora - janela.inicio));
    res.set_header("X-RateLimit-Limit", std::to_string(limite->second));
    // Whole seconds are truncated: with 59.5 s gone resta is 0, and 1 is sent instead.
    res.set_header("X-RateLimit-Reset", std::to_string(std::max<long long>(1, resta.count())));
    // With a limit of 300, call 300 passes and leaves 0 remaining; call 301 is refused without
    // being counted.
    if (janela.chamadas >= limite->second) {
        res.set_header("X-RateLimit-Remaining", "0");
        ResponderErro(
            res, 429, "TooManyRequests",
            fmt::format("limite de {} chamadas por minuto de {} excedido", limite->second, limite->first));
        TServidorSandbox::Anotar(fmt::format("429: limite de {} excedido", limite->first));
        return false;
    }
    ++janela.chamadas;
    res.set_header("X-RateLimit-Remaining", std::to_string(limite->second - janela.chamadas));
    return true;
}

}  // namespace pedivia::sandbox
