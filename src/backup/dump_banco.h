#pragma once
// The database dump both backup jobs make: the dump folder, the stamp of a run, the script "bkp.sh" that
// runs PostgreSQL's own pg_dump (custom format, large objects, verbose) and the check that it left a
// complete dump. The database password reaches pg_dump in its environment only, never in a file.
#include <filesystem>
#include <stop_token>
#include <string>

#include "common/data_hora.h"
#include "db/conexao.h"

namespace pedivia {

class TDM;
class TFuncoesIFood;

// "BKP_FTP" under the working folder: scripts, dumps and archives of both jobs.
std::filesystem::path PastaDump();

// The stamp of a run's files, "dd_mm_yyyy_hh_mm" (05_03_2024_02_30).
std::string CarimboBackup(TDateTime momento);

// Once a run's archive is made, whatever its destination: deletes the archives of the dump folder
// written two days ago or earlier. The new one, written today, always stays.
void PodarArquivosLocais();

// Where Debian keeps its PostgreSQL installations, one folder per major version holding bin/pg_dump.
inline const std::filesystem::path PastaInstalacoesPostgreSQL = "/usr/lib/postgresql";

// The pg_dump for a server of the given major version: [backup] pg_dump when set; otherwise that of the
// installation of the same major version, else of the oldest newer one (pg_dump reads older servers,
// never newer ones), else "pg_dump" found in PATH. Raises std::runtime_error when there is none.
std::filesystem::path LocalizarPgDump(int versaoPrincipal,
                                      const std::filesystem::path& instalacoes = PastaInstalacoesPostgreSQL);

// What a dump takes and how the server is reached.
struct TOrigemDump {
    std::string servidor;  // empty: libpq's default (the local socket)
    int porta = 5432;
    std::string usuario;
    std::string senha;  // handed to pg_dump in its environment
    std::string banco;
};

// The connection's server, port and user with the job's database and password.
TOrigemDump OrigemDump(const TParametrosConexao& conexao, std::string banco, std::string senha);

// The script's text: POSIX sh, every value quoted so that nothing in it is read by the shell.
std::string TextoScriptDump(const std::filesystem::path& pgDump, const TOrigemDump& origem,
                            const std::filesystem::path& arquivoDump);

class TDumpBanco {
public:
    // `dm` is the job's own connection, asked for the server's version; a stop requested while pg_dump
    // runs ends it.
    TDumpBanco(TDM& dm, TOrigemDump origem, std::stop_token parar = {});

    // Creates the dump folder when missing (readable by its owner only) and writes "bkp.sh" there for a
    // dump into `arquivoDump`; answers the script's path.
    std::filesystem::path GerarScript(const std::filesystem::path& arquivoDump);
    // Runs the script and waits for its end. Raises std::runtime_error with pg_dump's own reason unless
    // it ended well and left a complete dump.
    void Executar(const TFuncoesIFood& funcoes);
    // Deletes the script, pg_dump's messages and the dump file.
    void Deletar();

private:
    // pg_dump's error lines from its messages, or its last line.
    std::string MotivoFalha() const;

    TDM& FDM;
    TOrigemDump FOrigem;
    std::stop_token FParar;
    std::filesystem::path FScript;
    std::filesystem::path FArquivoDump;
};

}  // namespace pedivia
