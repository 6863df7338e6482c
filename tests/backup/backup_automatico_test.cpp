// The automatic backups as they run in the program: the triggers hand them to the backup worker, which
// makes a real dump with pg_dump and sends it to the sandbox's Dropbox or to an FTP server; the outcome
// comes back to the test's thread as it comes back to the engine. The clock is the test's.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "ambiente_backup.h"
#include "backup/dump_banco.h"
#include "backup/gatilhos_backup.h"
#include "backup/trabalhador_backup.h"
#include "db/database.h"
#include "db/dm.h"
#include "painel_teste.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using TTipo = TGatilhosBackup::TTipoBackup;

class BackupAutomatico : public teste::TAmbienteBackup {
protected:
    BackupAutomatico() {
        FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizzaria São João'");
        TDataBase(FDM).ExecutarQuerys();
    }

    std::unique_ptr<TGatilhosBackup> Gatilhos() {
        TGatilhosBackup::TEngate engate;
        engate.Agora = [this] { return FAgora; };
        engate.Executar = [this](TTipo tipo, TGatilhosBackup::TTrabalho trabalho, TGatilhosBackup::TFim fim) {
            ++FIniciados;
            return FTrabalhador.Enfileirar(
                tipo == TTipo::Ftp ? "ftp" : "dropbox", std::move(trabalho),
                [this, fim](std::exception_ptr falha, const std::string& resultado) {
                    std::lock_guard trava(FTrava);
                    FFins.push_back([fim, falha, resultado] { fim(falha, resultado); });
                    FFim.notify_all();
                });
        };
        return std::make_unique<TGatilhosBackup>(FDM, &FPainel, std::move(engate));
    }

    // Waits for the next backup to end and hands its outcome to the triggers, as the engine does; the
    // failure that reaches the engine, empty when none.
    std::string Concluir() {
        std::function<void()> fim;
        {
            std::unique_lock trava(FTrava);
            if (!FFim.wait_for(trava, std::chrono::minutes(3), [this] { return !FFins.empty(); }))
                return "nenhum backup terminou";
            fim = std::move(FFins.front());
            FFins.pop_front();
        }
        try {
            fim();
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    int Caixa() {
        return std::stoi(
            FBanco
                .ConsultarValor("INSERT INTO caixa (emp_001, id_situacao, id_usuario, "
                                "data_abertura, data_fechamento) VALUES (1, 5, 2, current_date "
                                "+ time '06:00', current_date + time '14:00') RETURNING id_caixa")
                .value_or("0"));
    }
    std::string Integrado(int caixa) {
        return FBanco
            .ConsultarValor("SELECT integrado FROM caixa WHERE id_caixa = $1", {std::to_string(caixa)})
            .value_or("");
    }
    std::string LogBkp() const { return FTrabalho.LerLog("BKP\\"); }

    TDM FDM{Parametros()};
    TDateTime FAgora = TDateTime::Hoje().SomarHoras(20);
    teste::TPainelTeste FPainel;
    int FIniciados = 0;
    std::mutex FTrava;
    std::condition_variable FFim;
    std::deque<std::function<void()>> FFins;
    TTrabalhadorBackup FTrabalhador;  // last: stopped before what its jobs report to
};

// With only Dropbox configured: a dump that fails is logged once and shown, leaves the register
// unflagged and the local archives as they were, and is tried again 30 minutes later; the backup that
// then goes through flags the register, and the local folder keeps its newest archives.
TEST_F(BackupAutomatico, DropBoxComDumpQueFalhaTentaDeNovoDepoisDoIntervalo) {
    teste::TSandboxTeste sandbox;
    DefinirDropboxDoSandbox(sandbox);
    Definir("backup", "dropbox_database", "banco_inexistente");
    const auto agora = std::time(nullptr);
    for (const auto& [nome, dias] : {std::pair{"Backup_antigo.zip", 3}, {"Backup_ontem.zip", 1}}) {
        teste::GravarArquivo(PastaDump() / nome, "zip");
        teste::TPastaTeste::DefinirModificacao(PastaDump() / nome, agora - dias * 86400);
    }
    const int caixa = Caixa();
    auto gatilhos = Gatilhos();

    gatilhos->BackupDropBox(false);
    ASSERT_EQ(FIniciados, 1);
    const std::string falha = Concluir();
    EXPECT_NE(falha.find("database \"banco_inexistente\" does not exist"), std::string::npos) << falha;
    EXPECT_EQ(teste::Contar(LogBkp(), " - Backup DropBox falhou: "), 1) << LogBkp();
    EXPECT_NE(LogBkp().find("Backup DropBox falhou: " + falha), std::string::npos) << LogBkp();
    EXPECT_EQ(FPainel.Mensagens(), std::vector<std::string>{"Backup DropBox falhou: " + falha});
    EXPECT_EQ(Integrado(caixa), "f");
    EXPECT_EQ(NaPastaDump(), (std::vector<std::string>{"Backup_antigo.zip", "Backup_ontem.zip"}));

    const TDateTime momentoFalha = FAgora;
    for (int segundos : {10, 20, 29 * 60 + 50}) {
        FAgora = momentoFalha.SomarSegundos(segundos);
        gatilhos->BackupDropBox(false);
    }
    EXPECT_EQ(FIniciados, 1);

    Definir("backup", "dropbox_database", "");
    FAgora = momentoFalha.SomarMinutos(30);
    gatilhos->BackupDropBox(false);
    ASSERT_EQ(FIniciados, 2);
    EXPECT_EQ(Concluir(), "");
    EXPECT_EQ(Integrado(caixa), "t");
    std::vector<std::string> enviados;
    for (const auto& e : fs::directory_iterator(sandbox.Pasta() / "dropbox" / "Pizzaria_Sao_Joao"))
        enviados.push_back(e.path().filename().string());
    ASSERT_EQ(enviados.size(), 1u);
    std::vector<std::string> locais = {"Backup_ontem.zip", enviados[0]};
    std::sort(locais.begin(), locais.end());
    EXPECT_EQ(NaPastaDump(), locais);
    EXPECT_EQ(teste::Contar(LogBkp(), "falhou"), 1) << LogBkp();
    EXPECT_EQ(FPainel.Mensagens().size(), 1u);
}

// A scheduled FTP backup that cannot reach its server says so in the backup log and the panel.
TEST_F(BackupAutomatico, FtpQueFalhaFicaNoLogENoPainel) {
    Definir("ftp", "server", "127.0.0.1");
    Definir("ftp", "port", "1");
    FBanco.Executar(
        R"(UPDATE empresas SET horario_bkp = '{"hora1":{"hora":"20:00","ativo":1},"hora2":{"hora":"","ativo":0},"hora3":{"hora":"","ativo":0}}')");
    auto gatilhos = Gatilhos();
    gatilhos->LerHorarioBackup();
    gatilhos->BkpFTP();
    FAgora = FAgora.SomarSegundos(30);
    gatilhos->BkpFTP();
    ASSERT_EQ(FIniciados, 1);
    const std::string falha = Concluir();
    EXPECT_NE(falha.find("Não foi possível conectar no FTP 127.0.0.1:1"), std::string::npos) << falha;
    EXPECT_EQ(teste::Contar(LogBkp(), " - Backup FTP falhou: " + falha), 1) << LogBkp();
    EXPECT_EQ(FPainel.Mensagens(), std::vector<std::string>{"Backup FTP falhou: " + falha});
}

}  // namespace
}  // namespace pedivia
