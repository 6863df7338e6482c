#pragma once
// The HTTPS server on 127.0.0.1 that every simulated outside service registers its routes on (and, for
// the services that speak plain HTTP, a second server of the same kind without TLS). It prints each
// request it receives (method, path, status), records the calls of the services for the tests, applies
// the failures the tests ask for, and serves the general control routes under "/_sandbox/" (recorded
// requests, failures, state). Like a real server it keeps each connection open for the client's next
// requests (over TLS up to 1000 of them, or 60 s idle), and it can hold every answer back for a fixed
// time, so that a burst behaves as over a real link.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "conexoes_tls.h"
#include "diario_requisicoes.h"
#include "falhas_simuladas.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;
using Tratador = std::function<void(const httplib::Request&, httplib::Response&)>;

class TCertificadosSandbox;
class TServidorSandbox;

// A request the handler refuses: answered 400 with the message.
class ERequisicaoInvalida : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One simulated outside service: its routes and its own state.
class IServicoSandbox {
public:
    virtual ~IServicoSandbox() = default;
    // Its name in GET /_sandbox/estado and in the state file ("ifood", "cep").
    virtual std::string Nome() const = 0;
    virtual void Registrar(TServidorSandbox& servidor) = 0;
    // What GET /_sandbox/estado shows of it.
    virtual Json Resumo() = 0;
};

enum class Metodo { Get, Post, Put, Delete };

class TServidorSandbox {
public:
    // `atraso`: how long every answer is held back.
    TServidorSandbox(const TCertificadosSandbox& certificados, std::chrono::milliseconds atraso);
    // The same server over plain HTTP, for a service that is reached without TLS (the update server).
    // Its connections cannot be closed from here when it stops, so it keeps an idle one for 1 s only.
    explicit TServidorSandbox(std::chrono::milliseconds atraso);
    ~TServidorSandbox();

    // A route of a simulated service (a regular expression over the path, as cpp-httplib takes it):
    // printed, recorded, and subject to the simulated failures.
    void Rota(Metodo metodo, const std::string& padrao, Tratador tratador);
    // A control route: printed only.
    void Controle(Metodo metodo, const std::string& padrao, Tratador tratador);

    void Adicionar(IServicoSandbox& servico);

    // Binds 127.0.0.1 on the port (0: a free one) and answers the port; raises when it cannot.
    int Abrir(int porta);
    // Serves until Parar.
    void Executar();
    // Waits until Executar, started on another thread, serves (so that a Parar from then on ends it).
    void EsperarExecucao() const;
    // Safe from any thread; interrupts simulated time-outs.
    void Parar();

    int Porta() const { return FPorta; }
    // "https://127.0.0.1:<port>/" ("http://" without TLS): the base address of its simulated services.
    std::string Endereco() const;

    // One line on standard output, with the local time, whole and at once.
    static void Imprimir(std::string_view linha);
    // A short note added to the printed line of the request being handled (never a secret).
    static void Anotar(std::string nota);

private:
    void RegistrarControleGeral();
    void Registrar(Metodo metodo, const std::string& padrao, Tratador tratador, bool controle);
    void Preparar();
    void AplicarFalha(const TFalha& falha, const httplib::Request& req, httplib::Response& res);
    void Esperar(std::chrono::milliseconds tempo);
    void Concluir(const httplib::Request& req, const httplib::Response& res);

    // Before the server: its connections are freed while it goes away.
    certificados::TConexoesTLS FConexoes;
    std::unique_ptr<httplib::Server> FHttp;
    bool FTLS;
    std::chrono::milliseconds FAtraso;
    std::vector<IServicoSandbox*> FServicos;
    TDiarioRequisicoes FDiario;
    TFalhasSimuladas FFalhas;
    int FPorta = 0;
    std::mutex FTravaParada;
    std::condition_variable FParada;
    bool FParando = false;
};

// Answers with a JSON body.
void ResponderJson(httplib::Response& res, int status, const Json& corpo);
// The iFood-style error body {"code", "message"}.
void ResponderErro(httplib::Response& res, int status, std::string_view codigo, std::string_view mensagem);
// The request body as JSON; raises ERequisicaoInvalida when it is not JSON.
Json CorpoJson(const httplib::Request& req);
// Now, in UTC and ISO 8601: the moment the services stamp on what they record.
std::string MomentoAgora();

// A member of a control request, of the expected JSON type; `padrao` when absent or null. Raises
// ERequisicaoInvalida when it has another type.
template <class T>
T Membro(const Json& objeto, const char* nome, T padrao) {
    auto it = objeto.find(nome);
    if (it == objeto.end() || it->is_null()) return padrao;
    try {
        return it->get<T>();
    } catch (const Json::exception&) {
        throw ERequisicaoInvalida(std::string("\"") + nome + "\" tem o tipo errado");
    }
}

}  // namespace pedivia::sandbox
