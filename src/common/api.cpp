#include "common/api.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/configuracao.h"
#include "common/log_diario.h"
#include "common/texto.h"

namespace pedivia {

namespace {

// A failure of one request: network, name resolution, timeout, TLS, an HTTP error status, a file.
class EFalhaHTTP : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the server answered, as far as it got.
struct TResposta {
    long Status = 0;
    std::string LinhaStatus;  // "HTTP/1.1 401 Unauthorized"
    std::string Corpo;
    std::vector<std::string> WWWAuthenticate;
    // A download writes the body into this file instead of Corpo and reports its progress.
    std::FILE* Destino = nullptr;
    const TProgressoDownload* Progresso = nullptr;

    std::string TextoWWWAuthenticate() const {
        std::string texto;
        for (const std::string& linha : WWWAuthenticate) texto += (texto.empty() ? "" : "\r\n") + linha;
        return texto;
    }
};

// The body of a request: text in memory, or an open file streamed from disk.
struct TCorpo {
    const std::string* Texto = nullptr;
    std::FILE* Arquivo = nullptr;
    curl_off_t TamanhoArquivo = 0;
};

// The extra trusted bundle, loaded into each TLS context beside the system roots.
struct TCAExtra {
    std::string Arquivo;
    std::string Erro;
};

std::string_view Aparado(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

size_t ReceberCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
    auto& resposta = *static_cast<TResposta*>(destino);
    // A short write makes libcurl fail the transfer.
    if (resposta.Destino) return std::fwrite(dados, 1, tamanho * n, resposta.Destino);
    resposta.Corpo.append(dados, tamanho * n);
    return tamanho * n;
}

int InformarProgresso(void* destino, curl_off_t total, curl_off_t recebidos, curl_off_t, curl_off_t) {
    const auto& resposta = *static_cast<TResposta*>(destino);
    return (*resposta.Progresso)(recebidos, total) ? 0 : 1;
}

size_t ReceberCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
    auto& resposta = *static_cast<TResposta*>(destino);
    std::string_view linha(dados, tamanho * n);
    if (linha.rfind("HTTP/", 0) == 0) {
        // A new status line starts a new answer (after "100 Continue" and the like).
        resposta.LinhaStatus = std::string(Aparado(linha));
        resposta.WWWAuthenticate.clear();
    } else if (size_t doisPontos = linha.find(':');
               doisPontos != std::string_view::npos &&
               IguaisSemCaixa(linha.substr(0, doisPontos), "WWW-Authenticate")) {
        resposta.WWWAuthenticate.emplace_back(Aparado(linha.substr(doisPontos + 1)));
    }
    return tamanho * n;
}

size_t LerArquivo(char* destino, size_t tamanho, size_t n, void* arquivo) {
    size_t lidos = std::fread(destino, tamanho, n, static_cast<std::FILE*>(arquivo));
    return std::ferror(static_cast<std::FILE*>(arquivo)) ? CURL_READFUNC_ABORT : lidos * tamanho;
}

CURLcode CarregarCAExtra(CURL*, void* contexto, void* dados) {
    auto& ca = *static_cast<TCAExtra*>(dados);
    X509_STORE* raizes = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(contexto));
    if (X509_STORE_load_file(raizes, ca.Arquivo.c_str()) != 1) {
        ca.Erro = "Não foi possível carregar os certificados confiáveis de " + ca.Arquivo;
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

template <typename T>
void Opcao(CURL* curl, CURLoption opcao, T valor) {
    if (CURLcode r = curl_easy_setopt(curl, opcao, valor); r != CURLE_OK)
        throw EFalhaHTTP(curl_easy_strerror(r));
}

struct LiberarLista {
    void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};
using TListaCabecalhos = std::unique_ptr<curl_slist, LiberarLista>;

void Acrescentar(TListaCabecalhos& lista, const std::string& linha) {
    curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
    if (!nova) throw EFalhaHTTP("Sem memória para os cabeçalhos da requisição");
    lista.release();
    lista.reset(nova);
}

void ValidarCabecalho(std::string_view nome, std::string_view valor) {
    if (nome.empty() || nome.find_first_of(":\r\n") != std::string_view::npos ||
        valor.find_first_of("\r\n") != std::string_view::npos)
        throw EFalhaHTTP("Cabeçalho inválido na requisição: " + std::string(nome));
}

TListaCabecalhos MontarCabecalhos(const TRequisicaoHTTP& req) {
    TListaCabecalhos lista;
    ValidarCabecalho("Content-Type", req.ContentType + req.CharSet);
    ValidarCabecalho("Accept", req.Accept);
    // "Content-Type:" alone removes the form type libcurl would send with a body of its own accord.
    // An extra header of the same name takes the place of the setting, so that no header goes twice.
    auto temExtra = [&](std::string_view nome) {
        return std::any_of(req.CabecalhosExtras.begin(), req.CabecalhosExtras.end(),
                           [&](const auto& c) { return IguaisSemCaixa(c.first, nome); });
    };
    std::string tipo = req.ContentType;
    if (!tipo.empty() && !req.CharSet.empty()) tipo += "; charset=" + req.CharSet;
    if (!temExtra("Content-Type")) Acrescentar(lista, tipo.empty() ? "Content-Type:" : "Content-Type: " + tipo);
    if (!req.Accept.empty() && !temExtra("Accept")) Acrescentar(lista, "Accept: " + req.Accept);
    // No "Expect: 100-continue": servers that ignore it would stall each larger body.
    Acrescentar(lista, "Expect:");
    for (const auto& [nome, valor] : req.CabecalhosExtras) {
        ValidarCabecalho(nome, valor);
        // libcurl sends a header with an empty value only when written "Name;".
        Acrescentar(lista, valor.empty() ? nome + ";" : nome + ": " + valor);
    }
    return lista;
}

void IniciarCurl() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl não iniciou");
    });
}

