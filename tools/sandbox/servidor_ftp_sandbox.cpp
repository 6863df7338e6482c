/*
 * Runs an FTP server script as a child process and learns its port from the script's own output.
 * The constructor turns the settings into command-line arguments, then blocks until the line
 * callback has stored a port or the end callback has set FFim, both under FTrava. Lines that
 * announce no port go to the sandbox's shared console printer.
 */
#include "servidor_ftp_sandbox.h"

#include <stdexcept>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

namespace {

// Debian's interpreter, which has python3-pyftpdlib; a python3 earlier in PATH may not.
constexpr const char* Python = "/usr/bin/python3";

}  // namespace

std::filesystem::path TServidorFtpSandbox::Script() {
    // Resolved from the running executable, not from the working directory, so the sandbox can be
    // launched from any folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "servidor_ftp.py";
}

TServidorFtpSandbox::TServidorFtpSandbox(const TConfigFtp& config) {
    std::vector<std::string> linha = {Python,      Script().string(),
                                      "--pasta",   config.pasta.string(),
                                      "--porta",   std::to_string(config.porta),
                                      "--usuario", config.usuario,
                                      "--senha",   config.senha};
    if (config.listagemComPasta) linha.emplace_back("--nlst-com-pasta");
    if (!config.falhaEnvio.empty()) linha.insert(linha.end(), {"--falha-envio", config.falhaEnvio});
    FProcesso = std::make_unique<TProcessoComSaida>(
        linha, [this](const std::string& l) { Tratar(l); },
        [this] {
            std::lock_guard trava(FTrava);
            FFim = true;
            FPronto.notify_all();
        });
    std::unique_lock trava(FTrava);
    FPronto.wait_for(trava, std::chrono::seconds(20), [this] { return FPorta != 0 || FFim; });
    if (FPorta == 0) {
        // The callbacks take FTrava too, so it is released before the child is stopped; a callback
        // blocked on it could hold the stop back.
        trava.unlock();
        FProcesso->Parar();
        throw std::runtime_error("o servidor FTP (" + Script().string() + ") não iniciou");
    }
}

void TServidorFtpSandbox::Tratar(const std::string& linha) {
    if (linha.rfind("FTP_PORTA=", 0) == 0) {
        std::lock_guard trava(FTrava);
        // The prefix has 10 characters: "FTP_PORTA=2121" leaves "2121".
        FPorta = std::stoi(linha.substr(10));
        FPronto.notify_all();
        return;
    }
    TServidorSandbox::Imprimir(linha);
}

}  // namespace pedivia::sandbox
