/*
 * Hooks a local server's OpenSSL context so that a finished handshake records the connection with
 * its socket, and freeing the connection removes it again. The object's address travels in
 * OpenSSL's extra-data slots: the context's slot leads the static callback to it, and the
 * connection's slot hands it back on release. One mutex guards the map and both counters, since
 * the server's threads and the callers of the getters share them.
 */
#include "conexoes_tls.h"

#include <sys/socket.h>

#include <stdexcept>

namespace pedivia::certificados {

const TConexoesTLS::TIndices& TConexoesTLS::Indices() {
    static const TIndices indices = [] {
        TIndices i{SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr),
                   SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &Liberada)};
        if (i.Contexto < 0 || i.Conexao < 0) throw std::runtime_error("OpenSSL: sem índices de dados extras");
        return i;
    }();
    return indices;
}

void TConexoesTLS::Acompanhar(SSL_CTX& contexto) {
    SSL_CTX_set_ex_data(&contexto, Indices().Contexto, this);
    SSL_CTX_set_info_callback(&contexto, &Informar);
}

void TConexoesTLS::Informar(const SSL* ssl, int onde, int) {
    if (!(onde & SSL_CB_HANDSHAKE_DONE)) return;
    auto* conexoes =
        static_cast<TConexoesTLS*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), Indices().Contexto));
    // The callback is handed a constant connection; marking it is what it is for.
    if (conexoes) conexoes->Registrar(const_cast<SSL*>(ssl));
}

void TConexoesTLS::Liberada(void* ssl, void* conexoes, CRYPTO_EX_DATA*, int, long, void*) {
    // OpenSSL runs this for connections of other contexts too; their slot was never filled, so the
    // pointer is null.
    if (conexoes) static_cast<TConexoesTLS*>(conexoes)->Esquecer(static_cast<const SSL*>(ssl));
}

void TConexoesTLS::Registrar(SSL* ssl) {
    std::lock_guard trava(FTrava);
    // The handshake event can come more than once for one connection; a pointer already in the map
    // is not counted again.
    if (!FAbertas.emplace(ssl, SSL_get_fd(ssl)).second) return;
    SSL_set_ex_data(ssl, Indices().Conexao, this);
    ++FConexoes;
    if (SSL_session_reused(ssl)) ++FRetomadas;
}

void TConexoesTLS::Esquecer(const SSL* ssl) {
    std::lock_guard trava(FTrava);
    FAbertas.erase(ssl);
}

void TConexoesTLS::FecharTodas() {
    // Under the lock no connection can be freed, so each socket is still its own.
    std::lock_guard trava(FTrava);
    // Only shutdown, not close: the descriptor still belongs to the thread serving the connection.
    // SSL_get_fd gives -1 for a connection without a descriptor, which is skipped.
    for (const auto& [ssl, socket] : FAbertas)
        if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

int TConexoesTLS::Conexoes() const {
    std::lock_guard trava(FTrava);
    return FConexoes;
}

int TConexoesTLS::SessoesRetomadas() const {
    std::lock_guard trava(FTrava);
    return FRetomadas;
}

}  // namespace pedivia::certificados
