#pragma once
// The sandbox's FTP server: servidor_ftp.py (pyftpdlib) run beside the sandbox as a child process on
// 127.0.0.1, with one account whose home is a folder of the caller. Its lines are printed like the
// sandbox's own; it stops with the sandbox.
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace pedivia::sandbox {

struct TConfigFtp {
    std::filesystem::path pasta;  // the account's home
    int porta = 0;                // 0: a free one
    std::string usuario;
    std::string senha;
    bool listagemComPasta = false;  // "NLST pasta" answers "pasta/nome", as some servers do
};

class TServidorFtpSandbox {
public:
    // Starts the server and waits for its port; raises std::runtime_error when it does not start.
    explicit TServidorFtpSandbox(const TConfigFtp& config);
    ~TServidorFtpSandbox();
    TServidorFtpSandbox(const TServidorFtpSandbox&) = delete;
    TServidorFtpSandbox& operator=(const TServidorFtpSandbox&) = delete;

    int Porta() const { return FPorta; }

    // servidor_ftp.py beside the sandbox's program file.
    static std::filesystem::path Script();

private:
    void Ler(int descritor);
    void Parar();

    pid_t FPid = -1;
    int FPorta = 0;
    std::thread FLeitor;
    std::mutex FTrava;
    std::condition_variable FPronto;
    bool FFim = false;
};

}  // namespace pedivia::sandbox
