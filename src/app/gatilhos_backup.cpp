/*
 * Decides on the engine thread when a backup is due, then hands over a pair: a job for the worker,
 * carrying a copy of the connection parameters, and an ending that returns through NoMotor. The
 * FTP path needs LerHorarioBackup first and then repeated BkpFTP checks, whose counter is also
 * adjusted by the ending of a failed job. The Dropbox path has no schedule: it starts on manual
 * request or when a closed register is found.
 */
#include "app/gatilhos_backup.h"

#include <atomic>
#include <stdexcept>

#include "backup/backup.h"
#include "backup/backup_dropbox.h"
#include "backup/backup_ftp.h"
#include "common/log_diario.h"
#include "db/dm.h"
#include "db/sql.h"

namespace pedivia {

namespace {

const char* NomeTipo(TGatilhosBackup::TTipoBackup tipo) {
    return tipo == TGatilhosBackup::TTipoBackup::Ftp ? "ftp" : "dropbox";
}

// Needs a non-null exception_ptr, since rethrowing a null one is undefined; the caller tests it
// first.
std::string Mensagem(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "exceção desconhecida";
    }
}

// The FTP backup job, on the worker, on a connection of its own.
std::string BackupFtpNoTrabalhador(const TParametrosConexao& parametros, std::stop_token parar) {
    TDM dm(parametros);
    TBackupFtp(dm, std::move(parar)).Execute();
    return "";
}

// The Dropbox backup, on the worker, on a connection of its own: dump, fresh token, upload, removal of
// the oldest copies, removal of the temporary files. Answers what it did, for the panel.
std::string BackupDropBoxNoTrabalhador(const TParametrosConexao& parametros, std::stop_token parar) {
    if (!TBackUpDropBox::Configurado()) {
        const std::string aviso =
            "DropBox não configurado ([dropbox] app_key, app_secret e refresh_token): nenhum backup enviado";
        // Static, so the log gets the notice once per process, while each call still returns the
        // text.
        static std::atomic_flag avisado;
        if (!avisado.test_and_set()) GravarLog(aviso, "BKP_FTP\\");
        return aviso;
    }
    TDM dm(parametros);
    TBackUpDropBox dropbox(dm);
    TBackup backup(dm, std::move(parar));
    try {
        const std::string arquivo = backup.Execute();
        dropbox.RefreshToken();
        const bool enviado = dropbox.UploadFile(arquivo);
        dropbox.DeleteFile();
        backup.Deletar();
        // This throw lands in the catch below, so Deletar runs a second time on that path.
        if (!enviado) throw std::runtime_error("o arquivo " + arquivo + " não foi enviado para o DropBox");
        return "Backup DropBox concluído: " + arquivo + " enviado";
    } catch (...) {
        backup.Deletar();
        throw;
    }
}

}  // namespace

TGatilhosBackup::TGatilhosBackup(TDM& dm, IPainelLog* painel, TEngate engate)
    : FDM(dm), FPainel(painel), FEngate(std::move(engate)) {
    // With an Executar hook supplied no worker exists, and FTrabalhador stays null.
    if (!FEngate.Executar) FTrabalhador = std::make_unique<TTrabalhadorBackup>();
}

TGatilhosBackup::~TGatilhosBackup() = default;

bool TGatilhosBackup::Executar(TTipoBackup tipo, TTrabalho trabalho, TFim fim) {
    if (FEngate.Executar) return FEngate.Executar(tipo, std::move(trabalho), std::move(fim));
    // The worker's callback only forwards the outcome; fim itself touches the triggers' fields and
    // so must run through NoMotor.
    return FTrabalhador->Enfileirar(NomeTipo(tipo), std::move(trabalho),
                                    [noMotor = FEngate.NoMotor, fim = std::move(fim)](
                                        std::exception_ptr falha, const std::string& resultado) {
                                        noMotor([fim, falha, resultado] { fim(falha, resultado); });
                                    });
}

void TGatilhosBackup::LerHorarioBackup() {
    TQuery& qry = FDM.qry;
    qry.SQL(
        "select IntegrarProdutosJuntoComAsVendas, horario_bkp, TEMPO_ENVIAR_VENDA from empresas where "
        "emp_001 = 1");
    qry.Open();
    Fhorarios = qry.IsEmpty() ? "" : qry.FieldByName("horario_bkp").AsString();
    // qry is shared with the engine's other work, so it is closed before anything else happens.
    qry.Close();
    if (Fhorarios.empty()) return;
    // Assigned only after parsing succeeds: a text that raises leaves the previous configuration
    // and counter untouched.
    FConfigBKP = TBackupFtpConfig::FromJsonString(Fhorarios);
    FBKPAtivo = false;
    Fcontador = 0;
}

