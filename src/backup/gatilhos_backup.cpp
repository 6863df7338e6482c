#include "backup/gatilhos_backup.h"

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

// A failed automatic Dropbox backup is tried again after this long, not at every check.
constexpr int MinutosEntreTentativasDropBox = 30;

const char* NomeTipo(TGatilhosBackup::TTipoBackup tipo) {
    return tipo == TGatilhosBackup::TTipoBackup::Ftp ? "ftp" : "dropbox";
}

// The destination as the backup lines name it.
const char* Destino(TGatilhosBackup::TTipoBackup tipo) {
    return tipo == TGatilhosBackup::TTipoBackup::Ftp ? "FTP" : "DropBox";
}

// The line of every failed backup, in the backup log and in the panel.
std::string LinhaFalha(TGatilhosBackup::TTipoBackup tipo, const std::string& motivo) {
    return std::string("Backup ") + Destino(tipo) + " falhou: " + motivo;
}

std::string Mensagem(std::exception_ptr falha) {
    try {
        std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "exceção desconhecida";
    }
}

// Written once per run of the program, whoever asks.
std::string AvisoDropBoxNaoConfigurado() {
    const std::string aviso =
        "DropBox não configurado ([dropbox] app_key, app_secret e refresh_token): nenhum backup enviado";
    static std::atomic_flag avisado;
    if (!avisado.test_and_set()) GravarLog(aviso, "BKP_FTP\\");
    return aviso;
}

// A backup job on the worker: its failure, whatever it is (the connection too), is written to the
// backup log there, so that not even one ended by the program's end goes unrecorded.
std::string RegistrandoFalha(TGatilhosBackup::TTipoBackup tipo, const std::function<std::string()>& job) {
    try {
        return job();
    } catch (...) {
        GravarLog(LinhaFalha(tipo, Mensagem(std::current_exception())), AreaLogBackup);
        throw;
    }
}

// The FTP backup job, on the worker, on a connection of its own.
std::string BackupFtpNoTrabalhador(const TParametrosConexao& parametros, std::stop_token parar) {
    TDM dm(parametros);
    TBackupFtp(dm, std::move(parar)).Execute();
    return "";
}

// The Dropbox backup, on the worker, on a connection of its own: dump, fresh token, upload, removal of
// the oldest copies once the new one is there, removal of the temporary files. Answers what it did, for
// the panel; raises unless the archive was uploaded.
std::string BackupDropBoxNoTrabalhador(const TParametrosConexao& parametros, std::stop_token parar) {
    if (!TBackUpDropBox::Configurado()) return AvisoDropBoxNaoConfigurado();
    TDM dm(parametros);
    TBackUpDropBox dropbox(dm);
    TBackup backup(dm, std::move(parar));
    try {
        const std::string arquivo = backup.Execute();
        dropbox.RefreshToken();
        if (!dropbox.UploadFile(arquivo))
            throw std::runtime_error("o arquivo " + arquivo + " não foi enviado para o DropBox");
        dropbox.DeleteFile();
        backup.Deletar();
        return "Backup DropBox concluído: " + arquivo + " enviado";
    } catch (...) {
        backup.Deletar();
        throw;
    }
}

}  // namespace

TGatilhosBackup::TGatilhosBackup(TDM& dm, IPainelLog* painel, TEngate engate)
    : FDM(dm), FPainel(painel), FEngate(std::move(engate)) {
    if (!FEngate.Executar) FTrabalhador = std::make_unique<TTrabalhadorBackup>();
}

TGatilhosBackup::~TGatilhosBackup() = default;

bool TGatilhosBackup::Executar(TTipoBackup tipo, TTrabalho trabalho, TFim fim) {
    if (FEngate.Executar) return FEngate.Executar(tipo, std::move(trabalho), std::move(fim));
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
    qry.Close();
    if (Fhorarios.empty()) return;
    FConfigBKP = TBackupFtpConfig::FromJsonString(Fhorarios);
    FBKPAtivo = false;
    Fcontador = 0;
}

