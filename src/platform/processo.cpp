/*
 * Starts child programs through posix_spawnp and turns their end into one number. A TInicio
 * gathers argv, attributes, file actions and environment and must live until Iniciar has used
 * them. Iniciar answers a process id that has to be reaped once, by Esperar: on the calling thread
 * for the waiting functions, on a background thread for the detached start.
 */
#include "platform/processo.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace pedivia {

namespace {

// posix_spawn attributes and argv for one start; the child begins with default signal handling and an
// empty signal mask, whatever this process has set up for itself.
class TInicio {
public:
    TInicio(const std::vector<std::string>& argumentos, bool novaSessao, const TOpcoesProcesso& opcoes = {}) {
        if (argumentos.empty() || argumentos[0].empty())
            throw std::system_error(ENOENT, std::generic_category(), "Nenhum programa informado");
        // Only pointers are stored, so the caller's argumentos must stay alive and unchanged until
        // Iniciar returns.
        for (const std::string& a : argumentos) FArgv.push_back(const_cast<char*>(a.c_str()));
        FArgv.push_back(nullptr);
        posix_spawnattr_init(&FAtributos);
        sigset_t vazio, todos;
        sigemptyset(&vazio);
        sigfillset(&todos);
        posix_spawnattr_setsigmask(&FAtributos, &vazio);
        posix_spawnattr_setsigdefault(&FAtributos, &todos);
        // The mask and the default set above take effect only when their flags are given here.
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (novaSessao) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&FAtributos, flags);
        posix_spawn_file_actions_init(&FAcoes);
        if (!opcoes.Saida.empty()) {
            // A file left over with wider permissions must not receive the output.
            std::error_code ec;
            std::filesystem::remove(opcoes.Saida, ec);
            FSaida = opcoes.Saida.string();
            posix_spawn_file_actions_addopen(&FAcoes, 1, FSaida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // File actions run in the order added: descriptor 1 must already be the file when 2 is
            // made a copy of it.
            posix_spawn_file_actions_adddup2(&FAcoes, 1, 2);
        }
        MontarAmbiente(opcoes.Ambiente);
    }
    ~TInicio() {
        posix_spawn_file_actions_destroy(&FAcoes);
        posix_spawnattr_destroy(&FAtributos);
    }
    TInicio(const TInicio&) = delete;
    TInicio& operator=(const TInicio&) = delete;

    pid_t Iniciar() {
        pid_t pid = 0;
        int erro = posix_spawnp(&pid, FArgv[0], &FAcoes, &FAtributos, FArgv.data(),
                                FAmbiente.empty() ? environ : FAmbientePonteiros.data());
        if (erro != 0)
            throw std::system_error(erro, std::generic_category(),
                                    std::string("Não foi possível iniciar ") + FArgv[0]);
        return pid;
    }

private:
    // This process's environment with the given variables set or replaced; nothing when none is given.
    void MontarAmbiente(const std::vector<std::pair<std::string, std::string>>& variaveis) {
        if (variaveis.empty()) return;
        for (char** e = environ; *e; ++e) {
            std::string_view entrada(*e);
            const std::string_view nome = entrada.substr(0, entrada.find('='));
            bool substituida = false;
            for (const auto& [n, v] : variaveis) substituida = substituida || n == nome;
            if (!substituida) FAmbiente.emplace_back(entrada);
        }
        for (const auto& [nome, valor] : variaveis) FAmbiente.push_back(nome + "=" + valor);
        // Pointers are taken only once FAmbiente is complete, since a growing vector moves its
        // strings and would leave them dangling.
        for (std::string& e : FAmbiente) FAmbientePonteiros.push_back(e.data());
        FAmbientePonteiros.push_back(nullptr);
    }

    std::vector<char*> FArgv;
    posix_spawnattr_t FAtributos;
    posix_spawn_file_actions_t FAcoes;
    std::string FSaida;
    std::vector<std::string> FAmbiente;
    std::vector<char*> FAmbientePonteiros;
};

int Esperar(pid_t pid) {
    int estado = 0;
    while (::waitpid(pid, &estado, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    if (WIFEXITED(estado)) return WEXITSTATUS(estado);
    // A child ended by SIGTERM (15) gives 143, the same value as a program that exits with 143 by
    // itself.
    if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
    return -1;
}

}  // namespace

int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos) {
    TInicio inicio(argumentos, false);
    return Esperar(inicio.Iniciar());
}

int ExecutarProcessoEEsperar(const std::vector<std::string>& argumentos, const TOpcoesProcesso& opcoes) {
    TInicio inicio(argumentos, false, opcoes);
    const pid_t pid = inicio.Iniciar();
    {
        auto encerrar = [pid] { ::kill(pid, SIGTERM); };
        std::optional<std::stop_callback<decltype(encerrar)>> aoParar;
        // If the stop was already requested, the callback runs right here and the child gets
        // SIGTERM at once. A token that can never stop needs no callback.
        if (opcoes.Parar.stop_possible()) aoParar.emplace(opcoes.Parar, encerrar);
        // Waits for the end without reaping, so the stop can never signal a process id already reused.
        siginfo_t info{};
        // WNOWAIT leaves the ended child as a zombie, which keeps its process id taken. Leaving
        // this block destroys the callback, waiting for one running on another thread, and only
        // then does Esperar reap the child.
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0) {
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitid");
        }
    }
    return Esperar(pid);
}

void IniciarProcessoDesanexado(const std::vector<std::string>& argumentos) {
    TInicio inicio(argumentos, true);
    pid_t pid = inicio.Iniciar();
    // Only the process id is captured, as argumentos and inicio may be gone before the child ends.
    // A failed start has already raised in the caller; an exception leaving this thread would
    // terminate the program, so a failed wait is dropped, as is the exit status.
    std::thread([pid] {
        try {
            Esperar(pid);
        } catch (const std::system_error&) {
        }
    }).detach();
}

}  // namespace pedivia
