#pragma once
// A network printer for tests: listens on 127.0.0.1 and a free port, takes each connection in turn and
// keeps the bytes received until the sender closes. PortaFechada() gives a port nothing listens on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pedivia::teste {

class TReceptorTcp {
public:
    TReceptorTcp();
    ~TReceptorTcp();
    TReceptorTcp(const TReceptorTcp&) = delete;
    TReceptorTcp& operator=(const TReceptorTcp&) = delete;

    int Porta() const { return FPorta; }
    // "TCP:127.0.0.1:<port>".
    std::string Endereco() const;

    // Waits until `n` connections have been closed by their sender; false after the time limit.
    bool EsperarConexoes(size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) const;
    // The bytes of each finished connection, in order.
    std::vector<std::string> Recebidos() const;

    // A loopback port that was free a moment ago and has no listener.
    static int PortaFechada();

private:
    void Atender();

    int FSoquete = -1;
    int FPorta = 0;
    int FParar[2] = {-1, -1};  // a pipe that wakes the listener to end
    std::thread FThread;
    mutable std::mutex FTrava;
    mutable std::condition_variable FMudou;
    std::vector<std::string> FRecebidos;
};

}  // namespace pedivia::teste
