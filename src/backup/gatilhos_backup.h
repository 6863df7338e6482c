#pragma once
// The backup triggers: the FTP schedule (EMPRESAS.horario_bkp, read at start and checked at the start
// of every run of the iFood timer, also with iFood off), the Dropbox trigger of the cash registers
// closed today (every 10 seconds) and the manual Dropbox backup of the menu. The checks and the
// registers' flags run on the engine thread and its connection; the backups themselves run on the
// backup worker, one at a time, each on a database connection of its own, so that no order import
// ever waits for one. A failed backup writes "Backup <FTP|DropBox> falhou: <motivo>" to the backup log
// "BKP\" and shows it in the panel; then it is handled like any failure of the engine's work ("Erro de
// integração: …"). A register is flagged once its backup is on Dropbox; after a failed automatic
// backup the next one waits 30 minutes.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "backup/backup_ftp_config.h"
#include "backup/trabalhador_backup.h"
#include "common/data_hora.h"
#include "common/painel_log.h"

namespace pedivia {

class TDM;

class TGatilhosBackup {
public:
    enum class TTipoBackup { Ftp, DropBox };
    using TTrabalho = TTrabalhadorBackup::TTrabalho;
    // Runs on the engine thread with the job's outcome; raises the job's failure, if any.
    using TFim = std::function<void(std::exception_ptr falha, const std::string& resultado)>;

    struct TEngate {
        // Runs work on the engine thread, under its failure handling, once the engine is free.
        std::function<void(std::function<void()>)> NoMotor;
        // The local time; the schedule compares its "hh:mm", the register check takes its day.
        std::function<TDateTime()> Agora = [] { return TDateTime::Agora(); };
        // Hands a job to the worker, with what runs when it has ended; false when one of the same kind
        // is waiting already. Empty: the triggers' own backup worker.
        std::function<bool(TTipoBackup, TTrabalho, TFim)> Executar;
    };

    // `dm` is the engine's connection; the panel shows the manual backup's progress and every failure.
    TGatilhosBackup(TDM& dm, IPainelLog* painel, TEngate engate);
    // Stops a backup in progress and waits for the worker.
    ~TGatilhosBackup();

    // The backup start-up step: reads horario_bkp; an empty one means no FTP backup in this run. Raises
    // when the text is not a schedule.
    void LerHorarioBackup();
    // One check of the FTP schedule. Two checks must pass after start and after each backup before the
    // next may start, so that one configured minute yields one backup.
    void BkpFTP();
    // A Dropbox backup: manual, or automatic for the register ExisteCaixaFechado gives, flagged once its
    // backup was uploaded. An automatic one waits while another is under way, for 30 minutes after one
    // failed, and while Dropbox is not configured (which it says once).
    void BackupDropBox(bool pIntegracaoManual);
    // The first cash register closed today that is not flagged as integrated yet, if any.
    std::optional<int32_t> ExisteCaixaFechado();

    bool TemHorario() const { return FConfigBKP != nullptr; }
    bool BKPAtivo() const { return FBKPAtivo; }

private:
    void IniciarBackupFtp();
    void MarcarCaixa(int32_t caixa);
    bool Executar(TTipoBackup tipo, TTrabalho trabalho, TFim fim);

    TDM& FDM;
    IPainelLog* FPainel;
    TEngate FEngate;
    std::string Fhorarios;
    std::unique_ptr<TBackupFtpConfig> FConfigBKP;
    bool FBKPAtivo = false;
    int32_t Fcontador = 0;
    bool FDropBoxEmCurso = false;                       // an automatic Dropbox backup is queued or running
    std::optional<TDateTime> FProximaTentativaDropBox;  // after a failed one
    std::unique_ptr<TTrabalhadorBackup> FTrabalhador;
};

}  // namespace pedivia
