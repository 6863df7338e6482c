#include "servidor_ftp_sandbox.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

namespace {

// Debian's interpreter, which has python3-pyftpdlib; a python3 earlier in PATH may not.
constexpr const char* Python = "/usr/bin/python3";

}  // namespace

std::filesystem::path TServidorFtpSandbox::Script() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "servidor_ftp.py";
}

TServidorFtpSandbox::TServidorFtpSandbox(const TConfigFtp& config) {
    std::vector<std::string> linha = {Python,      Script().string(),
                                      "--pasta",   config.pasta.string(),
                                      "--porta",   std::to_string(config.porta),
                                      "--usuario", config.usuario,
                                      "--senha",   config.senha};
    if (config.listagemComPasta) linha.push_back("--nlst-com-pasta");
    std::vector<char*> argv;
    for (auto& a : linha) argv.push_back(a.data());
    argv.push_back(nullptr);

    int tubo[2];
    if (::pipe(tubo) != 0) throw std::runtime_error("pipe falhou");
    FPid = ::fork();
    if (FPid < 0) throw std::runtime_error("fork falhou");
    if (FPid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::dup2(tubo[1], STDOUT_FILENO);
        ::dup2(tubo[1], STDERR_FILENO);
        ::close(tubo[0]);
        ::close(tubo[1]);
        // The sandbox blocks these for its own waiting thread; the server must receive them.
        sigset_t sinais;
        sigemptyset(&sinais);
        ::sigprocmask(SIG_SETMASK, &sinais, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(tubo[1]);
    FLeitor = std::thread([this, d = tubo[0]] { Ler(d); });
    std::unique_lock trava(FTrava);
    FPronto.wait_for(trava, std::chrono::seconds(20), [this] { return FPorta != 0 || FFim; });
    if (FPorta == 0) {
        trava.unlock();
        Parar();
        throw std::runtime_error("o servidor FTP (" + Script().string() + ") não iniciou");
    }
}

TServidorFtpSandbox::~TServidorFtpSandbox() {
    Parar();
}

void TServidorFtpSandbox::Parar() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
    if (FLeitor.joinable()) FLeitor.join();
}

void TServidorFtpSandbox::Ler(int descritor) {
    std::string pendente;
    char bloco[4096];
    ssize_t n;
    auto tratar = [this](const std::string& linha) {
        if (linha.rfind("FTP_PORTA=", 0) == 0) {
            std::lock_guard trava(FTrava);
            FPorta = std::stoi(linha.substr(10));
            FPronto.notify_all();
            return;
        }
        TServidorSandbox::Imprimir(linha);
    };
    while ((n = ::read(descritor, bloco, sizeof bloco)) > 0) {
        pendente.append(bloco, static_cast<size_t>(n));
        size_t fim;
        while ((fim = pendente.find('\n')) != std::string::npos) {
            tratar(pendente.substr(0, fim));
            pendente.erase(0, fim + 1);
        }
    }
    if (!pendente.empty()) tratar(pendente);
    ::close(descritor);
    std::lock_guard trava(FTrava);
    FFim = true;
    FPronto.notify_all();
}

}  // namespace pedivia::sandbox
