/*
 * A background thread accepts loopback connections one at a time and stores the bytes of each one
 * when its sender closes. FTrava guards the stored list, and FMudou wakes EsperarConexoes when it
 * grows. To stop, the destructor writes to the FParar pipe, which the thread polls next to its
 * sockets.
 */
#include "receptor_tcp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace pedivia::teste {

namespace {

// A socket bound to 127.0.0.1 and a free port; answers the port.
int Vincular(int soquete) {
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0)
        throw std::runtime_error("bind falhou");
    // The address was bound with port 0, which lets the system pick a free port; getsockname reads
    // back which one.
    socklen_t tamanho = sizeof endereco;
    ::getsockname(soquete, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    return ntohs(endereco.sin_port);
}

}  // namespace

TReceptorTcp::TReceptorTcp() {
    FSoquete = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSoquete < 0 || ::pipe(FParar) != 0) throw std::runtime_error("não foi possível criar o receptor");
    FPorta = Vincular(FSoquete);
    if (::listen(FSoquete, 8) != 0) throw std::runtime_error("listen falhou");
    // Started last, because Atender uses the listening socket and the pipe at once.
    FThread = std::thread([this] { Atender(); });
}

TReceptorTcp::~TReceptorTcp() {
    (void)!::write(FParar[1], "x", 1);
    // Join before closing, so the thread never polls a closed descriptor.
    FThread.join();
    for (int fd : {FSoquete, FParar[0], FParar[1]}) ::close(fd);
}

std::string TReceptorTcp::Endereco() const {
    return "TCP:127.0.0.1:" + std::to_string(FPorta);
}

void TReceptorTcp::Atender() {
    for (;;) {
        pollfd esperar[2] = {{FSoquete, POLLIN, 0}, {FParar[0], POLLIN, 0}};
        if (::poll(esperar, 2, -1) < 0 || esperar[1].revents) return;
        const int conexao = ::accept4(FSoquete, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao < 0) continue;
        std::string dados;
        char buffer[4096];
        for (;;) {
            // The pipe is watched here too, or a sender that keeps its connection open would block
            // the destructor. The byte in it is never read, so it stays visible to either poll.
            pollfd ler[2] = {{conexao, POLLIN, 0}, {FParar[0], POLLIN, 0}};
            if (::poll(ler, 2, -1) < 0 || ler[1].revents) {
                ::close(conexao);
                return;
            }
            const ssize_t n = ::read(conexao, buffer, sizeof buffer);
            // Zero means the sender closed and a negative value a read error; both end the
            // connection and keep what arrived.
            if (n <= 0) break;
            dados.append(buffer, static_cast<size_t>(n));
        }
        ::close(conexao);
        std::lock_guard trava(FTrava);
        FRecebidos.push_back(std::move(dados));
        FMudou.notify_all();
    }
}

bool TReceptorTcp::EsperarConexoes(size_t n, std::chrono::milliseconds limite) const {
    std::unique_lock trava(FTrava);
    // Counts all connections finished since the start, not just those after the call.
    return FMudou.wait_for(trava, limite, [&] { return FRecebidos.size() >= n; });
}

std::vector<std::string> TReceptorTcp::Recebidos() const {
    std::lock_guard trava(FTrava);
    return FRecebidos;
}

int TReceptorTcp::PortaFechada() {
    const int soquete = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int porta = Vincular(soquete);
    ::close(soquete);
    return porta;
}

}  // namespace pedivia::teste
