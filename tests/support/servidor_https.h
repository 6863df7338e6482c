#pragma once
// An in-process fake of an outside HTTP(S) service for tests, on 127.0.0.1 and a free port.
//
//   TConfiguracaoTeste config;              // pedivia.ini trusting the test CA, via PEDIVIA_SETTINGS
//   TServidorFake servidor;                 // HTTPS, certificate for 127.0.0.1/localhost from that CA
//   servidor.Responder("POST", "/oauth/token", {200, R"({"accessToken":"x"})"});
//   servidor.Responder("GET", "/merchants", [](const TRequisicaoFake& r) {
//       return TRespostaFake{r.Cabecalho("Authorization") == "Bearer x" ? 200 : 401, "[]"};
//   });
//   api.URL = servidor.Endereco("/merchants");  // "https://127.0.0.1:<porta>/merchants"
//   ...
//   EXPECT_EQ(servidor.UltimaRequisicao().Metodo, "GET");
//
// Every request is recorded before its handler runs (also those that no handler serves: they get 404).
// Handlers run on the server's threads; the records and handlers are guarded, so a test may register
// handlers and read records at any time. A handler that throws answers 500 with the message as body.
//
// The test CA is generated once per process through OpenSSL (key and certificate in PEM files under a
// temporary folder, removed at exit). TCertificadoFake::NaoConfiavel serves a certificate of another CA
// that nothing trusts; OutroNome one from the trusted CA for a host name other than 127.0.0.1.
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "variavel_ambiente_teste.h"

namespace pedivia::teste {

using TCabecalhosFake = std::vector<std::pair<std::string, std::string>>;

// One request as the fake received it.
struct TRequisicaoFake {
    std::string Metodo;    // "GET", "POST" …
    std::string Caminho;   // the path, percent-decoded, without the query: "/order/v1.0/events:polling"
    std::string Consulta;  // the raw query after "?", as sent (still percent-encoded); empty when none
    std::string Alvo;      // the request target as sent, path and query still percent-encoded
    std::vector<std::pair<std::string, std::string>> Parametros;  // the query decoded, in order
    TCabecalhosFake Cabecalhos;                                   // names as sent, ordered by name
    std::string Corpo;                                            // the body's bytes
    std::string VersaoTLS;  // "TLSv1.2", "TLSv1.3"; empty over plain HTTP

    // The first value of a header (name without regard to case), or empty.
    std::string Cabecalho(std::string_view nome) const;
    bool TemCabecalho(std::string_view nome) const;
    // The first value of a query parameter, or empty.
    std::string Parametro(std::string_view nome) const;
};

// The answer a handler gives: {200, R"({"a":1})"}, {302, "", "text/plain", {{"Location", "/b"}}}.
struct TRespostaFake {
    TRespostaFake(int status = 200, std::string corpo = "",
                  std::string tipoConteudo = "application/json; charset=utf-8",
                  TCabecalhosFake cabecalhos = {})
        : Status(status),
          Corpo(std::move(corpo)),
          TipoConteudo(std::move(tipoConteudo)),
          Cabecalhos(std::move(cabecalhos)) {}

    int Status;
    std::string Corpo;
    std::string TipoConteudo;
    TCabecalhosFake Cabecalhos;  // further headers ("WWW-Authenticate", "Location" …)
};

using TManipuladorFake = std::function<TRespostaFake(const TRequisicaoFake&)>;

enum class TProtocoloFake { HTTP, HTTPS };

enum class TCertificadoFake {
    Confiavel,     // signed by the test CA, for 127.0.0.1 and localhost
    NaoConfiavel,  // signed by a CA that is not in ArquivosTLSTeste().CA
    OutroNome,     // signed by the test CA, but for "outro.invalid" only
};

struct TOpcoesServidorFake {
    TProtocoloFake Protocolo = TProtocoloFake::HTTPS;
    TCertificadoFake Certificado = TCertificadoFake::Confiavel;
    bool SomenteTLS13 = false;  // refuse every TLS version below 1.3
    // How many requests one connection serves; the last answer closes it ("Connection: close").
    int RequisicoesPorConexao = 1000;
};

class TServidorFake {
public:
    // Starts listening at once; TServidorFake servidor({.Protocolo = TProtocoloFake::HTTP}) for plain HTTP.
    explicit TServidorFake(TOpcoesServidorFake opcoes = {});
    // Stops the server and waits for its threads.
    ~TServidorFake();
    TServidorFake(const TServidorFake&) = delete;
    TServidorFake& operator=(const TServidorFake&) = delete;

    int Porta() const;
    // "https://127.0.0.1:<porta>" followed by `caminho` (which may carry a query).
    std::string Endereco(std::string_view caminho = "") const;

    // Serves `metodo` on exactly `caminho` (the path without query). A later registration for the
    // same method and path replaces the earlier one.
    void Responder(std::string metodo, std::string caminho, TManipuladorFake manipulador);
    void Responder(std::string metodo, std::string caminho, TRespostaFake resposta);
    // Serves `metodo` on every path that matches the pattern whole ("/orders/[^/]+/confirm"); exact
    // paths are tried first, then patterns in the order registered.
    void Responder(std::string metodo, std::regex caminho, TManipuladorFake manipulador);
    // Serves every request that no registration above serves (instead of the 404).
    void ResponderPadrao(TManipuladorFake manipulador);

    // TLS connections the fake accepted so far, and how many of them resumed an earlier TLS session (a
    // shorter handshake). Connections stay open between requests until the client closes them.
    int ConexoesTLS() const;
    int SessoesRetomadas() const;
    // The next request is recorded and then its connection is shut down without an answer, as when a
    // server drops a kept connection the moment a client reuses it. HTTPS only.
    void DerrubarProximaRequisicao();

    std::vector<TRequisicaoFake> Requisicoes() const;
    size_t QuantidadeRequisicoes() const;
    // The last request received; fails the test (and throws) when there was none.
    TRequisicaoFake UltimaRequisicao() const;
    void LimparRequisicoes();

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

// The PEM files of the process's test CA and of the trusted server certificate (for 127.0.0.1 and
// localhost), for peers other than TServidorFake.
struct TArquivosTLSTeste {
    std::filesystem::path Pasta;
    std::filesystem::path CA;  // what TConfiguracaoTeste trusts
    std::filesystem::path ChaveCA;
    std::filesystem::path CertificadoServidor;
    std::filesystem::path ChaveServidor;
};
const TArquivosTLSTeste& ArquivosTLSTeste();

// A temporary installation settings file ("pedivia.ini") that PEDIVIA_SETTINGS names while the object
// lives; it starts with "[http] ca_file=<ArquivosTLSTeste().CA>". The previous PEDIVIA_SETTINGS comes back
// and the file is removed when the object goes away.
class TConfiguracaoTeste {
public:
    TConfiguracaoTeste();
    ~TConfiguracaoTeste();
    TConfiguracaoTeste(const TConfiguracaoTeste&) = delete;
    TConfiguracaoTeste& operator=(const TConfiguracaoTeste&) = delete;

    // Sets one key (replacing an earlier value of it) and rewrites the file; an empty value for
    // [http] ca_file makes the test CA untrusted again.
    void Definir(const std::string& secao, const std::string& chave, const std::string& valor);
    const std::filesystem::path& Arquivo() const { return FArquivo; }

private:
    std::filesystem::path FPasta;
    std::filesystem::path FArquivo;
    std::unique_ptr<TVariavelAmbienteTeste> FVariavel;
};

}  // namespace pedivia::teste