void TGatilhosBackup::BkpFTP() {
    if (!FConfigBKP) return;
    Fcontador += 30;
    FBKPAtivo = Fcontador < 60;
    const std::string agora = FormatarDataHora("hh:nn", FEngate.Agora());
    for (const THorario* horario : {&FConfigBKP->hora1(), &FConfigBKP->hora2(), &FConfigBKP->hora3()}) {
        if (FBKPAtivo || horario->Ativo() != 1 || horario->Hora() != agora) continue;
        IniciarBackupFtp();
        FBKPAtivo = true;
        Fcontador = 0;
    }
}

void TGatilhosBackup::IniciarBackupFtp() {
    const int32_t contados = Fcontador;
    const bool naFila = Executar(
        TTipoBackup::Ftp,
        [parametros = FDM.conexao.Parametros()](std::stop_token parar) {
            return RegistrandoFalha(TTipoBackup::Ftp,
                                    [&] { return BackupFtpNoTrabalhador(parametros, parar); });
        },
        [this, contados](std::exception_ptr falha, const std::string&) {
            if (!falha) return;
            ExibirLog(FPainel, LinhaFalha(TTipoBackup::Ftp, Mensagem(falha)));
            // As if the schedule had never been reset for this run: the same minute may try again.
            Fcontador += contados;
            std::rethrow_exception(falha);
        });
    if (!naFila)
        GravarLog("Outro BKP para o FTP já aguarda a vez; este horário não gera um segundo", AreaLogBackup);
}

std::optional<int32_t> TGatilhosBackup::ExisteCaixaFechado() {
    const TDateTime agora = FEngate.Agora();
    const std::string dia = FormatarDataHora("yyyy-mm-dd", agora);
    const std::string sql = TSQL(FDM.conexao).SelectCaixaFechado(" AND INTEGRADO = FALSE");
    std::string textoLog = sql;
    if (const size_t p = textoLog.find(":DATA"); p != std::string::npos)
        textoLog.replace(p, 5, "'" + dia + "'");
    GravarLog(textoLog);
    TQuery caixas(FDM.conexao);
    caixas.SQL(sql);
    caixas.ParamByName("DATA").AsDate(agora);
    caixas.Open();
    if (caixas.IsEmpty()) return std::nullopt;
    return caixas.FieldByName("ID_CAIXA").AsInteger();
}

void TGatilhosBackup::MarcarCaixa(int32_t caixa) {
    TQuery marcar(FDM.conexao);
    marcar.SQL(TSQL(FDM.conexao).UpdateCaixa());
    marcar.ParamByName("ID_CAIXA").AsInteger(caixa);
    marcar.ParamByName("INTEGRADO").AsBoolean(true);
    marcar.ExecSQL();
}

void TGatilhosBackup::BackupDropBox(bool pIntegracaoManual) {
    std::optional<int32_t> caixa;
    if (!pIntegracaoManual) {
        if (FDropBoxEmCurso || (FProximaTentativaDropBox && FEngate.Agora() < *FProximaTentativaDropBox))
            return;
        // Until it is configured, the registers wait unflagged for their backup.
        if (!TBackUpDropBox::Configurado()) {
            AvisoDropBoxNaoConfigurado();
            return;
        }
        caixa = ExisteCaixaFechado();
        if (!caixa) return;
    }
    const bool naFila = Executar(
        TTipoBackup::DropBox,
        [parametros = FDM.conexao.Parametros()](std::stop_token parar) {
            return RegistrandoFalha(TTipoBackup::DropBox,
                                    [&] { return BackupDropBoxNoTrabalhador(parametros, parar); });
        },
        [this, caixa](std::exception_ptr falha, const std::string& resultado) {
            if (caixa) FDropBoxEmCurso = false;
            if (falha) {
                ExibirLog(FPainel, LinhaFalha(TTipoBackup::DropBox, Mensagem(falha)));
                if (caixa)
                    FProximaTentativaDropBox = FEngate.Agora().SomarMinutos(MinutosEntreTentativasDropBox);
                std::rethrow_exception(falha);
            }
            // Flagged only now that its backup is on Dropbox.
            if (caixa)
                MarcarCaixa(*caixa);
            else
                ExibirLog(FPainel, resultado);
        });
    if (caixa)
        FDropBoxEmCurso = naFila;
    else
        ExibirLog(FPainel, naFila ? "Backup DropBox iniciado" : "Backup DropBox já aguarda a vez");
}

}  // namespace pedivia