void TGatilhosBackup::BkpFTP() {
    if (!FConfigBKP) return;
    // Starts are held back below 60. After a reset to 0, the next check gives 30 and is skipped;
    // the one after gives 60 and may start a backup.
    Fcontador += 30;
    FBKPAtivo = Fcontador < 60;
    // Matching is by text, to the minute, so a minute in which no check runs is not made up later.
    const std::string agora = FormatarDataHora("hh:nn", FEngate.Agora());
    for (const THorario* horario : {&FConfigBKP->hora1(), &FConfigBKP->hora2(), &FConfigBKP->hora3()}) {
        if (FBKPAtivo || horario->Ativo() != 1 || horario->Hora() != agora) continue;
        IniciarBackupFtp();
        // Makes the rest of the loop skip, so two slots set to the same minute start one backup.
        FBKPAtivo = true;
        Fcontador = 0;
    }
}

void TGatilhosBackup::IniciarBackupFtp() {
    // Read before BkpFTP resets the counter, so it is at least 60. If the job fails before another
    // check, 0 + 60 is restored and the next check reaches 90, which is not held back.
    const int32_t contados = Fcontador;
    const bool naFila = Executar(
        TTipoBackup::Ftp,
        [parametros = FDM.conexao.Parametros()](std::stop_token parar) {
            return BackupFtpNoTrabalhador(parametros, std::move(parar));
        },
        [this, contados](std::exception_ptr falha, const std::string&) {
            if (!falha) return;
            // As if the schedule had never been reset for this run: the same minute may try again.
            Fcontador += contados;
            std::rethrow_exception(falha);
        });
    if (!naFila)
        GravarLog("Outro BKP para o FTP já aguarda a vez; este horário não gera um segundo", AreaLogBackup);
}

bool TGatilhosBackup::ExisteCaixaFechado() {
    const TDateTime agora = FEngate.Agora();
    const std::string dia = FormatarDataHora("yyyy-mm-dd", agora);
    const std::string sql = TSQL(FDM.conexao).SelectCaixaFechado(" AND INTEGRADO = FALSE");
    std::string textoLog = sql;
    // Only the logged copy gets the date written in; the query below binds it as a parameter.
    if (const size_t p = textoLog.find(":DATA"); p != std::string::npos)
        textoLog.replace(p, 5, "'" + dia + "'");
    GravarLog(textoLog);
    TQuery caixas(FDM.conexao);
    caixas.SQL(sql);
    caixas.ParamByName("DATA").AsDate(agora);
    caixas.Open();
    if (caixas.IsEmpty()) return false;
    TQuery marcar(FDM.conexao);
    marcar.SQL(TSQL(FDM.conexao).UpdateCaixa());
    // Flags a single register per call, before the backup is queued, so the next check does not
    // start another for the same one. Two closed registers therefore trigger two checks in turn.
    marcar.ParamByName("ID_CAIXA").AsInteger(caixas.FieldByName("ID_CAIXA").AsInteger());
    marcar.ParamByName("INTEGRADO").AsBoolean(true);
    marcar.ExecSQL();
    return true;
}

void TGatilhosBackup::BackupDropBox(bool pIntegracaoManual) {
    // A manual request short-circuits here and leaves the registers' flags as they are.
    if (!pIntegracaoManual && !ExisteCaixaFechado()) return;
    const bool naFila = Executar(
        TTipoBackup::DropBox,
        [parametros = FDM.conexao.Parametros()](std::stop_token parar) {
            return BackupDropBoxNoTrabalhador(parametros, std::move(parar));
        },
        [this, pIntegracaoManual](std::exception_ptr falha, const std::string& resultado) {
            if (pIntegracaoManual)
                ExibirLog(FPainel, falha ? "Backup DropBox não concluído: " + Mensagem(falha) : resultado);
            // Rethrown even after the panel has shown it, so that the engine's failure handling
            // also sees it.
            if (falha) std::rethrow_exception(falha);
        });
    if (pIntegracaoManual)
        ExibirLog(FPainel, naFila ? "Backup DropBox iniciado" : "Backup DropBox já aguarda a vez");
}

}  // namespace pedivia
