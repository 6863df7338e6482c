#include "servidor_sandbox.h"

#include <fmt/format.h>
#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "certificados_sandbox.h"
#include "common/data_hora.h"
#include "segredos.h"

namespace pedivia::sandbox {

namespace {

// Bytes of a request body kept for the record; the handler still receives the whole body.
constexpr size_t kCorpoMaximo = 64 * 1024;
constexpr std::string_view kPrefixoControle = "/_sandbox";

// What the route handler tells the logger about the request it handled; one per worker thread,
// cleared before every request.
struct TNotaRequisicao {
    bool controle = false;
    // Set when the request was already printed and recorded, so that the logger's later call does
    // nothing.
    bool concluida = false;
    std::string nota;
    // Name of the simulated failure applied to the request; empty for an ordinary answer.
    std::string falha;
};
thread_local TNotaRequisicao tNota;

// Keeps lines from different threads whole on std::cout.
std::mutex gTravaSaida;

bool CaminhoDeControle(std::string_view caminho) {
    return caminho.substr(0, kPrefixoControle.size()) == kPrefixoControle;
}

// Drops the connection under the request without an answer: the client sees the peer go away. Over
// plain HTTP the socket is out of reach; the status line and headers go out and the body never comes.
void FecharConexao(const httplib::Request& req, httplib::Response& res) {
    if (req.ssl) {
        const int fd = SSL_get_fd(req.ssl);
        // Shut down, not closed: the descriptor still belongs to httplib, which closes it later.
        // Closing it here could let its number go to another connection in between.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        return;
    }
    res.status = 200;
    res.set_content_provider(1, "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Sends the answer's headers as they are (the whole length announced) but only the first `bytes` bytes
// of its body, then drops the connection: a download cut short.
void CortarResposta(httplib::Response& res, size_t bytes) {
    // Shared because the provider is copied and runs after this function has returned. The body
    // must be left empty, since httplib sends a non-empty body in preference to a provider.
    auto corpo = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string tipo = res.get_header_value("Content-Type");
    // Setting the provider adds a Content-Type of its own; the old one would stay beside it as a
    // second header.
    res.headers.erase("Content-Type");
    const size_t enviados = std::min(bytes, corpo->size());
    res.set_content_provider(corpo->size(), tipo.empty() ? "application/octet-stream" : tipo,
                             [corpo, enviados](size_t inicio, size_t tamanho, httplib::DataSink& saida) {
                                 // With a body of 1000 bytes and a limit of 300, the first call
                                 // writes 300 and the next, at offset 300, returns false, which
                                 // ends the transfer 700 bytes short of the announced length. A
                                 // limit at or above the body's size cuts nothing.
                                 if (inicio >= enviados) return false;
                                 saida.write(corpo->data() + inicio, std::min(tamanho, enviados - inicio));
                                 return true;
                             });
}

// Works on the raw target, so percent-encoding is kept; empty when there is no '?'.
std::string Consulta(const httplib::Request& req) {
    const auto interrogacao = req.target.find('?');
    return interrogacao == std::string::npos ? std::string() : req.target.substr(interrogacao + 1);
}

}  // namespace

void ResponderJson(httplib::Response& res, int status, const Json& corpo) {
    res.status = status;
    res.set_content(corpo.dump(), "application/json");
}

void ResponderErro(httplib::Response& res, int status, std::string_view codigo, std::string_view mensagem) {
    ResponderJson(res, status, Json{{"code", codigo}, {"message", mensagem}});
}

std::string MomentoAgora() {
    return EscreverISO8601(TDateTime::AgoraUTC());
}

// An empty body counts as an empty object. Parsing runs without exceptions and yields a discarded
// value for bad text, which becomes the ERequisicaoInvalida that Registrar answers with 400.
Json CorpoJson(const httplib::Request& req) {
    if (req.body.empty()) return Json::object();
    Json corpo = Json::parse(req.body, nullptr, false);
    if (corpo.is_discarded()) throw ERequisicaoInvalida("o corpo não é JSON válido");
    return corpo;
}

TServidorSandbox::TServidorSandbox(const TCertificadosSandbox& certificados, std::chrono::milliseconds atraso)
    : FHttp(std::make_unique<httplib::SSLServer>([this, &certificados](SSL_CTX& ctx) {
          // This runs while FHttp is still being constructed, so FConexoes must be declared before
          // FHttp in the class. A false result from Configurar leaves the server invalid, which
          // the check below turns into an exception.
          FConexoes.Acompanhar(ctx);
          return certificados.Configurar(ctx);
      })),
      FTLS(true),
      FAtraso(atraso) {
    if (!FHttp->is_valid()) throw std::runtime_error("não foi possível preparar o TLS do servidor");
    Preparar();
}

TServidorSandbox::TServidorSandbox(std::chrono::milliseconds atraso)
    : FHttp(std::make_unique<httplib::Server>()), FTLS(false), FAtraso(atraso) {
    Preparar();
}

void TServidorSandbox::Preparar() {
    // Simulated time-outs and idle kept connections hold a worker each; keep enough free for the others.
    FHttp->new_task_queue = [] { return new httplib::ThreadPool(64); };
    FHttp->set_tcp_nodelay(true);
    FHttp->set_keep_alive_max_count(1000);
    // Only TLS connections are followed by FConexoes. An idle plain connection can therefore hold
    // the end of the server back until this time-out, which the single second keeps short.
    FHttp->set_keep_alive_timeout(FTLS ? 60 : 1);
    FHttp->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        // Workers are reused, so a note left from the previous request would otherwise be printed
        // with this one.
        tNota = {};
        if (FAtraso.count() > 0) Esperar(FAtraso);
        // A request without Content-Length or chunked coding has no body (RFC 9112, 6.3); cpp-httplib
        // would instead read a POST until the connection ends and then refuse it. The request object
        // is the server's own, not a constant one.
        if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
            const_cast<httplib::Request&>(req).set_header("Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // httplib calls this for statuses of 400 and above, including those set by a route. An answer
    // that already has a body keeps it; the others get the JSON error form.
    FHttp->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404)
                ResponderErro(res, 404, "NotFound", "rota desconhecida: " + req.path);
            else
                ResponderErro(res, res.status, "Error", "erro " + std::to_string(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Runs on the worker that handled the request, so tNota still holds that request's note.
    FHttp->set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { Concluir(req, res); });
    RegistrarControleGeral();
}

TServidorSandbox::~TServidorSandbox() = default;

void TServidorSandbox::Imprimir(std::string_view linha) {
    const std::string texto =
        FormatarDataHora("yyyy-mm-dd hh:nn:ss", TDateTime::Agora()) + " " + std::string(linha);
    std::lock_guard trava(gTravaSaida);
    std::cout << texto << std::endl;
}

// Keeps one note per request: a later call replaces the earlier text.
void TServidorSandbox::Anotar(std::string nota) {
    tNota.nota = std::move(nota);
}

std::string TServidorSandbox::Endereco() const {
    return fmt::format("{}://127.0.0.1:{}/", FTLS ? "https" : "http", FPorta);
}

void TServidorSandbox::Rota(Metodo metodo, const std::string& padrao, Tratador tratador) {
    Registrar(metodo, padrao, std::move(tratador), false);
}

void TServidorSandbox::Controle(Metodo metodo, const std::string& padrao, Tratador tratador) {
    Registrar(metodo, padrao, std::move(tratador), true);
}

// Wraps the handler with the failure plan and the translation of exceptions into answers, then
// hands it to httplib under the method's own table.
void TServidorSandbox::Registrar(Metodo metodo, const std::string& padrao, Tratador tratador, bool controle) {
    httplib::Server::Handler envolto = [this, tratador = std::move(tratador), controle](
                                           const httplib::Request& req, httplib::Response& res) {
        tNota.controle = controle;
        const auto falha = controle ? std::nullopt : FFalhas.Consumir(req.method, req.path);
        // A cut needs a real answer to shorten, so the handler runs first. The other failures
        // replace the handler, which leaves the service's state untouched.
        if (falha && falha->tipo != TipoFalha::Cortar) {
            AplicarFalha(*falha, req, res);
            return;
        }
        try {
            tratador(req, res);
            // Reached only when the handler returned normally; if it threw, its error answer goes
            // out whole even though a cut was planned.
            if (falha) {
                tNota.falha = NomeFalha(falha->tipo);
                CortarResposta(res, static_cast<size_t>(falha->bytes));
                Anotar(fmt::format("falha simulada: corpo cortado após {} bytes", falha->bytes));
            }
        } catch (const ERequisicaoInvalida& e) {
            ResponderErro(res, 400, "BadRequest", e.what());
            Anotar(e.what());
        } catch (const std::exception& e) {
            ResponderErro(res, 500, "InternalServerError", e.what());
            Anotar(std::string("erro interno: ") + e.what());
        }
    };
    switch (metodo) {
        case Metodo::Get:
            FHttp->Get(padrao, std::move(envolto));
            break;
        case Metodo::Post:
            FHttp->Post(padrao, std::move(envolto));
            break;
        case Metodo::Put:
            FHttp->Put(padrao, std::move(envolto));
            break;
        case Metodo::Delete:
            FHttp->Delete(padrao, std::move(envolto));
            break;
    }
}

// Keeps a pointer without owning the service, which must outlive its use by the state route.
// FServicos has no lock, so services are added before the server runs.
void TServidorSandbox::Adicionar(IServicoSandbox& servico) {
    FServicos.push_back(&servico);
    servico.Registrar(*this);
}

void TServidorSandbox::AplicarFalha(const TFalha& falha, const httplib::Request& req,
                                    httplib::Response& res) {
    tNota.falha = NomeFalha(falha.tipo);
    switch (falha.tipo) {
        case TipoFalha::Erro:
            ResponderErro(res, falha.status, "SimulatedFailure", "falha simulada pelo sandbox");
            if (!falha.retryAfter.empty()) res.set_header("Retry-After", falha.retryAfter);
            Anotar("falha simulada");
            return;
        case TipoFalha::Tempo:
            // Printed and recorded now: the client gives up long before the wait ends.
            Anotar(fmt::format("falha simulada: sem resposta por {} s", falha.segundos));
            // Must come before concluida is set, because Concluir returns at once when it is. The
            // logger's call after the wait then adds no second entry.
            Concluir(req, res);
            tNota.concluida = true;
            Esperar(std::chrono::seconds(falha.segundos));
            break;
        case TipoFalha::Fechar:
            Anotar("falha simulada: conexão fechada sem resposta");
            Concluir(req, res);
            tNota.concluida = true;
            break;
        case TipoFalha::Cortar:
            return;
    }
    FecharConexao(req, res);
}

// Also ends when Parar is called, so a simulated time-out of minutes does not delay the shutdown.
// The predicate covers a stop that happened before the wait began.
void TServidorSandbox::Esperar(std::chrono::milliseconds tempo) {
    std::unique_lock trava(FTravaParada);
    FParada.wait_for(trava, tempo, [this] { return FParando; });
}

void TServidorSandbox::Concluir(const httplib::Request& req, const httplib::Response& res) {
    if (tNota.concluida) return;
    // These texts must match what NomeFalha gives for Tempo and Fechar; otherwise such requests
    // would show a status the client never received.
    const bool semResposta = tNota.falha == "tempo" || tNota.falha == "fechar";
    const std::string status = semResposta ? "sem resposta" : std::to_string(res.status);
    Imprimir(fmt::format("{} {} {}{}", req.method, req.path, status,
                         tNota.nota.empty() ? "" : " - " + tNota.nota));
    // Control calls are printed but not recorded. The path is checked as well because an unknown
    // control route runs no wrapper and leaves the flag false.
    if (tNota.controle || CaminhoDeControle(req.path)) return;

    TRequisicaoRegistrada r;
    r.momento = MomentoAgora();
    r.metodo = req.method;
    r.caminho = req.path;
    r.consulta = MascararFormulario(Consulta(req));  // credentials may come in the address too
    r.autorizacao = MascararAutorizacao(req.get_header_value("Authorization"));
    r.tipoConteudo = req.get_header_value("Content-Type");
    r.lojas = req.get_header_value("x-polling-merchants");
    const std::string corpo = req.body.substr(0, kCorpoMaximo);
    if (r.tipoConteudo.find("x-www-form-urlencoded") != std::string::npos)
        r.corpo = MascararFormulario(corpo);
    else if (r.tipoConteudo.find("application/octet-stream") != std::string::npos)
        r.corpo = fmt::format("({} bytes)", req.body.size());  // a file, not text
    else
        r.corpo = MascararJson(corpo);
    // 0 marks a request that got no answer.
    r.status = semResposta ? 0 : res.status;
    r.falha = tNota.falha;
    FDiario.Registrar(std::move(r));
}

// Only binds, so the port, including one chosen by the system for 0, is known before Executar
// starts serving.
int TServidorSandbox::Abrir(int porta) {
    if (porta == 0) {
        FPorta = FHttp->bind_to_any_port("127.0.0.1");
        if (FPorta <= 0) throw std::runtime_error("não foi possível abrir uma porta em 127.0.0.1");
    } else {
        if (!FHttp->bind_to_port("127.0.0.1", porta))
            throw std::runtime_error(fmt::format("não foi possível abrir a porta {} em 127.0.0.1", porta));
        FPorta = porta;
    }
    return FPorta;
}

void TServidorSandbox::Executar() {
    FHttp->listen_after_bind();
}

// Executar must run on another thread, or this never returns.
void TServidorSandbox::EsperarExecucao() const {
    while (!FHttp->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TServidorSandbox::Parar() {
    {
        // Set under the lock so that a worker between testing FParando and falling asleep in
        // Esperar cannot miss the notification. Waiting workers are woken before the stop, since
        // the server's end waits for its workers.
        std::lock_guard trava(FTravaParada);
        FParando = true;
    }
    FParada.notify_all();
    FHttp->stop();
    // Idle kept connections would otherwise hold the end back until their time-out.
    FConexoes.FecharTodas();
}

void TServidorSandbox::RegistrarControleGeral() {
    Controle(Metodo::Get, "/_sandbox/estado", [this](const httplib::Request&, httplib::Response& res) {
        const Json conexoes = {{"tls", FConexoes.Conexoes()},
                               {"sessoesRetomadas", FConexoes.SessoesRetomadas()}};
        Json estado = {{"endereco", Endereco()},
                       {"requisicoes", FDiario.Ultima()},
                       {"falhas", FFalhas.Listar()},
                       {"conexoes", conexoes}};
        // Each summary goes under the service's name, so a name equal to one of the four keys
        // above would overwrite that entry.
        for (auto* servico : FServicos) estado[servico->Nome()] = servico->Resumo();
        ResponderJson(res, 200, estado);
    });
    Controle(Metodo::Get, "/_sandbox/requisicoes",
             [this](const httplib::Request& req, httplib::Response& res) {
                 int64_t desde = 0;
                 if (req.has_param("desde")) {
                     try {
                         // Throws for text without a leading number and for one too large for the
                         // type; both become a 400. Without the parameter the listing starts from
                         // 0.
                         desde = std::stoll(req.get_param_value("desde"));
                     } catch (const std::exception&) {
                         throw ERequisicaoInvalida("\"desde\" deve ser um número");
                     }
                 }
                 ResponderJson(res, 200, FDiario.Listar(desde, req.get_param_value("caminho")));
             });
    Controle(Metodo::Delete, "/_sandbox/requisicoes",
             [this](const httplib::Request&, httplib::Response& res) {
                 FDiario.Limpar();
                 res.status = 204;
             });
    Controle(Metodo::Get, "/_sandbox/falhas", [this](const httplib::Request&, httplib::Response& res) {
        ResponderJson(res, 200, FFalhas.Listar());
    });
    Controle(Metodo::Post, "/_sandbox/falhas", [this](const httplib::Request& req, httplib::Response& res) {
        const Json corpo = CorpoJson(req);
        // Everything is parsed before anything is added: in an array of three with a bad third
        // item, none takes effect. DeJson's invalid_argument is converted because Registrar would
        // otherwise answer 500 for what is the caller's mistake.
        std::vector<TFalha> novas;
        try {
            if (corpo.is_array())
                for (const auto& item : corpo) novas.push_back(TFalha::DeJson(item));
            else
                novas.push_back(TFalha::DeJson(corpo));
        } catch (const std::invalid_argument& e) {
            throw ERequisicaoInvalida(e.what());
        }
        for (auto& f : novas) FFalhas.Adicionar(std::move(f));
        ResponderJson(res, 201, FFalhas.Listar());
    });
    Controle(Metodo::Delete, "/_sandbox/falhas", [this](const httplib::Request&, httplib::Response& res) {
        FFalhas.Limpar();
        res.status = 204;
    });
}

}  // namespace pedivia::sandbox
