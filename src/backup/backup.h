#pragma once
// TBackup, the Dropbox dump: dumps the database [backup] dropbox_database (empty: the connection's) with
// the connection's password and archives the dump with the settings files in the dump folder, for the
// caller to upload; then prunes the dump folder's old archives. Writes no log lines of its own.
#include <filesystem>
#include <stop_token>
#include <string>

#include "backup/dump_banco.h"
#include "common/funcoes_ifood.h"

namespace pedivia {

class TDM;

class TBackup {
public:
    // `dm` is the job's own connection. A stop requested while pg_dump runs ends it.
    explicit TBackup(TDM& dm, std::stop_token parar = {});

    // Dumps and archives; answers the archive's file name, "Backup_" + stamp + ".zip", without folder.
    // Raises, with pg_dump's reason, when no complete dump was made: nothing is archived then.
    std::string Execute();
    // Deletes the script and the dump; the archive stays.
    void Deletar();

private:
    std::filesystem::path FRaiz;
    std::string FNomeArquivo;
    TFuncoesIFood FFuncoes;
    TDumpBanco FDump;
};

}  // namespace pedivia
