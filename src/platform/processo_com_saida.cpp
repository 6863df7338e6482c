/*
 * Runs a child whose standard output and error share one pipe, which a reader thread splits into
 * lines until the pipe closes. The constructor forks and then starts that thread; stopping signals
 * the child, reaps it and only then joins the thread. Both callbacks run on the joined thread, so
 * neither may call Parar or destroy the object.
 */
#include "platform/processo_com_saida.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace pedivia {

TProcessoComSaida::TProcessoComSaida(const std::vector<std::string>& argumentos, TLinha linha,
                                     std::function<void()> fim)
    : FLinha(std::move(linha)), FFim(std::move(fim)) {
    if (argumentos.empty()) throw std::runtime_error("nenhum programa informado");
    // execv wants writable pointers, so argv points into this copy; both are built before fork,
    // since the child of a threaded process should not allocate.
    std::vector<std::string> copia = argumentos;
    std::vector<char*> argv;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);

    int tubo[2];
    if (::pipe(tubo) != 0) throw std::runtime_error("pipe falhou");
    FPid = ::fork();
    if (FPid < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        throw std::runtime_error("fork falhou");
    }
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(tubo[1], STDOUT_FILENO);
        ::dup2(tubo[1], STDERR_FILENO);
        ::close(tubo[0]);
        ::close(tubo[1]);
        // A thread here may have blocked the signals it waits for; the child must receive them.
        sigset_t sinais;
        sigemptyset(&sinais);
        ::sigprocmask(SIG_SETMASK, &sinais, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(tubo[1]);
    // Ler meets the end of the output only when every write end is closed, hence the close just
    // before.
    FLeitor = std::thread([this, d = tubo[0]] { Ler(d); });
}

TProcessoComSaida::~TProcessoComSaida() {
    Parar();
}

int TProcessoComSaida::Parar() {
    if (FPid <= 0) return -1;
    ::kill(FPid, SIGTERM);
    int status = 0;
    ::waitpid(FPid, &status, 0);
    // A later call, the destructor's included, then returns at the first test and cannot signal a
    // pid the system has reused.
    FPid = -1;
    if (FLeitor.joinable()) FLeitor.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TProcessoComSaida::Ler(int descritor) {
    std::string pendente;
    char bloco[4096];
    ssize_t n;
    while ((n = ::read(descritor, bloco, sizeof bloco)) > 0) {
        pendente.append(bloco, static_cast<size_t>(n));
        size_t fim;
        // Blocks "ab\ncd" and "ef\n" give the lines "ab" and "cdef": an unfinished line waits in
        // pendente.
        while ((fim = pendente.find('\n')) != std::string::npos) {
            FLinha(pendente.substr(0, fim));
            pendente.erase(0, fim + 1);
        }
    }
    ::close(descritor);
    if (!pendente.empty()) FLinha(pendente);
    FFim();
}

}  // namespace pedivia
