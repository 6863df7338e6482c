#pragma once
// The one set of HTTP objects every web-ordering partner operation uses (the window's REST client,
// request and response): the program's HTTP transport with its connections kept for the partner's
// host. A request carries no body and, of the system's own headers, only "X-API-KEY" with the partner
// API key. Nothing here is logged, so the key never reaches a log.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/api.h"

namespace pedivia {

// A request that got no usable answer: no connection, a time-out, a status of 500 or above, or one that
// means "later" (408 Request Timeout, 429 Too Many Requests).
class EFalhaVitrinet : public std::runtime_error {
public:
    explicit EFalhaVitrinet(const std::string& msg, std::optional<int64_t> esperar = std::nullopt)
        : std::runtime_error(msg), EsperarSegundos(esperar) {}
    // The wait the partner asked for (Retry-After) before the next request, when it asked for one.
    std::optional<int64_t> EsperarSegundos;
};

struct TRespostaVitrinet {
    int32_t Status = 0;
    std::string Conteudo;  // the answer's body as received
};

class TRestVitrinet {
public:
    // One request to the full address `url`, with the key in "X-API-KEY". Any status below 500 but 408
    // and 429 is an answer; anything else raises EFalhaVitrinet, whose text never holds the key.
    TRespostaVitrinet Executar(TMethod metodo, const std::string& url, const std::string& chave);

private:
    TAPI FAPI{true};
};

}  // namespace pedivia
