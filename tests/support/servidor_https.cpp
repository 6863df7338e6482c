/*
 * Runs a scriptable HTTP or HTTPS server inside the test process and builds the certificates,
 * files and settings that clients need to reach it. A request arrives on one of the server's
 * worker threads, is copied into a record, matched against the registered routes and answered by
 * the chosen handler. The test thread registers routes and reads records meanwhile, so both sides
 * share that state under one mutex. Certificates come from a lazily built per-process set, which
 * the HTTPS server and the settings object both draw on. Shutdown has a fixed order: stop
 * accepting, close open TLS connections, then join the listening thread.
 */
#include "servidor_https.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "certificados.h"
#include "common/ini.h"
#include "common/texto.h"
#include "conexoes_tls.h"

namespace pedivia::teste {

namespace fs = std::filesystem;

namespace {

using certificados::TCertificado;
using certificados::TChave;

constexpr const char* Organizacao = "Pedivia Testes";
constexpr long DiasValidade = 7;

// The keys and certificates of every test of the process, made once.
struct TMaterialTLS {
    // One server key serves the three server certificates, so any of them can be paired with
    // ChaveServidor when a server is configured.
    TChave ChaveCA, ChaveCAEstranha, ChaveServidor;
    TCertificado CA, CAEstranha, Confiavel, NaoConfiavel, OutroNome;
    TArquivosTLSTeste Arquivos;

    TMaterialTLS() {
        using namespace certificados;
        ChaveCA = NovaChave();
        ChaveCAEstranha = NovaChave();
        ChaveServidor = NovaChave();
        CA = EmitirCA(ChaveCA.get(), Organizacao, "Pedivia CA de Teste", DiasValidade);
        CAEstranha = EmitirCA(ChaveCAEstranha.get(), Organizacao, "CA Desconhecida", DiasValidade);
        const std::string locais = "IP:127.0.0.1,DNS:localhost";
        Confiavel = EmitirServidor(ChaveServidor.get(), Organizacao, "127.0.0.1", locais, CA.get(),
                                   ChaveCA.get(), DiasValidade);
        // Same key, names and validity as Confiavel; just the issuer differs. A client that
        // refuses it therefore does so because of the chain, not the host name.
        NaoConfiavel = EmitirServidor(ChaveServidor.get(), Organizacao, "127.0.0.1", locais, CAEstranha.get(),
                                      ChaveCAEstranha.get(), DiasValidade);
        OutroNome = EmitirServidor(ChaveServidor.get(), Organizacao, "outro.invalid", "DNS:outro.invalid",
                                   CA.get(), ChaveCA.get(), DiasValidade);

        std::string modelo = (fs::temp_directory_path() / "pedivia_tls_XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's writable buffer;
        // afterwards modelo holds the real folder name.
        if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp: " + modelo);
        Arquivos.Pasta = modelo;
        Arquivos.CA = Arquivos.Pasta / "ca.pem";
        Arquivos.ChaveCA = Arquivos.Pasta / "ca_chave.pem";
        Arquivos.CertificadoServidor = Arquivos.Pasta / "servidor.pem";
        Arquivos.ChaveServidor = Arquivos.Pasta / "servidor_chave.pem";
        GravarCertificado(Arquivos.CA, CA.get());
        GravarChave(Arquivos.ChaveCA, ChaveCA.get());
        GravarCertificado(Arquivos.CertificadoServidor, Confiavel.get());
        GravarChave(Arquivos.ChaveServidor, ChaveServidor.get());
    }
    ~TMaterialTLS() {
        // The error_code overload reports a failed removal in ec instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(Arquivos.Pasta, ec);
    }

    // The pointer is borrowed from this object; callers must not free it.
    X509* Certificado(TCertificadoFake tipo) const {
        switch (tipo) {
            case TCertificadoFake::NaoConfiavel:
                return NaoConfiavel.get();
            case TCertificadoFake::OutroNome:
                return OutroNome.get();
            case TCertificadoFake::Confiavel:
                break;
        }
        return Confiavel.get();
    }
};

const TMaterialTLS& MaterialTLS() {
    // Built on the first call, and the language makes concurrent first calls wait for that one. A
    // plain HTTP server does not call this, so it costs no key generation.
    static const TMaterialTLS material;
    return material;
}

// Decodes a query component: "a%20b+c" becomes "a b c". A percent sign without two hex digits
// after it is kept as it stands, so "100%" stays "100%".
std::string Decodificar(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            r += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // Both digits were checked above, so stoi cannot throw; "%C3" gives 195, stored as one
            // byte.
            r += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Splits on "&" and "=" before decoding, so an encoded separator stays inside its value:
// "a=1&&b&c=x%26y" gives (a, 1), (b, empty), (c, x&y). Order and repeated names are kept.
std::vector<std::pair<std::string, std::string>> DecodificarConsulta(std::string_view consulta) {
    std::vector<std::pair<std::string, std::string>> pares;
    while (!consulta.empty()) {
        std::string_view par = consulta.substr(0, consulta.find('&'));
        // The last pair has no "&" after it: for "a=1" the pair's size plus one is 4 but 3
        // characters remain, and min keeps remove_prefix within the view.
        consulta.remove_prefix(std::min(consulta.size(), par.size() + 1));
        if (par.empty()) continue;
        size_t igual = par.find('=');
        pares.emplace_back(Decodificar(par.substr(0, igual)),
                           igual == std::string_view::npos ? "" : Decodificar(par.substr(igual + 1)));
    }
    return pares;
}

TRequisicaoFake Registro(const httplib::Request& req) {
    TRequisicaoFake r;
    r.Metodo = req.method;
    r.Caminho = req.path;
    r.Alvo = req.target;
    // httplib's path no longer has the query, so the raw text is cut from the target instead.
    if (size_t q = req.target.find('?'); q != std::string::npos) r.Consulta = req.target.substr(q + 1);
    r.Parametros = DecodificarConsulta(r.Consulta);
    for (const auto& [nome, valor] : req.headers)
        // httplib adds these itself; they were not on the wire.
        if (nome != "REMOTE_ADDR" && nome != "REMOTE_PORT" && nome != "LOCAL_ADDR" && nome != "LOCAL_PORT")
            r.Cabecalhos.emplace_back(nome, valor);
    r.Corpo = req.body;
    if (req.ssl) r.VersaoTLS = SSL_get_version(req.ssl);
    return r;
}

}  // namespace

// An absent header and one with an empty value both give ""; TemCabecalho tells them apart.
std::string TRequisicaoFake::Cabecalho(std::string_view nome) const {
    for (const auto& [n, v] : Cabecalhos)
        if (IguaisSemCaixa(n, nome)) return v;
    return "";
}

bool TRequisicaoFake::TemCabecalho(std::string_view nome) const {
    for (const auto& c : Cabecalhos)
        if (IguaisSemCaixa(c.first, nome)) return true;
    return false;
}

// Unlike header names, parameter names are compared with regard to case, and in their decoded
// form.
std::string TRequisicaoFake::Parametro(std::string_view nome) const {
    for (const auto& [n, v] : Parametros)
        if (n == nome) return v;
    return "";
}

struct TServidorFake::TImpl {
    struct TRota {
        std::string Metodo;
        std::string Caminho;  // exact path, when Padrao is not used
        // Set for pattern routes, whose Caminho is then empty and not compared.
        std::optional<std::regex> Padrao;
        TManipuladorFake Manipulador;
    };

