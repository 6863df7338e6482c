/*
 * Sends HTTP requests through the calling thread's transport and turns the outcome into text,
 * status fields and log lines. The calls all go through Enviar, which checks the address, adds the
 * TAPI's settings and raises on failure. Consumir, ConsumirUpload and ConsumirDownload catch that
 * and log it, while Requisitar, and Postar through it, let it reach the caller. Each call uses up
 * the credential mark and resets resposeCode before sending, so neither carries over from one call
 * to the next.
 */
#include "common/api.h"

#include <arpa/inet.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "common/log_diario.h"
#include "common/texto.h"

namespace pedivia {

namespace {

// A failure of one request: network, name resolution, timeout, TLS, an HTTP error status, a file.
class EFalhaHTTP : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string TextoWWWAuthenticate(const TResultadoHTTP& resposta) {
    std::string texto;
    for (const std::string& linha : resposta.WWWAuthenticate) texto += (texto.empty() ? "" : "\r\n") + linha;
    return texto;
}

// A request of `metodo` with the body `corpo`; the rest comes from the TAPI that sends it.
TPedidoHTTP Pedido(std::string metodo, std::string corpo = "", int tempoLeituraMs = TAPI::TempoLeituraMs) {
    TPedidoHTTP pedido;
    pedido.Metodo = std::move(metodo);
    pedido.Corpo = std::move(corpo);
    pedido.TempoLeituraMs = tempoLeituraMs;
    return pedido;
}

}  // namespace

std::string URLParaLog(std::string_view url) {
    size_t inicio = url.find('?');
    if (inicio == std::string_view::npos) return std::string(url);
    // Without a fragment find gives npos, which min turns into the end of the text; the final
    // substr then adds nothing.
    size_t fim = std::min(url.find('#', inicio), url.size());
    std::string resultado(url.substr(0, inicio + 1));
    std::string_view consulta = url.substr(inicio + 1, fim - inicio - 1);
    while (true) {
        size_t e = consulta.find('&');
        std::string_view par = consulta.substr(0, e);
        size_t igual = par.find('=');
        if (igual != std::string_view::npos && igual + 1 < par.size() &&
            IguaisSemCaixa(par.substr(0, igual), "token"))
            resultado += std::string(par.substr(0, igual + 1)) + "********";
        else
            resultado += par;
        if (e == std::string_view::npos) break;
        resultado += '&';
        consulta.remove_prefix(e + 1);
    }
    return resultado + std::string(url.substr(fim));
}

bool EnderecoSeguro(std::string_view url) {
    constexpr std::string_view Http = "http://";
    if (url.size() >= 8 && IguaisSemCaixa(url.substr(0, 8), "https://")) return true;
    if (url.size() < Http.size() || !IguaisSemCaixa(url.substr(0, Http.size()), Http)) return false;
    std::string_view autoridade = url.substr(Http.size());
    autoridade = autoridade.substr(0, autoridade.find_first_of("/?#"));
    if (const size_t arroba = autoridade.rfind('@'); arroba != std::string_view::npos)
        autoridade.remove_prefix(arroba + 1);
    std::string_view host = autoridade;
    if (host.starts_with('[')) {
        // An IPv6 host holds colons, so it is cut at its bracket and not at the port. When "]" is
        // missing, npos + 1 is 0 and the empty host matches nothing below.
        host = host.substr(0, host.find(']') + 1);
    } else if (const size_t porta = host.find(':'); porta != std::string_view::npos) {
        host = host.substr(0, porta);
    }
    if (host == "[::1]" || IguaisSemCaixa(host, "localhost")) return true;
    // A dotted IPv4 address of 127.0.0.0/8.
    in_addr endereco{};
    const std::string texto(host);
    return ::inet_pton(AF_INET, texto.c_str(), &endereco) == 1 && (ntohl(endereco.s_addr) >> 24) == 127;
}

TAPI::TAPI(bool UsarSSL) : FUsarSSL(UsarSSL) {}

TAPI::~TAPI() = default;

void TAPI::Log(std::string_view msg) const {
    GravarLog(msg, Dir_Log);
}

void TAPI::Enviar(TPedidoHTTP pedido, TResultadoHTTP& resposta) const {
    // Checked before the transport is touched, so a refused address receives no byte. The message
    // goes through URLParaLog because callers log it.
    if (FUsarSSL && !SemCredenciais && !EnderecoSeguro(URL))
        throw EFalhaHTTP("endereço sem https recusado: " + URLParaLog(URL));
    pedido.URL = URL;
    pedido.Cabecalhos = IdHTTP.Requisicao;
    pedido.TempoConexaoMs = IdHTTP.TempoConexaoMs;
    pedido.PermitirTLS = FUsarSSL;
    // Assigned before either throw, so that a caller's catch can still log the WWW-Authenticate
    // lines of an error answer.
    resposta = TTransporteHTTP::DaLinha().Enviar(pedido);
    if (!resposta.Erro.empty()) throw EFalhaHTTP(resposta.Erro);
    if (resposta.Status >= 400 && !IdHTTP.RetornarErrosHTTP) throw EFalhaHTTP(resposta.LinhaStatus);
}

std::string TAPI::Consumir() {
    // Taken and cleared in one step, so the mark is spent even when the call fails and cannot
    // silence a later answer.
    const bool credencial = std::exchange(FCredencial, false);
    resposeCode = -1;
    LinhaStatus.clear();
    RetryAfter.clear();
    RateLimitReset.clear();
    Falha.clear();
    Retorno.str("");
    Retorno.clear();
    std::string resultado;
    TResultadoHTTP resposta;
    try {
        std::string corpo;
        // Every line gets its break, the last included: "a" and "b" give "a\r\nb\r\n". GET builds
        // this too but does not send it.
        for (const std::string& linha : Params) corpo += linha + "\r\n";
        switch (Method) {
            case TMethod::POST:
                Enviar(Pedido("POST", std::move(corpo)), resposta);
                // A 201 or 204 therefore returns empty text with resposeCode set to that status,
                // while a failed call leaves −1; callers tell the two apart by resposeCode.
                if (resposta.Status == 200) {
                    resultado = resposta.Corpo;
                } else if (resposta.WWWAuthenticate.empty()) {
                    Log("");
                } else {
                    // One log line each: a log line holds one line.
                    for (const std::string& linha : resposta.WWWAuthenticate) Log(linha);
                }
                break;
            case TMethod::GET:
                Enviar(Pedido("GET"), resposta);
                resultado = resposta.Corpo;
                break;
            case TMethod::PUT:
                Enviar(Pedido("PUT", std::move(corpo)), resposta);
                resultado = resposta.Corpo;
                break;
        }
        resposeCode = resposta.Status;
        LinhaStatus = resposta.LinhaStatus;
        RetryAfter = resposta.RetryAfter;
        RateLimitReset = resposta.RateLimitReset;
        Log("URL: " + URLParaLog(URL) + " - Response Code: " + std::to_string(resposeCode));
        if (!credencial) Log(resposta.Corpo);
        // Done after logging, so the log keeps the accents and only the caller's text loses them.
        resultado = RemoverAcentos(resultado);
    } catch (const std::exception& e) {
        // An exception may come after the fields were filled, so they are reset here to keep a
        // failure from looking like an answer.
        resultado.clear();
        resposeCode = -1;
        LinhaStatus.clear();
        Falha = e.what();
        Log(e.what() + Retorno.str() + " " + TextoWWWAuthenticate(resposta));
    }
    Log("");
    Log("");
    return resultado;
}

TResultadoHTTP TAPI::Postar(const std::string& corpo) {
    return Requisitar(TMethod::POST, corpo);
}

TResultadoHTTP TAPI::Requisitar(TMethod metodo, const std::string& corpo) {
    // Nothing is logged here, so the mark has no use; left set, it would hide the answer of a
    // later Consumir.
    FCredencial = false;
    resposeCode = -1;
    const char* nome = metodo == TMethod::GET ? "GET" : metodo == TMethod::PUT ? "PUT" : "POST";
    TResultadoHTTP resposta;
    Enviar(Pedido(nome, corpo), resposta);
    // Reached only when Enviar did not raise; after a failure resposeCode stays −1.
    resposeCode = resposta.Status;
    return resposta;
}

bool TAPI::ConsumirDownload(const std::string& pFileName, const TProgressoDownload& progresso) {
    FCredencial = false;
    resposeCode = -1;
    LinhaStatus.clear();
    Retorno.str("");
    Retorno.clear();
    TResultadoHTTP resposta;
    bool completo = false;
    try {
        TPedidoHTTP pedido = Pedido("GET");
        // The transport gets the path and the body goes to that file, which is why resposta.Corpo
        // is not used here.
        pedido.ArquivoResposta = pFileName;
        pedido.Progresso = progresso;
        Enviar(std::move(pedido), resposta);
        resposeCode = resposta.Status;
        LinhaStatus = resposta.LinhaStatus;
        RetryAfter = resposta.RetryAfter;
        RateLimitReset = resposta.RateLimitReset;
        Log("URL: " + URLParaLog(URL) + " - Response Code: " + std::to_string(resposeCode));
        // Any other status, even a 204 or 206, counts as incomplete and the file is removed below.
        completo = resposta.Status == 200;
    } catch (const std::exception& e) {
        resposeCode = -1;
        LinhaStatus.clear();
        Log(e.what() + Retorno.str());
    }
    if (!completo) {
        // The error code form does not throw, so a file that was never created does no harm.
        std::error_code ec;
        std::filesystem::remove(pFileName, ec);
    }
    Log("");
    return completo;
}

std::string TAPI::ConsumirUpload(const std::string& pFileName) {
    FCredencial = false;
    resposeCode = -1;
    Retorno.str("");
    Retorno.clear();
    std::string resultado;
    TResultadoHTTP resposta;
    try {
        // The file is given by path, and the read timeout is 90 s in place of the usual 30 s.
        TPedidoHTTP pedido = Pedido("POST", "", TempoLeituraUploadMs);
        pedido.ArquivoCorpo = pFileName;
        Enviar(std::move(pedido), resposta);
        if (resposta.Status == 200) resultado = RemoverAcentos(resposta.Corpo);
    } catch (const std::exception& e) {
        resultado.clear();
        Log(e.what() + Retorno.str() + " " + TextoWWWAuthenticate(resposta));
    }
    Log("");
    return resultado;
}

}  // namespace pedivia
