#pragma once
// The request limits iFood publishes for the Merchant API's order routes: so many calls per minute and
// per access token for each route; the call past the limit is answered 429 with iFood's rate-limit
// headers until the minute's window ends.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace httplib {
struct Response;
}

namespace pedivia::sandbox {

class TLimitesIfood {
public:
    // `ligados` false: no call is ever refused.
    explicit TLimitesIfood(bool ligados) : FLigados(ligados) {}

    // Counts one call of `token` to a route (a method and a path of the Merchant API). False when it
    // passes the route's limit: `res` then holds the 429 answer. Routes without a published limit
    // always pass.
    bool Permitir(std::string_view metodo, std::string_view caminho, const std::string& token,
                  httplib::Response& res);

    // The route's published limit per minute, with the name the limits table gives it; nothing when
    // iFood publishes none.
    static std::optional<std::pair<std::string, int>> Limite(std::string_view metodo,
                                                             std::string_view caminho);

private:
    struct TJanela {
        std::chrono::steady_clock::time_point inicio;
        int chamadas = 0;
    };

    bool FLigados;
    std::mutex FTrava;
    std::map<std::pair<std::string, std::string>, TJanela> FJanelas;  // by token and route
};

}  // namespace pedivia::sandbox