    TOpcoesServidorFake Opcoes;
    // Before the server: its connections are freed while it goes away.
    certificados::TConexoesTLS Conexoes;
    std::unique_ptr<httplib::Server> Servidor;
    // Runs the accept loop through a raw pointer to Servidor, so it must be joined before the
    // members are destroyed.
    std::thread Linha;
    int Porta = -1;

    // Guards Rotas, Padrao, Recebidas and DerrubarProxima, which the test thread and the worker
    // threads both use.
    mutable std::mutex Trava;
    std::vector<TRota> Rotas;
    TManipuladorFake Padrao;
    std::vector<TRequisicaoFake> Recebidas;
    bool DerrubarProxima = false;

    // Returns a copy of the handler, so it runs after the lock is released: a handler may itself
    // register routes or read records, and a slow one does not hold up other requests. The result
    // is an empty function when nothing matches and no default was set.
    TManipuladorFake Encontrar(const TRequisicaoFake& r) {
        std::lock_guard<std::mutex> trava(Trava);
        for (const TRota& rota : Rotas)
            if (!rota.Padrao && rota.Metodo == r.Metodo && rota.Caminho == r.Caminho) return rota.Manipulador;
        for (const TRota& rota : Rotas)
            if (rota.Padrao && rota.Metodo == r.Metodo && std::regex_match(r.Caminho, *rota.Padrao))
                return rota.Manipulador;
        return Padrao;
    }

