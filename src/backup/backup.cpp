/*
 * Makes a local archive of the Dropbox database in one call to Execute, which leaves the script
 * and the dump behind for the caller to remove with Deletar.
 */
#include "backup/backup.h"

#include "common/configuracao.h"
#include "db/dm.h"

namespace pedivia {

namespace {

TOrigemDump OrigemDropBox(const TParametrosConexao& conexao) {
    std::string banco = Configuracao(TChaveConfiguracao::BackupDropboxDatabase);
    if (banco.empty()) banco = conexao.banco;
    return OrigemDump(conexao, std::move(banco), conexao.senha);
}

}  // namespace

TBackup::TBackup(TDM& dm, std::stop_token parar)
    : FRaiz(PastaDump()), FDump(dm, OrigemDropBox(dm.conexao.Parametros()), std::move(parar)) {}

std::string TBackup::Execute() {
    FNomeArquivo = "Backup_" + CarimboBackup(TDateTime::Agora());
    const std::filesystem::path dump = FRaiz / (FNomeArquivo + ".backup");
    // GerarScript must come first, as it fixes the script and dump paths that Executar uses.
    // Executar raises on a bad dump, so neither the archive nor the pruning is reached.
    FDump.GerarScript(dump);
    FDump.Executar(FFuncoes);
    FFuncoes.CriarZipFile(FRaiz / (FNomeArquivo + ".zip"), dump);
    PodarArquivosLocais();
    return FNomeArquivo + ".zip";
}

void TBackup::Deletar() {
    FDump.Deletar();
}

}  // namespace pedivia
