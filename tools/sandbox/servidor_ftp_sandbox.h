#pragma once
// The sandbox's FTP server: servidor_ftp.py (pyftpdlib) run beside the sandbox as a child process on
// 127.0.0.1, with one account whose home is a folder of the caller. Its lines are printed like the
// sandbox's own; it stops with the sandbox.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "platform/processo_com_saida.h"

namespace pedivia::sandbox {

struct TConfigFtp {
    std::filesystem::path pasta;  // the account's home
    int porta = 0;                // 0: a free one
    std::string usuario;
    std::string senha;
    bool listagemComPasta = false;  // "NLST pasta" answers "pasta/nome", as some servers do
    std::string falhaEnvio;         // "recusar": every upload refused; "cortar": cut after 1 KiB
};

class TServidorFtpSandbox {
public:
    // Starts the server and waits for its port; raises std::runtime_error when it does not start.
    explicit TServidorFtpSandbox(const TConfigFtp& config);
    TServidorFtpSandbox(const TServidorFtpSandbox&) = delete;
    TServidorFtpSandbox& operator=(const TServidorFtpSandbox&) = delete;

    int Porta() const { return FPorta; }

    // servidor_ftp.py beside the sandbox's program file.
    static std::filesystem::path Script();

private:
    // One line of the server: its port, or a line printed like the sandbox's own.
    void Tratar(const std::string& linha);

    int FPorta = 0;
    std::mutex FTrava;
    std::condition_variable FPronto;
    bool FFim = false;
    std::unique_ptr<TProcessoComSaida> FProcesso;  // last: its lines reach the members above
};

}  // namespace pedivia::sandbox
