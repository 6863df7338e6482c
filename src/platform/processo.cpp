#include "platform/processo.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace pedivia {

namespace {

// posix_spawn attributes and argv for one start; the child begins with default signal handling and an
// empty signal mask, whatever this process has set up for itself.
class TInicio {
  public:
    TInicio(const std::vector<std::string>& argumentos, bool novaSessao) {
        if (argumentos.empty() || argumentos[0].empty())
            throw std::system_error(ENOENT, std::generic_category(), "Nenhum programa informado");
        for (const std::string& a : argumentos) FArgv.push_back(const_cast<char*>(a.c_str()));
        FArgv.push_back(nullptr);
        posix_spawnattr_init(&FAtributos);
        sigset_t vazio, todos;
        sigemptyset(&vazio);
        sigfillset(&todos);
        posix_spawnattr_setsigmask(&FAtributos, &vazio);
        posix_spawnattr_setsigdefault(&FAtributos, &todos);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (novaSessao) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&FAtributos, flags);
    }
    ~TInicio() { posix_spawnattr_destroy(&FAtributos); }
    TInicio(const TInicio&) = delete;
    TInicio& operator=(const TInicio&) = delete;

    pid_t Iniciar() {
        pid_t pid = 0;
        int erro = posix_spawnp(&pid, FArgv[0], nullptr, &FAtributos, FArgv.data(), environ);
        if (erro != 0)
            throw std::system_error(erro, std::generic_category(),
                                    std::string("Não foi possível iniciar ") + FArgv[0]);
        return pid;
    }

  private:
    std::vector<char*> FArgv;
    posix_spawnattr_t FAtributos;
};

int Esperar(pid_t pid) {
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    if (WIFEXITED(estado)) return WEXITSTATUS(estado);
    if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
    return -1;
}

}  // namespace

int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos) {
    TInicio inicio(argumentos, false);
    return Esperar(inicio.Iniciar());
}

void IniciarProcessoDesanexado(const std::vector<std::string>& argumentos) {
    TInicio inicio(argumentos, true);
    pid_t pid = inicio.Iniciar();
    std::thread([pid] {
        try {
            Esperar(pid);
        } catch (const std::system_error&) {
        }
    }).detach();
}

}  // namespace pedivia
