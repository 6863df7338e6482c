#pragma once
// TTransporteHTTP: the one owner of the program's HTTP connections, under TAPI. Every thread has a
// transport of its own, and the transport keeps one libcurl handle per service (scheme, host and port),
// so consecutive requests to a service, from whichever TAPI of the thread, go over its open connection
// and resume its TLS session instead of negotiating again. A connection the server dropped while idle is
// replaced on the next request, which libcurl then sends again. No handle is ever used by two threads.
//
// A request is a small value (TPedidoHTTP); its result (TResultadoHTTP) carries the status, the answer
// and, when no answer came, the error text. TLS is 1.2 only, with the peer's certificate and host name
// verified against TRaizesConfiaveis; redirects are not followed; the read timeout is the longest time
// without a byte moving.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pedivia {

// The headers of a request.
struct TRequisicaoHTTP {
    std::string ContentType;  // "application/json"; empty sends no Content-Type
    std::string CharSet;      // appended to ContentType as "; charset=…" when both are set
    std::string Accept;       // empty leaves the client's default
    // Further headers, sent in this order ("Authorization" → "Bearer …"). A value may not hold a line break.
    std::vector<std::pair<std::string, std::string>> CabecalhosExtras;

    // Replaces the value of a header of CabecalhosExtras (name without regard to case), or appends it.
    void DefinirCabecalho(std::string_view nome, std::string_view valor);
    // Removes a header from CabecalhosExtras, when there.
    void RemoverCabecalho(std::string_view nome);
};

// Told how far a download has come: the bytes received and the total the server announced (0 while
// unknown). Answering false cancels the download.
using TProgressoDownload = std::function<bool(int64_t recebidos, int64_t total)>;

// One request, as a value.
struct TPedidoHTTP {
    std::string URL;
    std::string Metodo = "GET";  // "GET", "POST" or "PUT"; GET sends no body
    TRequisicaoHTTP Cabecalhos;
    std::string Corpo;
    // When set, the body is this file's bytes instead of Corpo.
    std::optional<std::filesystem::path> ArquivoCorpo;
    // When set, the answer's body goes into this file, created anew, instead of the result's Corpo.
    std::optional<std::filesystem::path> ArquivoResposta;
    TProgressoDownload Progresso;  // told of the answer's progress, when given
    int TempoLeituraMs = 30000;
    int TempoConexaoMs = 0;   // the longest wait for the connection to be made; 0 leaves libcurl's own
    bool PermitirTLS = true;  // false: only http:// addresses are served
};

// What came of a request.
struct TResultadoHTTP {
    std::string Erro;  // why no answer came; empty when one did
    int32_t Status = 0;
    std::string LinhaStatus;                   // "HTTP/1.1 401 Unauthorized"
    std::vector<std::string> WWWAuthenticate;  // the lines of that header, in order
    std::string RetryAfter;                    // that header's value; empty when none came
    std::string RateLimitReset;                // X-RateLimit-Reset's value; empty when none came
    std::string Corpo;                         // as received (empty when it went into ArquivoResposta)
};

// The seconds a Retry-After value asks to wait: a count of seconds, or an HTTP date (from now, 0 when it
// has passed), at most a day. None when the value is neither.
std::optional<int64_t> SegundosRetryAfter(std::string_view valor);

class TTransporteHTTP {
public:
    // How many services a thread keeps connections to; the one unused for longest makes room.
    static constexpr size_t MaximoServicos = 8;

    // The calling thread's transport.
    static TTransporteHTTP& DaLinha();

    // Sends the request and waits for the whole answer. Never raises for a failure of the request: it
    // comes back in Erro (with what had arrived of the answer).
    TResultadoHTTP Enviar(const TPedidoHTTP& pedido);

    ~TTransporteHTTP();
    TTransporteHTTP(const TTransporteHTTP&) = delete;
    TTransporteHTTP& operator=(const TTransporteHTTP&) = delete;

private:
    struct TServico;

    TTransporteHTTP();
    TServico& Servico(const std::string& chave);
    void Executar(const TPedidoHTTP& pedido, TResultadoHTTP& resultado);

    std::vector<std::unique_ptr<TServico>> FServicos;
    uint64_t FUsos = 0;
};

}  // namespace pedivia
