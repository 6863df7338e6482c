#pragma once
// The open TLS connections of a local cpp-httplib server (the sandbox, the tests' fakes). cpp-httplib
// keeps a worker waiting on an idle keep-alive connection until its time-out, even once the server is
// told to stop; shutting those connections down lets a server that keeps connections alive for long
// still stop at once. It also counts the connections, and those that resumed an earlier TLS session,
// so tests can see how a client reuses its connections.
#include <openssl/ssl.h>

#include <map>
#include <mutex>

namespace pedivia::certificados {

class TConexoesTLS {
public:
    TConexoesTLS() = default;
    TConexoesTLS(const TConexoesTLS&) = delete;
    TConexoesTLS& operator=(const TConexoesTLS&) = delete;

    // Follows the connections of the server's context; call from its SSL_CTX setup. The object must
    // outlive the server.
    void Acompanhar(SSL_CTX& contexto);

    // Shuts down every open connection: the server's threads see their peer go away.
    void FecharTodas();

    // Connections that completed a TLS handshake so far, and how many of them resumed a session.
    int Conexoes() const;
    int SessoesRetomadas() const;

private:
    // Where a context keeps its TConexoesTLS, and where a connection it follows keeps it too (freeing
    // the connection then calls Liberada).
    struct TIndices {
        int Contexto;
        int Conexao;
    };
    static const TIndices& Indices();
    static void Informar(const SSL* ssl, int onde, int resultado);
    static void Liberada(void* ssl, void* conexoes, CRYPTO_EX_DATA*, int, long, void*);

    void Registrar(SSL* ssl);
    void Esquecer(const SSL* ssl);

    mutable std::mutex FTrava;
    std::map<const SSL*, int> FAbertas;  // each open connection's socket
    int FConexoes = 0;
    int FRetomadas = 0;
};

}  // namespace pedivia::certificados