// Performs one request on the handle and fills `resposta`; throws EFalhaHTTP on any failure, and on an
// answer of 400 or more unless the client returns those as answers.
void Executar(CURL* curl, bool usarSSL, const std::string& url, const TClienteHTTP& cliente,
              std::string_view metodo, const TCorpo& corpo, int tempoLeituraMs, TResposta& resposta) {
    // Every option is set afresh for each call; the reset keeps the live connections.
    curl_easy_reset(curl);
    struct Reiniciar {
        CURL* curl;
        ~Reiniciar() { curl_easy_reset(curl); }
    } reiniciarAoSair{curl};

    char erro[CURL_ERROR_SIZE] = "";
    TCAExtra ca{Configuracao("http", "ca_file"), ""};
    TListaCabecalhos cabecalhos = MontarCabecalhos(cliente.Requisicao);

    Opcao(curl, CURLOPT_ERRORBUFFER, erro);
    Opcao(curl, CURLOPT_URL, url.c_str());
    Opcao(curl, CURLOPT_NOSIGNAL, 1L);
    Opcao(curl, CURLOPT_PROTOCOLS_STR, usarSSL ? "http,https" : "http");
    Opcao(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Opcao(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The read timeout: the call fails when no byte moves for that long (a total limit would cut off
    // a slow but steady upload).
    Opcao(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Opcao(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(tempoLeituraMs / 1000));
    if (cliente.TempoConexaoMs > 0)
        Opcao(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(cliente.TempoConexaoMs));
    if (resposta.Progresso) {
        Opcao(curl, CURLOPT_NOPROGRESS, 0L);
        Opcao(curl, CURLOPT_XFERINFOFUNCTION, &InformarProgresso);
        Opcao(curl, CURLOPT_XFERINFODATA, &resposta);
    }
    if (usarSSL) {
        Opcao(curl, CURLOPT_SSLVERSION,
              static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        Opcao(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        Opcao(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.Arquivo.empty()) {
            // A cached store would keep the bundle of an earlier call.
            Opcao(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            Opcao(curl, CURLOPT_SSL_CTX_FUNCTION, &CarregarCAExtra);
            Opcao(curl, CURLOPT_SSL_CTX_DATA, &ca);
        }
    }
    Opcao(curl, CURLOPT_HTTPHEADER, cabecalhos.get());
    Opcao(curl, CURLOPT_WRITEFUNCTION, &ReceberCorpo);
    Opcao(curl, CURLOPT_WRITEDATA, &resposta);
    Opcao(curl, CURLOPT_HEADERFUNCTION, &ReceberCabecalho);
    Opcao(curl, CURLOPT_HEADERDATA, &resposta);

    if (metodo == "GET") {
        Opcao(curl, CURLOPT_HTTPGET, 1L);
    } else {
        Opcao(curl, CURLOPT_POST, 1L);
        if (corpo.Arquivo) {
            Opcao(curl, CURLOPT_READFUNCTION, &LerArquivo);
            Opcao(curl, CURLOPT_READDATA, corpo.Arquivo);
            Opcao(curl, CURLOPT_POSTFIELDSIZE_LARGE, corpo.TamanhoArquivo);
        } else {
            Opcao(curl, CURLOPT_POSTFIELDS, corpo.Texto->data());
            Opcao(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.Texto->size()));
        }
        if (metodo != "POST") Opcao(curl, CURLOPT_CUSTOMREQUEST, std::string(metodo).c_str());
    }

    CURLcode r = curl_easy_perform(curl);
    if (r != CURLE_OK) throw EFalhaHTTP(!ca.Erro.empty() ? ca.Erro : *erro ? erro : curl_easy_strerror(r));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.Status);
    if (resposta.Status >= 400 && !cliente.RetornarErrosHTTP) throw EFalhaHTTP(resposta.LinhaStatus);
}

struct FecharArquivo {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void TRequisicaoHTTP::DefinirCabecalho(std::string_view nome, std::string_view valor) {
    for (auto& [n, v] : CabecalhosExtras)
        if (IguaisSemCaixa(n, nome)) {
            v = valor;
            return;
        }
    CabecalhosExtras.emplace_back(nome, valor);
}

void TRequisicaoHTTP::RemoverCabecalho(std::string_view nome) {
    std::erase_if(CabecalhosExtras, [&](const auto& c) { return IguaisSemCaixa(c.first, nome); });
}

std::string URLParaLog(std::string_view url) {
    size_t inicio = url.find('?');
    if (inicio == std::string_view::npos) return std::string(url);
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

TAPI::TAPI(bool UsarSSL) : FUsarSSL(UsarSSL) {
    IniciarCurl();
    FCurl = curl_easy_init();
    if (!FCurl) throw std::runtime_error("Não foi possível criar o cliente HTTP");
}

TAPI::~TAPI() {
    curl_easy_cleanup(FCurl);
}

void TAPI::Log(std::string_view msg) const {
    GravarLog(msg, Dir_Log);
}

std::string TAPI::Consumir() {
    const bool credencial = std::exchange(FCredencial, false);
    resposeCode = -1;
    LinhaStatus.clear();
    Retorno.str("");
    Retorno.clear();
    std::string resultado;
    TResposta resposta;
    try {
        std::string corpo;
        for (const std::string& linha : Params) corpo += linha + "\r\n";
        switch (Method) {
            case TMethod::POST:
                Executar(FCurl, FUsarSSL, URL, IdHTTP, "POST", {.Texto = &corpo}, TempoLeituraMs, resposta);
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
                Executar(FCurl, FUsarSSL, URL, IdHTTP, "GET", {}, TempoLeituraMs, resposta);
                resultado = resposta.Corpo;
                break;
            case TMethod::PUT:
                Executar(FCurl, FUsarSSL, URL, IdHTTP, "PUT", {.Texto = &corpo}, TempoLeituraMs, resposta);
                resultado = resposta.Corpo;
                break;
        }
        resposeCode = static_cast<int32_t>(resposta.Status);
        LinhaStatus = resposta.LinhaStatus;
        Log("URL: " + URLParaLog(URL) + " - Response Code: " + std::to_string(resposeCode));
        if (!credencial) Log(resposta.Corpo);
        resultado = RemoverAcentos(resultado);
    } catch (const std::exception& e) {
        resultado.clear();
        resposeCode = -1;
        LinhaStatus.clear();
        Log(e.what() + Retorno.str() + " " + resposta.TextoWWWAuthenticate());
    }
    Log("");
    Log("");
    return resultado;
}

TRespostaHTTP TAPI::Postar(const std::string& corpo) {
    FCredencial = false;
    resposeCode = -1;
    TResposta resposta;
    Executar(FCurl, FUsarSSL, URL, IdHTTP, "POST", {.Texto = &corpo}, TempoLeituraMs, resposta);
    resposeCode = static_cast<int32_t>(resposta.Status);
    return {resposeCode, std::move(resposta.LinhaStatus), std::move(resposta.WWWAuthenticate),
            std::move(resposta.Corpo)};
}

bool TAPI::ConsumirDownload(const std::string& pFileName, const TProgressoDownload& progresso) {
    FCredencial = false;
    resposeCode = -1;
    LinhaStatus.clear();
    Retorno.str("");
    Retorno.clear();
    TResposta resposta;
    resposta.Progresso = progresso ? &progresso : nullptr;
    bool completo = false;
    try {
        std::unique_ptr<std::FILE, FecharArquivo> arquivo(std::fopen(pFileName.c_str(), "wb"));
        if (!arquivo)
            throw EFalhaHTTP("Não foi possível criar o arquivo " + pFileName + ": " + std::strerror(errno));
        resposta.Destino = arquivo.get();
        Executar(FCurl, FUsarSSL, URL, IdHTTP, "GET", {}, TempoLeituraMs, resposta);
        if (std::fclose(arquivo.release()) != 0)
            throw EFalhaHTTP("Não foi possível gravar o arquivo " + pFileName);
        resposeCode = static_cast<int32_t>(resposta.Status);
        LinhaStatus = resposta.LinhaStatus;
        Log("URL: " + URLParaLog(URL) + " - Response Code: " + std::to_string(resposeCode));
        completo = resposta.Status == 200;
    } catch (const std::exception& e) {
        resposeCode = -1;
        LinhaStatus.clear();
        Log(e.what() + Retorno.str());
    }
    if (!completo) {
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
    TResposta resposta;
    try {
        std::unique_ptr<std::FILE, FecharArquivo> arquivo(std::fopen(pFileName.c_str(), "rb"));
        if (!arquivo)
            throw EFalhaHTTP("Não foi possível abrir o arquivo " + pFileName + ": " + std::strerror(errno));
        curl_off_t tamanho = std::fseek(arquivo.get(), 0, SEEK_END) == 0 ? ftello(arquivo.get()) : -1;
        if (tamanho < 0) throw EFalhaHTTP("Não foi possível ler o arquivo " + pFileName);
        std::rewind(arquivo.get());
        Executar(FCurl, FUsarSSL, URL, IdHTTP, "POST", {.Arquivo = arquivo.get(), .TamanhoArquivo = tamanho},
                 TempoLeituraUploadMs, resposta);
        if (resposta.Status == 200) resultado = RemoverAcentos(resposta.Corpo);
    } catch (const std::exception& e) {
        resultado.clear();
        Log(e.what() + Retorno.str() + " " + resposta.TextoWWWAuthenticate());
    }
    Log("");
    return resultado;
}

}  // namespace pedivia