    void Atender(const httplib::Request& req, httplib::Response& res) {
        TRequisicaoFake r = Registro(req);
        {
            // The block ends before Encontrar is called, because that locks the same non-recursive
            // mutex.
            std::lock_guard<std::mutex> trava(Trava);
            Recebidas.push_back(r);
            // Read and cleared in one step under the lock, so of several simultaneous requests
            // exactly one is dropped.
            if (std::exchange(DerrubarProxima, false)) {
                // Shut down under the request, so no answer can go out.
                if (req.ssl) ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
                return;
            }
        }
        TRespostaFake resposta{404, "", "text/plain"};
        if (TManipuladorFake manipulador = Encontrar(r)) {
            try {
                resposta = manipulador(r);
            } catch (const std::exception& e) {
                resposta = TRespostaFake{500, e.what(), "text/plain"};
            }
        }
        res.status = resposta.Status;
        for (const auto& [nome, valor] : resposta.Cabecalhos) res.set_header(nome, valor);
        if (!resposta.Corpo.empty()) res.set_content(resposta.Corpo, resposta.TipoConteudo.c_str());
    }

    void Registrar(TRota rota) {
        std::lock_guard<std::mutex> trava(Trava);
        // An exact route first removes its predecessor with the same method and path. Patterns are
        // simply appended, so the earliest matching one wins.
        if (!rota.Padrao)
            std::erase_if(Rotas, [&](const TRota& r) {
                return !r.Padrao && r.Metodo == rota.Metodo && r.Caminho == rota.Caminho;
            });
        Rotas.push_back(std::move(rota));
    }
};

TServidorFake::TServidorFake(TOpcoesServidorFake opcoes) : F(std::make_unique<TImpl>()) {
    F->Opcoes = opcoes;
    if (opcoes.Protocolo == TProtocoloFake::HTTP) {
        F->Servidor = std::make_unique<httplib::Server>();
    } else {
        const TMaterialTLS& tls = MaterialTLS();
        X509* certificado = tls.Certificado(opcoes.Certificado);
        EVP_PKEY* chave = tls.ChaveServidor.get();
        bool somente13 = opcoes.SomenteTLS13;
        // The callback runs while the SSLServer is being constructed. It captures raw pointers:
        // the certificate and key belong to the process-wide material, and TImpl stays at one heap
        // address. Returning false leaves the server invalid, which the check after this branch
        // turns into an exception.
        F->Servidor = std::make_unique<httplib::SSLServer>([=, impl = F.get()](SSL_CTX& ctx) {
            impl->Conexoes.Acompanhar(ctx);
            return SSL_CTX_use_certificate(&ctx, certificado) == 1 &&
                   SSL_CTX_use_PrivateKey(&ctx, chave) == 1 &&
                   SSL_CTX_set_min_proto_version(&ctx, somente13 ? TLS1_3_VERSION : TLS1_2_VERSION) == 1;
        });
    }
    if (!F->Servidor->is_valid()) throw std::runtime_error("servidor fake: TLS não configurado");
    // Connections are kept alive as a real server keeps them. Stopping closes the idle TLS ones at once;
    // a plain HTTP one cannot be reached, so it waits for a short time-out.
    F->Servidor->new_task_queue = [] { return new httplib::ThreadPool(32); };
    F->Servidor->set_keep_alive_max_count(opcoes.RequisicoesPorConexao);
    F->Servidor->set_keep_alive_timeout(opcoes.Protocolo == TProtocoloFake::HTTP ? 1 : 60);
    httplib::Server::Handler atender = [impl = F.get()](const httplib::Request& req, httplib::Response& res) {
        impl->Atender(req, res);
    };
    // One catch-all per method hands the choice of route to Encontrar, so requests that no route
    // serves are recorded too.
    const std::string todos = ".*";
    F->Servidor->Get(todos, atender);
    F->Servidor->Post(todos, atender);
    F->Servidor->Put(todos, atender);
    F->Servidor->Patch(todos, atender);
    F->Servidor->Delete(todos, atender);
    F->Servidor->Options(todos, atender);
    // Binding happens before the thread starts, so the port is already known when the constructor
    // returns.
    F->Porta = F->Servidor->bind_to_any_port("127.0.0.1");
    if (F->Porta <= 0) throw std::runtime_error("servidor fake: nenhuma porta livre em 127.0.0.1");
    F->Linha = std::thread([servidor = F->Servidor.get()] { servidor->listen_after_bind(); });
    // stop() before the accept loop runs would be lost, and the destructor would wait forever.
    while (!F->Servidor->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TServidorFake::~TServidorFake() {
    // The order matters: stop() ends the accept loop, and closing the TLS connections wakes
    // workers that could otherwise sit in the 60-second keep-alive wait. Only then can join()
    // return promptly, and F is freed after no thread uses it.
    F->Servidor->stop();
    F->Conexoes.FecharTodas();
    F->Linha.join();
}

int TServidorFake::ConexoesTLS() const {
    return F->Conexoes.Conexoes();
}

int TServidorFake::SessoesRetomadas() const {
    return F->Conexoes.SessoesRetomadas();
}

void TServidorFake::DerrubarProximaRequisicao() {
    // Atender reaches the socket through the request's SSL object, which is null over plain HTTP.
    // The request is a flag, not a counter: two calls before the next request drop one.
    if (F->Opcoes.Protocolo != TProtocoloFake::HTTPS)
        throw std::logic_error("servidor fake: só uma conexão TLS pode ser derrubada");
    std::lock_guard<std::mutex> trava(F->Trava);
    F->DerrubarProxima = true;
}

int TServidorFake::Porta() const {
    return F->Porta;
}

std::string TServidorFake::Endereco(std::string_view caminho) const {
    return std::string(F->Opcoes.Protocolo == TProtocoloFake::HTTP ? "http" : "https") +
           "://127.0.0.1:" + std::to_string(F->Porta) + std::string(caminho);
}

void TServidorFake::Responder(std::string metodo, std::string caminho, TManipuladorFake manipulador) {
    F->Registrar({std::move(metodo), std::move(caminho), std::nullopt, std::move(manipulador)});
}

void TServidorFake::Responder(std::string metodo, std::string caminho, TRespostaFake resposta) {
    Responder(std::move(metodo), std::move(caminho), [resposta](const TRequisicaoFake&) { return resposta; });
}

// A string literal picks the exact-path overload, since std::regex has no implicit conversion from
// text; pass a std::regex to register a pattern.
void TServidorFake::Responder(std::string metodo, std::regex caminho, TManipuladorFake manipulador) {
    F->Registrar({std::move(metodo), "", std::move(caminho), std::move(manipulador)});
}

void TServidorFake::ResponderPadrao(TManipuladorFake manipulador) {
    std::lock_guard<std::mutex> trava(F->Trava);
    F->Padrao = std::move(manipulador);
}

std::vector<TRequisicaoFake> TServidorFake::Requisicoes() const {
    // The copy is made under the lock, so the caller gets a snapshot that later requests do not
    // change.
    std::lock_guard<std::mutex> trava(F->Trava);
    return F->Recebidas;
}

size_t TServidorFake::QuantidadeRequisicoes() const {
    std::lock_guard<std::mutex> trava(F->Trava);
    return F->Recebidas.size();
}

TRequisicaoFake TServidorFake::UltimaRequisicao() const {
    std::lock_guard<std::mutex> trava(F->Trava);
    if (F->Recebidas.empty()) {
        // ADD_FAILURE marks the test failed even if something catches the exception; the throw is
        // needed because there is no request to return.
        ADD_FAILURE() << "o servidor fake não recebeu nenhuma requisição";
        throw std::runtime_error("nenhuma requisição recebida");
    }
    return F->Recebidas.back();
}

void TServidorFake::LimparRequisicoes() {
    std::lock_guard<std::mutex> trava(F->Trava);
    F->Recebidas.clear();
}

const TArquivosTLSTeste& ArquivosTLSTeste() {
    return MaterialTLS().Arquivos;
}

TConfiguracaoTeste::TConfiguracaoTeste() {
    std::string modelo = (fs::temp_directory_path() / "pedivia_config_XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("não foi possível criar a pasta de configuração");
    FPasta = modelo;
    FArquivo = FPasta / "pedivia.ini";
    // The file is written before the variable names it, so code that follows PEDIVIA_SETTINGS
    // finds the CA entry in place.
    Definir("http", "ca_file", ArquivosTLSTeste().CA.string());
    FVariavel = std::make_unique<TVariavelAmbienteTeste>("PEDIVIA_SETTINGS", FArquivo.string());
}

TConfiguracaoTeste::~TConfiguracaoTeste() {
    // Restored before the folder is removed, so the variable does not name a deleted file.
    FVariavel.reset();
    std::error_code ec;
    fs::remove_all(FPasta, ec);
}

void TConfiguracaoTeste::Definir(const std::string& secao, const std::string& chave,
                                 const std::string& valor) {
    TIniFile ini(FArquivo);
    ini.Escrever(secao, chave, valor);
    ini.Salvar();
}

}  // namespace pedivia::teste
