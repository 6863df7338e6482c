/*
 * Runs the FTP backup as a fixed chain: write the script, dump and archive, send, clean up.
 * GerarBat sets the base name from which the later steps build their paths, so it must come first.
 * A step reports failure by raising; Execute logs the reason, removes the temporary files and
 * passes the exception on. The local archive stays in the dump folder after success and after a
 * failed transfer alike.
 */
#include "backup/backup_ftp.h"

#include <atomic>
#include <stdexcept>

#include "backup/ftp.h"
#include "common/configuracao.h"
#include "common/formato_regional.h"
#include "common/log_diario.h"
#include "db/dm.h"

namespace pedivia {

namespace {

TOrigemDump OrigemFtp(const TParametrosConexao& conexao) {
    std::string banco = Configuracao(TChaveConfiguracao::BackupFtpDatabase);
    // An empty setting falls back to the default of its definition, not to the connection's
    // database as in the Dropbox dump.
    if (banco.empty()) banco = DefinicaoConfiguracao(TChaveConfiguracao::BackupFtpDatabase).padrao;
    std::string senha = Configuracao(TChaveConfiguracao::BackupFtpDatabasePassword);
    if (senha.empty()) senha = conexao.senha;
    return OrigemDump(conexao, std::move(banco), std::move(senha));
}

std::string Caminho(const std::filesystem::path& semExtensao, const char* extensao) {
    // Appends to the text and replaces nothing, so the base name stays whole whatever it contains.
    return semExtensao.string() + extensao;
}

}  // namespace

TBackupFtp::TBackupFtp(TDM& dm, std::stop_token parar)
    : FDM(dm),
      FRaiz(PastaDump()),
      FParar(parar),
      FDump(dm, OrigemFtp(dm.conexao.Parametros()), std::move(parar)) {}

void TBackupFtp::ExibirLog(std::string_view msg) const {
    GravarLog(msg, AreaLogBackup);
    // The qualification is needed: the member of the same name hides the free function.
    pedivia::ExibirLog(memo, msg);
}

void TBackupFtp::Execute() {
    if (!TFTP::Configurado()) {
        // Static, hence shared by every instance; test_and_set answers false to the first caller
        // only, and that one writes the line.
        static std::atomic_flag avisado;
        if (!avisado.test_and_set())
            ExibirLog("FTP não configurado ([ftp] server vazio): nenhum BKP enviado");
        return;
    }
    try {
        FFuncoes.DeleteFileOld(PastaLog(AreaLogBackup), 10, "txt");
        ExibirLog("iniciando BKP");
        GerarBat();
        Compactar();
        EnviarFTP();
        Deletar();
        ExibirLog("BKP Finalizado");
    } catch (const std::exception& e) {
        ExibirLog(std::string("falha no BKP: ") + e.what());
        // Called on FDump directly, which leaves out the progress line that Deletar would log
        // after the failure.
        FDump.Deletar();
        throw;
    }
}

void TBackupFtp::GerarBat() {
    ExibirLog("Iniciando a geração o arquivo .bat para bpk");
    FNomeArquivo = FRaiz / ("Backup_" + CarimboBackup(TDateTime::Agora()));
    const std::filesystem::path script = FDump.GerarScript(Caminho(FNomeArquivo, ".backup"));
    ExibirLog("Arquivo gerado com sucesso em " + script.string());
}

void TBackupFtp::Compactar() {
    ExibirLog("Iniciando bkp da base de dados");
    // Raises unless pg_dump left a valid dump, so the archive is never built from a failed run.
    FDump.Executar(FFuncoes);
    ExibirLog("BKP Criado");
    ExibirLog("Iniciando compactação do bpk");
    FFuncoes.CriarZipFile(Caminho(FNomeArquivo, ".zip"), Caminho(FNomeArquivo, ".backup"));
    ExibirLog("Compactação finalizada em : " + Caminho(FNomeArquivo, ".zip"));
    PodarArquivosLocais();
}

void TBackupFtp::EnviarFTP() {
    ExibirLog("Preparando para enviar arquivo para o FTP");
    TFTP ftp(FDM, memo, FParar);
    ftp.Conectar();
    const std::string arquivo = Caminho(FNomeArquivo, ".zip");
    if (!ftp.EnviarArquivo(arquivo))
        throw std::runtime_error("o arquivo " + arquivo +
                                 " não foi enviado para o FTP: " + ftp.UltimaFalha());
    // Only now that the new archive is there whole may the old ones go.
    ftp.ApagarAntigos();
    // Reached only when sending and pruning have both returned without raising, so the recorded
    // day stands for a finished upload.
    TQuery registro(FDM.conexao);
    registro.SQL("UPDATE EMPRESAS SET DATA_ENVIO_FTP = :DATA WHERE EMP_001=1");
    registro.ParamByName("DATA").AsString(regional::DataCurta(TDateTime::Hoje()));
    registro.ExecSQL();
    ExibirLog("Finalizado o envio do arquivo para FTP");
}

void TBackupFtp::Deletar() {
    ExibirLog("Deletando Arquivos temporários");
    FDump.Deletar();
}

}  // namespace pedivia
