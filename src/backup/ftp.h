#pragma once
// TFTP: sends backup archives to the FTP server ([ftp] server, port, user, password, connect_timeout)
// into the store's folder (LerPastaRemota) and keeps there the archives of the last 24 hours, and
// always the newest one. An archive is sent as "<name>.parcial" and renamed once the server has it
// whole. libcurl's FTP: passive mode, binary transfers, one control connection kept for the object's
// life.
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/painel_log.h"

namespace pedivia {

class TDM;

// The FTP account of the installation.
struct TConfigFtp {
    std::string servidor;
    int porta = 21;
    std::string usuario;
    std::string senha;
    long tempoConexaoSegundos = 1200;
};

class TFTP {
public:
    // Applies the settings and reads the store's folder name from the database. A stop requested
    // during a transfer aborts it.
    explicit TFTP(TDM& dm, IPainelLog* painel = nullptr, std::stop_token parar = {});
    ~TFTP();
    TFTP(const TFTP&) = delete;
    TFTP& operator=(const TFTP&) = delete;

    // Whether [ftp] server is set: without it there is nowhere to send backups.
    static bool Configurado();

    // Logs in, creates the folder when the listing came back empty and enters it. Raises
    // std::runtime_error when the server cannot be reached, the login fails or the folder cannot be
    // entered.
    void Conectar();
    // Stores the file (a full path) in the current folder as "<name>.parcial", renamed to its own name
    // once the transfer completed; a transfer that failed or was cut has its partial file deleted. Never
    // raises: a failure is shown, written to the main daily log as "TFTP.EnviarArquivo: " + message,
    // and answered false.
    bool EnviarArquivo(const std::string& Arq);
    // After an archive was sent whole: lists the store's folder and prunes it (DeletarFiles). A listing
    // that fails leaves the pruning to the next backup.
    void ApagarAntigos();
    // Deletes, from a name listing of the store's folder (names with or without the folder in front),
    // the backup archives "Backup_dd_mm_yyyy_hh_mm.zip" (and uploads of one left as ".parcial") stamped
    // more than 1440 minutes ago, except the newest archive. Any other entry, and any deletion the
    // server refuses, is left alone.
    void DeletarFiles(const std::vector<std::string>& listagem);
    // Reads the settings of [ftp] into the client; the kept connection is dropped.
    void ConfigurarComponente();
    // A line in the panel, when there is one.
    void ExibirLog(std::string_view msg) const;

    const std::string& Fantasia() const { return FFantasia; }
    // The message of the last failed EnviarArquivo.
    const std::string& UltimaFalha() const { return FUltimaFalha; }

    IPainelLog* memo;

private:
    struct TOperacao;
    // One exchange with the server on the kept connection; raises std::runtime_error with libcurl's or
    // the server's message.
    void Executar(const TOperacao& operacao);
    std::vector<std::string> ListarPasta();
    // Deletes an upload's partial file from the folder (an escaped path, "" or "pasta/"), if it can.
    void ApagarParcial(const std::string& pasta, const std::string& nome);
    std::string Endereco(std::string_view caminho) const;
    std::string Escapar(std::string_view segmento) const;

    TConfigFtp FConfig;
    std::string FFantasia;
    std::string FPastaAtual;  // the folder the transfers go to; empty: the login folder
    std::string FUltimaFalha;
    std::stop_token FParar;
    void* FFTP;  // libcurl's easy handle
};

}  // namespace pedivia
