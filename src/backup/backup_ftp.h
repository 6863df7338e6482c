#pragma once
// TBackupFtp, the FTP backup job: dumps the database [backup] ftp_database (default "LOJAMESTRE") with
// the password [backup] ftp_database_password (empty: the connection's), archives the dump with the
// settings files, prunes the dump folder's old archives, sends the archive to the FTP server, prunes
// the server's old archives once it is there, records the day of the upload in
// EMPRESAS.DATA_ENVIO_FTP and removes its temporary files. Each step is a line of the daily log "BKP\".
// Runs whole on the caller's thread, on the connection it is given.
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "backup/dump_banco.h"
#include "common/funcoes_ifood.h"
#include "common/painel_log.h"

namespace pedivia {

class TDM;

inline constexpr std::string_view AreaLogBackup = "BKP\\";

class TBackupFtp {
public:
    // `dm` is the job's own connection. A stop requested while the dump or the upload runs ends them.
    explicit TBackupFtp(TDM& dm, std::stop_token parar = {});

    // The whole job. Without [ftp] server it only says so in its log (once per run of the program) and
    // does nothing. A failed step — no pg_dump, a refused password, an unknown database, no FTP
    // connection, a transfer that did not complete — is logged as "falha no BKP: " and its reason,
    // removes the temporary files and raises; DATA_ENVIO_FTP is written only after a completed transfer.
    void Execute();

    void GerarBat();
    void Compactar();
    void EnviarFTP();
    void Deletar();
    // A line in the daily log "BKP\" and, when there is one, in the panel.
    void ExibirLog(std::string_view msg) const;

    // The dump's path without extension, set when the script is written.
    const std::filesystem::path& NomeArquivo() const { return FNomeArquivo; }

    IPainelLog* memo = nullptr;

private:
    TDM& FDM;
    std::filesystem::path FRaiz;
    std::stop_token FParar;
    TFuncoesIFood FFuncoes;
    TDumpBanco FDump;
    std::filesystem::path FNomeArquivo;
};

}  // namespace pedivia
