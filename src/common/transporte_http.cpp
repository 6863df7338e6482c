/*
 * Runs HTTP requests through libcurl handles kept per service and per thread, and turns a
 * request's failure into text. Enviar calls Executar, which picks the service's handle, opens the
 * body files, sets the options and runs the transfer; while it runs, libcurl calls the receive
 * functions, which fill the result piece by piece. Steps that fail throw, and Enviar catches, so
 * whatever arrived before the failure stays in the result. FServicos and FUsos belong to one
 * thread's transport and are used without a lock.
 */
#include "common/transporte_http.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "common/raizes_confiaveis.h"
#include "common/texto.h"

namespace pedivia {

namespace {

// A failure of one request, before or while it is sent.
class EFalhaEnvio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns a view into the same bytes, valid only while the source text lives. Line breaks are cut
// only at the end, where header lines carry them: " 30\r\n" gives "30".
std::string_view Aparado(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Where an answer goes while it arrives.
struct TRecepcao {
    // Written during the transfer, so the result must outlive it, as must Progresso below.
    TResultadoHTTP& Resultado;
    std::FILE* Arquivo;  // the body goes here instead of Resultado.Corpo, when set
    const TProgressoDownload& Progresso;
};

size_t ReceberCorpo(char* dados, size_t tamanho, size_t n, void* destino) {
    auto& recepcao = *static_cast<TRecepcao*>(destino);
    // A short write makes libcurl fail the transfer.
    if (recepcao.Arquivo) return std::fwrite(dados, 1, tamanho * n, recepcao.Arquivo);
    // The body arrives in pieces of any size, so each one is appended.
    recepcao.Resultado.Corpo.append(dados, tamanho * n);
    return tamanho * n;
}

// A result other than 0 makes libcurl abort the transfer, so a false from Progresso ends as a
// failed request. Executar registers this only when Progresso is set, since calling an empty
// std::function would throw.
int InformarProgresso(void* destino, curl_off_t total, curl_off_t recebidos, curl_off_t, curl_off_t) {
    return static_cast<TRecepcao*>(destino)->Progresso(recebidos, total) ? 0 : 1;
}

size_t ReceberCabecalho(char* dados, size_t tamanho, size_t n, void* destino) {
    auto& resultado = static_cast<TRecepcao*>(destino)->Resultado;
    // libcurl hands over one whole header line per call, without a closing zero, so the length
    // comes from the arguments.
    std::string_view linha(dados, tamanho * n);
    if (linha.rfind("HTTP/", 0) == 0) {
        // A new status line starts a new answer (after "100 Continue" and the like).
        resultado.LinhaStatus = std::string(Aparado(linha));
        // Headers of an interim answer must not be mixed with those of the final one.
        resultado.WWWAuthenticate.clear();
        resultado.RetryAfter.clear();
        resultado.RateLimitReset.clear();
    } else if (size_t doisPontos = linha.find(':'); doisPontos != std::string_view::npos) {
        // "Retry-After: 120\r\n" gives the name "Retry-After" and, once trimmed, the value "120".
        // WWW-Authenticate may come several times and each line is kept; of the other two the last
        // one wins.
        const std::string_view nome = linha.substr(0, doisPontos);
        if (IguaisSemCaixa(nome, "WWW-Authenticate"))
            resultado.WWWAuthenticate.emplace_back(Aparado(linha.substr(doisPontos + 1)));
        else if (IguaisSemCaixa(nome, "Retry-After"))
            resultado.RetryAfter = std::string(Aparado(linha.substr(doisPontos + 1)));
        else if (IguaisSemCaixa(nome, "X-RateLimit-Reset"))
            resultado.RateLimitReset = std::string(Aparado(linha.substr(doisPontos + 1)));
    }
    // The full size goes back for ignored lines too; any other count would make libcurl fail the
    // transfer.
    return tamanho * n;
}

size_t LerArquivo(char* destino, size_t tamanho, size_t n, void* arquivo) {
    // A count of 0 tells libcurl that the body has ended, so a read error is told apart by ferror
    // and aborts the transfer instead of passing for the end of the file.
    size_t lidos = std::fread(destino, tamanho, n, static_cast<std::FILE*>(arquivo));
    return std::ferror(static_cast<std::FILE*>(arquivo)) ? CURL_READFUNC_ABORT : lidos * tamanho;
}

// A request sent again over a new connection (the kept one was dropped) reads its file from the start.
int VoltarArquivo(void* arquivo, curl_off_t posicao, int origem) {
    return fseeko(static_cast<std::FILE*>(arquivo), posicao, origem) == 0 ? CURL_SEEKFUNC_OK
                                                                          : CURL_SEEKFUNC_FAIL;
}

// A failed transfer told in the restaurant's words, libcurl's own text after it in parentheses.
std::string MotivoFalha(CURLcode codigo, const char* detalhe) {
    // The buffer stays empty when libcurl has nothing specific to say; the general text of the
    // code then takes its place.
    const std::string tecnico = *detalhe ? detalhe : curl_easy_strerror(codigo);
    const char* causa;
    switch (codigo) {
        case CURLE_OPERATION_TIMEDOUT:
            causa = "tempo esgotado";
            break;
        case CURLE_COULDNT_CONNECT:
            causa = "conexão recusada ou sem rota até o serviço";
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            causa = "endereço do serviço não encontrado";
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
            causa = "falha na conexão segura (certificado ou TLS)";
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            causa = "a conexão caiu antes da resposta";
            break;
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            causa = "endereço do serviço inválido";
            break;
        // Also reached when Progresso cancels the download or the answer's file takes fewer bytes
        // than were given.
        default:
            causa = "falha na comunicação";
    }
    return std::string(causa) + " (" + tecnico + ")";
}

// libcurl calls this with each new TLS context before the handshake. The roots come as a bare
// pointer; Executar's shared_ptr keeps them alive during the transfer.
CURLcode InstalarRaizes(CURL*, void* contexto, void* raizes) {
    static_cast<const TRaizesConfiaveis*>(raizes)->Instalar(static_cast<SSL_CTX*>(contexto));
    return CURLE_OK;
}

// curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
// expects: long for numbers and switches (hence 1L and the casts), curl_off_t for the LARGE
// options. A plain int could be misread.
template <typename T>
void Opcao(CURL* curl, CURLoption opcao, T valor) {
    if (CURLcode r = curl_easy_setopt(curl, opcao, valor); r != CURLE_OK)
        throw EFalhaEnvio(curl_easy_strerror(r));
}

struct LiberarLista {
    void operator()(curl_slist* lista) const { curl_slist_free_all(lista); }
};
using TListaCabecalhos = std::unique_ptr<curl_slist, LiberarLista>;

void Acrescentar(TListaCabecalhos& lista, const std::string& linha) {
    // Returns the head of the list: a new one for an empty list, the same one otherwise. On
    // failure it is null and the old list is still owned by lista.
    curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
    if (!nova) throw EFalhaEnvio("Sem memória para os cabeçalhos da requisição");
    // Let go first: resetting to the same head while still owning it would free the list just
    // extended.
    lista.release();
    lista.reset(nova);
}

// A line break in a name or value would end the header and begin another, so "x\r\nA: b" is
// refused as a value. The error names the header but leaves out its value, which may be a
// credential.
void ValidarCabecalho(std::string_view nome, std::string_view valor) {
    if (nome.empty() || nome.find_first_of(":\r\n") != std::string_view::npos ||
        valor.find_first_of("\r\n") != std::string_view::npos)
        throw EFalhaEnvio("Cabeçalho inválido na requisição: " + std::string(nome));
}

TListaCabecalhos MontarCabecalhos(const TRequisicaoHTTP& req) {
    TListaCabecalhos lista;
    // Both parts end up on one line, so they are checked as one value.
    ValidarCabecalho("Content-Type", req.ContentType + req.CharSet);
    ValidarCabecalho("Accept", req.Accept);
    // "Content-Type:" alone removes the form type libcurl would send with a body of its own accord.
    // An extra header of the same name takes the place of the setting, so that no header goes twice.
    auto temExtra = [&](std::string_view nome) {
        return std::any_of(req.CabecalhosExtras.begin(), req.CabecalhosExtras.end(),
                           [&](const auto& c) { return IguaisSemCaixa(c.first, nome); });
    };
    // "application/json" with "utf-8" becomes "application/json; charset=utf-8"; a CharSet without
    // a ContentType is dropped.
    std::string tipo = req.ContentType;
    if (!tipo.empty() && !req.CharSet.empty()) tipo += "; charset=" + req.CharSet;
    if (!temExtra("Content-Type"))
        Acrescentar(lista, tipo.empty() ? "Content-Type:" : "Content-Type: " + tipo);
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
    // Must run before the first handle is made, and once for all threads. If it throws, the flag
    // stays unset and the next transport tries again.
    std::call_once(uma, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl não iniciou");
    });
}

// The service of an address: scheme, host and port (the default one when the address has none), letter
// case aside. An address libcurl cannot
// read has none; libcurl then reports what is wrong with it.
struct TEnderecoServico {
    // Empty when the address could not be read; such addresses share one service.
    std::string Chave;
    bool TLS = false;
};

TEnderecoServico EnderecoServico(const std::string& url) {
    CURLU* partes = curl_url();
    if (!partes) throw EFalhaEnvio("Sem memória para o endereço da requisição");
    struct Liberar {
        CURLU* partes;
        ~Liberar() { curl_url_cleanup(partes); }
    } liberar{partes};
    TEnderecoServico endereco;
    char *esquema = nullptr, *host = nullptr, *porta = nullptr;
    if (curl_url_set(partes, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) ==
            CURLUE_OK &&
        curl_url_get(partes, CURLUPART_SCHEME, &esquema, 0) == CURLUE_OK &&
        curl_url_get(partes, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(partes, CURLUPART_PORT, &porta, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        endereco.Chave = MaiusculasAscii(esquema) + "://" + MaiusculasAscii(host) + ":" + porta;
        endereco.TLS = IguaisSemCaixa(esquema, "https");
    }
    // Pieces that were not reached are still null, which curl_free accepts.
    curl_free(esquema);
    curl_free(host);
    curl_free(porta);
    return endereco;
}

// The result of fclose is lost here, which is why Executar closes a finished answer file itself.
struct FecharArquivo {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void TRequisicaoHTTP::DefinirCabecalho(std::string_view nome, std::string_view valor) {
    // A replaced header keeps its place in the order and the spelling of its name.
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

// One service's libcurl handle: its cache of open connections and of TLS sessions.
struct TTransporteHTTP::TServico {
    std::string Chave;
    CURL* Curl = nullptr;
    // The roots its connections were verified against: kept connections serve only requests that
    // trust the same.
    std::shared_ptr<const TRaizesConfiaveis> Raizes;
    // The value of FUsos at the last use; the service with the smallest is the first to go.
    uint64_t UltimoUso = 0;

    explicit TServico(std::string chave) : Chave(std::move(chave)) { Renovar(); }
    ~TServico() { curl_easy_cleanup(Curl); }
    // A copy would clean up the same handle twice.
    TServico(const TServico&) = delete;
    TServico& operator=(const TServico&) = delete;

    // Closes its connections and forgets its TLS sessions.
    void Renovar() {
        // The new handle is made before the old one goes, so a failure here leaves the service as
        // it was. Pointers to the old handle are dead afterwards.
        CURL* novo = curl_easy_init();
        if (!novo) throw EFalhaEnvio("Não foi possível criar o cliente HTTP");
        curl_easy_cleanup(Curl);
        Curl = novo;
        Raizes.reset();
    }
};

TTransporteHTTP::TTransporteHTTP() {
    IniciarCurl();
}

// Defined here because destroying FServicos needs the whole of TServico, which the header only
// declares.
TTransporteHTTP::~TTransporteHTTP() = default;

TTransporteHTTP& TTransporteHTTP::DaLinha() {
    // Built at the thread's first call and destroyed when the thread ends, which closes its
    // connections. The reference must not be handed to another thread.
    thread_local TTransporteHTTP transporte;
    return transporte;
}

// Finds the service or creates it, first dropping the one least recently used when the list is
// full: of eight with last uses 3 to 10, the one with 3 goes. The reference points to an object on
// the heap, so it survives growth of the vector, but not its own removal by a later call.
TTransporteHTTP::TServico& TTransporteHTTP::Servico(const std::string& chave) {
    auto encontrado =
        std::find_if(FServicos.begin(), FServicos.end(), [&](const auto& s) { return s->Chave == chave; });
    if (encontrado == FServicos.end()) {
        if (FServicos.size() >= MaximoServicos)
            FServicos.erase(
                std::min_element(FServicos.begin(), FServicos.end(),
                                 [](const auto& a, const auto& b) { return a->UltimoUso < b->UltimoUso; }));
        FServicos.push_back(std::make_unique<TServico>(chave));
        encontrado = std::prev(FServicos.end());
    }
    (*encontrado)->UltimoUso = ++FUsos;
    return **encontrado;
}

TResultadoHTTP TTransporteHTTP::Enviar(const TPedidoHTTP& pedido) {
    TResultadoHTTP resultado;
    try {
        Executar(pedido, resultado);
    } catch (const std::exception& e) {
        resultado.Erro = e.what();
        // An empty Erro means that an answer came, so a failure must not leave it empty.
        if (resultado.Erro.empty()) resultado.Erro = "Falha na requisição";
    }
    return resultado;
}

void TTransporteHTTP::Executar(const TPedidoHTTP& pedido, TResultadoHTTP& resultado) {
    const TEnderecoServico endereco = EnderecoServico(pedido.URL);
    std::shared_ptr<const TRaizesConfiaveis> raizes;
    // Stays null for plain http; the root options below are then skipped.
    if (endereco.TLS && pedido.PermitirTLS) raizes = TRaizesConfiaveis::Atuais();
    TServico& servico = Servico(endereco.Chave);
    // Open connections were verified against the old roots, so they are closed when the current
    // ones differ.
    if (raizes && servico.Raizes && servico.Raizes != raizes) servico.Renovar();
    if (raizes) servico.Raizes = raizes;
    // Read only now, as Renovar puts another handle in its place.
    CURL* curl = servico.Curl;

    std::unique_ptr<std::FILE, FecharArquivo> arquivo;
    curl_off_t tamanhoArquivo = 0;
    if (pedido.ArquivoCorpo) {
        const std::string nome = pedido.ArquivoCorpo->string();
        arquivo.reset(std::fopen(nome.c_str(), "rb"));
        if (!arquivo)
            throw EFalhaEnvio("Não foi possível abrir o arquivo " + nome + ": " + std::strerror(errno));
        // The size is needed in advance for POSTFIELDSIZE_LARGE; it is found by seeking to the
        // end, with -1 standing for failure.
        tamanhoArquivo = std::fseek(arquivo.get(), 0, SEEK_END) == 0 ? ftello(arquivo.get()) : -1;
        if (tamanhoArquivo < 0) throw EFalhaEnvio("Não foi possível ler o arquivo " + nome);
        std::rewind(arquivo.get());
    }

    std::unique_ptr<std::FILE, FecharArquivo> arquivoResposta;
    if (pedido.ArquivoResposta) {
        const std::string nome = pedido.ArquivoResposta->string();
        // "wb" empties the file before anything is sent, so a failed transfer leaves it empty or
        // partly written.
        arquivoResposta.reset(std::fopen(nome.c_str(), "wb"));
        if (!arquivoResposta)
            throw EFalhaEnvio("Não foi possível criar o arquivo " + nome + ": " + std::strerror(errno));
    }
    TRecepcao recepcao{resultado, arquivoResposta.get(), pedido.Progresso};

    char erro[CURL_ERROR_SIZE] = "";
    TListaCabecalhos cabecalhos = MontarCabecalhos(pedido.Cabecalhos);
    // Every option is set afresh for each request; the reset keeps the open connections and the TLS
    // sessions. The reset on the way out drops the pointers into this call before they go.
    curl_easy_reset(curl);
    // Declared after the files, the error buffer and the header list, so it is destroyed first,
    // while they still exist.
    struct Reiniciar {
        CURL* curl;
        ~Reiniciar() { curl_easy_reset(curl); }
    } reiniciarAoSair{curl};

    Opcao(curl, CURLOPT_ERRORBUFFER, erro);
    Opcao(curl, CURLOPT_URL, pedido.URL.c_str());
    // Keeps libcurl from using signals for its timeouts, which would not do in a program with
    // several threads.
    Opcao(curl, CURLOPT_NOSIGNAL, 1L);
    // With TLS not allowed, an https address fails as an unsupported protocol, which MotivoFalha
    // tells as an invalid address.
    Opcao(curl, CURLOPT_PROTOCOLS_STR, pedido.PermitirTLS ? "http,https" : "http");
    Opcao(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Opcao(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The read timeout: the request fails when no byte moves for that long (a total limit would cut
    // off a slow but steady upload).
    Opcao(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // libcurl counts whole seconds here: 30000 becomes 30.
    Opcao(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(pedido.TempoLeituraMs / 1000));
    if (pedido.TempoConexaoMs > 0)
        Opcao(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(pedido.TempoConexaoMs));
    if (pedido.Progresso) {
        // The progress callback is off by default and would not be called without this.
        Opcao(curl, CURLOPT_NOPROGRESS, 0L);
        Opcao(curl, CURLOPT_XFERINFOFUNCTION, &InformarProgresso);
        Opcao(curl, CURLOPT_XFERINFODATA, &recepcao);
    }
    if (pedido.PermitirTLS) {
        Opcao(curl, CURLOPT_SSLVERSION,
              static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
        Opcao(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 asks for the certificate to match the host name.
        Opcao(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (raizes) {
            // The shared store stands in for libcurl's own loading of the system's roots.
            Opcao(curl, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
            Opcao(curl, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
            Opcao(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            Opcao(curl, CURLOPT_SSL_CTX_FUNCTION, &InstalarRaizes);
            Opcao(curl, CURLOPT_SSL_CTX_DATA, raizes.get());
        }
    }
    Opcao(curl, CURLOPT_HTTPHEADER, cabecalhos.get());
    Opcao(curl, CURLOPT_WRITEFUNCTION, &ReceberCorpo);
    Opcao(curl, CURLOPT_WRITEDATA, &recepcao);
    Opcao(curl, CURLOPT_HEADERFUNCTION, &ReceberCabecalho);
    Opcao(curl, CURLOPT_HEADERDATA, &recepcao);

    if (pedido.Metodo == "GET") {
        Opcao(curl, CURLOPT_HTTPGET, 1L);
    } else {
        Opcao(curl, CURLOPT_POST, 1L);
        if (arquivo) {
            // Without POSTFIELDS, libcurl takes the body from the read function.
            Opcao(curl, CURLOPT_READFUNCTION, &LerArquivo);
            Opcao(curl, CURLOPT_READDATA, arquivo.get());
            Opcao(curl, CURLOPT_SEEKFUNCTION, &VoltarArquivo);
            Opcao(curl, CURLOPT_SEEKDATA, arquivo.get());
            Opcao(curl, CURLOPT_POSTFIELDSIZE_LARGE, tamanhoArquivo);
        } else {
            // libcurl does not copy this body, so pedido must stay unchanged until the transfer
            // ends. The explicit size lets a body hold zero bytes.
            Opcao(curl, CURLOPT_POSTFIELDS, pedido.Corpo.data());
            Opcao(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(pedido.Corpo.size()));
        }
        // Changes only the method's word: a "PUT" is sent like a POST, body included.
        if (pedido.Metodo != "POST") Opcao(curl, CURLOPT_CUSTOMREQUEST, pedido.Metodo.c_str());
    }

    CURLcode r = curl_easy_perform(curl);
    // An error status such as 404 is still CURLE_OK here; only a transfer that broke throws.
    if (r != CURLE_OK) throw EFalhaEnvio(MotivoFalha(r, erro));
    // Closing writes out what is still buffered, so a full disk may show only here. The release
    // keeps the destructor from closing the file again.
    if (arquivoResposta && std::fclose(arquivoResposta.release()) != 0)
        throw EFalhaEnvio("Não foi possível gravar o arquivo " + pedido.ArquivoResposta->string());
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Set last, so Status stays 0 whenever Executar throws, even if a status line had arrived.
    resultado.Status = static_cast<int32_t>(status);
}

std::optional<int64_t> SegundosRetryAfter(std::string_view valor) {
    const std::string texto(Aparado(valor));
    if (texto.empty()) return std::nullopt;
    // A wait beyond a day means nothing sensible; it is held to that.
    constexpr int64_t dia = 86400;
    if (std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isdigit(c); }))
        return texto.size() > 6 ? dia : std::min<int64_t>(std::stoll(texto), dia);
    const time_t data = curl_getdate(texto.c_str(), nullptr);
    if (data == -1) return std::nullopt;
    // A date 90 seconds ahead gives 90, one already past gives 0.
    return std::clamp<int64_t>(static_cast<int64_t>(data - std::time(nullptr)), 0, dia);
}

}  // namespace pedivia
