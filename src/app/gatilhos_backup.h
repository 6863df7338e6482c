#pragma once
// The backup triggers: the FTP schedule (EMPRESAS.horario_bkp, read at start and checked at the start
// of every run of the iFood timer, also with iFood off), the Dropbox trigger of the cash registers
// closed today (every 10 seconds) and the manual Dropbox backup of the menu. The checks and the
// registers' flags run on the engine thread and its connection; the backups themselves run on the
// backup worker, one at a time, each on a database connection of its own, so that no order import
// ever waits for one. Their outcome comes back to the engine thread: a failure is handled there like
// any failure of the engine's work ("Erro de integração: …").
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "app/trabalhador_backup.h"
#include "backup/backup_ftp_config.h"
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

    // `dm` is the engine's connection; the panel shows the manual backup's progress.
    TGatilhosBackup(TDM& dm, IPainelLog* painel, TEngate engate);
    // Stops a backup in progress and waits for the worker.
    ~TGatilhosBackup();

    // The backup start-up step: reads horario_bkp; an empty one means no FTP backup in this run. Raises
    // when the text is not a schedule.
    void LerHorarioBackup();
    // One check of the FTP schedule. Two checks must pass after start and after each backup before the
    // next may start, so that one configured minute yields one backup.
    void BkpFTP();
    // A Dropbox backup: manual, or automatic when ExisteCaixaFechado answers true.
    void BackupDropBox(bool pIntegracaoManual);
    // True when a cash register closed today is not flagged as integrated yet; flags the first one.
    bool ExisteCaixaFechado();

    bool TemHorario() const { return FConfigBKP != nullptr; }
    bool BKPAtivo() const { return FBKPAtivo; }

private:
    void IniciarBackupFtp();
    bool Executar(TTipoBackup tipo, TTrabalho trabalho, TFim fim);

    TDM& FDM;
    IPainelLog* FPainel;
    TEngate FEngate;
    std::string Fhorarios;
    std::unique_ptr<TBackupFtpConfig> FConfigBKP;
    bool FBKPAtivo = false;
    int32_t Fcontador = 0;
    std::unique_ptr<TTrabalhadorBackup> FTrabalhador;
};

}  // namespace pedivia
