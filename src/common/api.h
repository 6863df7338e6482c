#pragma once
// TAPI: the HTTP request helper behind every HTTPS client of the system (iFood, e-commerce site,
// dashboard, Dropbox). The caller sets the address, method, request headers and body, calls Consumir
// (or ConsumirUpload for a file) and gets the answer's text back, without accents. Every call and its
// answer go to the daily log area Dir_Log. No failure escapes a call: every std::exception raised
// inside (network, name resolution, timeout, TLS, an HTTP error status, a file that cannot be read) is
// logged and the result is empty with resposeCode −1. Only a throw of something that is not a
// std::exception would pass through, and nothing in TAPI throws such a thing.
//
// TLS is 1.2 only; the server certificate and host name are verified against the system's trusted
// roots plus the extra bundle of the setting [http] ca_file. Redirects are not followed. A call runs
// whole on the caller's thread, over that thread's transport (TTransporteHTTP), which keeps the
// connection to each service open for the next call; one TAPI serves one caller at a time.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/painel_log.h"
#include "common/transporte_http.h"

namespace pedivia {

enum class TMethod { POST, GET, PUT };

// The client behind TAPI, as its callers configure it. The request settings stay as set between calls,
// so a caller that shares a TAPI between operations sets them each time.
struct TClienteHTTP {
    TRequisicaoHTTP Requisicao;
    // Off: an answer with a status of 400 or more is a failure of the call (logged, empty result,
    // resposeCode −1). On: it is an ordinary answer, handled by its status like any other.
    bool RetornarErrosHTTP = false;
    // The longest wait for the connection to the server to be made; 0 leaves libcurl's own.
    int TempoConexaoMs = 0;
};

class TAPI {
public:
    // Read timeouts: the longest wait for data from the server.
    static constexpr int TempoLeituraMs = 30000;
    static constexpr int TempoLeituraUploadMs = 90000;

    // UsarSSL false attaches no TLS layer: only http:// addresses are served.
    explicit TAPI(bool UsarSSL = true);
    ~TAPI();
    TAPI(const TAPI&) = delete;
    TAPI& operator=(const TAPI&) = delete;

    // Performs one request to URL by Method. The body is each line of Params followed by "\r\n"
    // (POST and PUT only). POST: the answer's text when the status is 200, else empty (the answer's
    // WWW-Authenticate lines are logged). GET and PUT: the answer's text whatever the status.
    // Logs "URL: <URL> - Response Code: <status>" and then the answer's text (left out for a request
    // marked by MarcarCredencial), or the failure, and then two empty lines.
    std::string Consumir();

    // Posts the bytes of the file to URL with the request settings. The answer's text when the status
    // is 200, else empty. Logs only a failure and one empty line; resposeCode stays −1.
    std::string ConsumirUpload(const std::string& pFileName);

    // Fetches URL by GET into the file, created anew, with the request settings, telling `progresso` (when
    // given) how far it has come. True when the whole answer arrived with the status 200; otherwise the file
    // is removed. Logs "URL: <URL> - Response Code: <status>" or the failure, and one empty line; the
    // bytes received are never logged.
    bool ConsumirDownload(const std::string& pFileName, const TProgressoDownload& progresso = {});

    // Posts `corpo` exactly as given (no line break added: a form body) to URL with the request
    // settings and answers what the server said, for a caller that looks at the status line and headers
    // itself. Unlike Consumir it logs nothing and raises on every failure (network, TLS, timeout, and an
    // answer of 400 or more unless IdHTTP.RetornarErrosHTTP), so the answer's Erro is always empty;
    // resposeCode is kept as Consumir keeps it.
    TResultadoHTTP Postar(const std::string& corpo);
    // The same for any method: `corpo` goes exactly as given with POST and PUT, and GET sends none.
    TResultadoHTTP Requisitar(TMethod metodo, const std::string& corpo = {});

    // Marks the next call as one whose answer carries credentials (tokens, passwords): its answer text
    // is not logged. The mark holds for the next call (Consumir or ConsumirUpload) only, so each such
    // request is marked right before its call.
    void MarcarCredencial() { FCredencial = true; }

    std::string URL;
    TMethod Method = TMethod::POST;
    std::vector<std::string> Params;
    TClienteHTTP IdHTTP;
    // Cleared at the start of each call; nothing fills it.
    std::stringstream Retorno;
    // The status of the last completed Consumir; −1 during a call, after a failed one and before any.
    int32_t resposeCode = -1;
    // Why the last Consumir gave no answer (no connection, time-out, TLS, an error status it was not to
    // return); empty after an answer.
    std::string Falha;
    // The status line of the last completed Consumir ("HTTP/1.1 202 Accepted"); empty as resposeCode is −1.
    std::string LinhaStatus;
    // The rate-limit headers of the last completed Consumir (Retry-After, X-RateLimit-Reset); empty
    // when the answer had none.
    std::string RetryAfter, RateLimitReset;
    // The owner's log panel, handed on to whom needs it; TAPI itself shows nothing there.
    IPainelLog* memo = nullptr;
    // The daily log area of every line TAPI writes ("IFOOD\", "SITE\" …); empty for the main log.
    std::string Dir_Log;
    // A client with TLS sends nothing to a plain-HTTP address off the loopback address, where its token
    // or password would cross the network in clear; one whose requests carry none may (the postal-code
    // lookup).
    bool SemCredenciais = false;

private:
    void Log(std::string_view msg) const;
    // Sends one request with the request settings (`pedido` brings the method, the body and where the
    // answer goes). Raises on a failure and, unless IdHTTP returns them, on an answer of 400 or more,
    // with `resposta` holding what arrived.
    void Enviar(TPedidoHTTP pedido, TResultadoHTTP& resposta) const;

    bool FUsarSSL;
    bool FCredencial = false;
};

// Whether a request carrying a token or a password may go to the address: https, or plain http to the
// loopback address (127.0.0.0/8, [::1], localhost).
bool EnderecoSeguro(std::string_view url);

// The address as it may be logged: the value of every query key "token" written as asterisks.
std::string URLParaLog(std::string_view url);

}  // namespace pedivia
