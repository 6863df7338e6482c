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
// whole on the caller's thread; one TAPI serves one caller at a time.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/painel_log.h"

namespace pedivia {

enum class TMethod { POST, GET, PUT };

// The request settings of the next calls; they stay as set between calls, so a caller that shares a
// TAPI between operations sets them each time.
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

// The client behind TAPI, as its callers configure it.
struct TClienteHTTP {
    TRequisicaoHTTP Requisicao;
    // Off: an answer with a status of 400 or more is a failure of the call (logged, empty result,
    // resposeCode −1). On: it is an ordinary answer, handled by its status like any other.
    bool RetornarErrosHTTP = false;
    // The longest wait for the connection to the server to be made; 0 leaves libcurl's own.
    int TempoConexaoMs = 0;
};

// Told how far a download has come: the bytes received and the total the server announced (0 while
// unknown). Answering false cancels the download.
using TProgressoDownload = std::function<bool(int64_t recebidos, int64_t total)>;

// What the server answered to a request sent with TAPI::Postar.
struct TRespostaHTTP {
    int32_t Status = 0;
    std::string LinhaStatus;                   // "HTTP/1.1 401 Unauthorized"
    std::vector<std::string> WWWAuthenticate;  // the lines of that header, in order
    std::string Corpo;                         // as received, accents kept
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
    // answer of 400 or more unless IdHTTP.RetornarErrosHTTP); resposeCode is kept as Consumir keeps it.
    TRespostaHTTP Postar(const std::string& corpo);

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
    // The status line of the last completed Consumir ("HTTP/1.1 202 Accepted"); empty as resposeCode is −1.
    std::string LinhaStatus;
    // The owner's log panel, handed on to whom needs it; TAPI itself shows nothing there.
    IPainelLog* memo = nullptr;
    // The daily log area of every line TAPI writes ("IFOOD\", "SITE\" …); empty for the main log.
    std::string Dir_Log;

private:
    void Log(std::string_view msg) const;

    bool FUsarSSL;
    bool FCredencial = false;
    void* FCurl;  // libcurl's easy handle, kept for the helper's life so connections are reused
};

// The address as it may be logged: the value of every query key "token" written as asterisks.
std::string URLParaLog(std::string_view url);

}  // namespace pedivia
