#pragma once
// A helper program run as a child whose standard output and error are read line by line while it runs:
// a server that prints its port at start and its log afterwards. The child gets SIGTERM when this
// process dies (even without its destructors) and when the object goes away.
#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pedivia {

class TProcessoComSaida {
public:
    using TLinha = std::function<void(const std::string&)>;

    // Starts argumentos[0] (a path: no PATH lookup) with no signal blocked. `linha` gets each line of its
    // output as it comes (the last one even without a line end) and `fim` is called once the output has
    // ended, both on a thread of this object. A program that cannot be run ends at once with status 127.
    // Raises std::runtime_error when no child can be started.
    TProcessoComSaida(const std::vector<std::string>& argumentos, TLinha linha, std::function<void()> fim);
    // Stops it as Parar does.
    ~TProcessoComSaida();
    TProcessoComSaida(const TProcessoComSaida&) = delete;
    TProcessoComSaida& operator=(const TProcessoComSaida&) = delete;

    // Sends SIGTERM, waits for the child and its last line; answers its exit status (-1 when a signal
    // ended it, or when it was already stopped).
    int Parar();

private:
    void Ler(int descritor);

    pid_t FPid = -1;
    TLinha FLinha;
    std::function<void()> FFim;
    std::thread FLeitor;
};

}  // namespace pedivia
