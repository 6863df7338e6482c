// The backup triggers on a real point-of-sale database, with the clock and the backup worker in the
// test's hands: the FTP schedule's minutes and counter, its failure rule, the cash registers' flags, the
// retry of a failed Dropbox backup and the manual Dropbox backup.
#include "backup/gatilhos_backup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/log_diario.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "painel_teste.h"
#include "pasta_teste.h"
#include "pg_database.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using TTipo = TGatilhosBackup::TTipoBackup;

class GatilhosBackup : public ::testing::Test {
protected:
    GatilhosBackup() {
        FBanco.Executar(teste::TPastaTeste::Ler(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql"));
        TDataBase(FDM).ExecutarQuerys();
        for (const char* chave : {"app_key", "app_secret", "refresh_token"})
            FConfiguracao.Definir("dropbox", chave, "configurado");
    }

    // Triggers whose jobs are only recorded, with their ends kept for the test to call.
    std::unique_ptr<TGatilhosBackup> Gatilhos() {
        TGatilhosBackup::TEngate engate;
        engate.Agora = [this] { return FAgora; };
        engate.Executar = [this](TTipo tipo, TGatilhosBackup::TTrabalho, TGatilhosBackup::TFim fim) {
            FIniciados.push_back(tipo);
            FFins.push_back(std::move(fim));
            return true;
        };
        return std::make_unique<TGatilhosBackup>(FDM, &FPainel, std::move(engate));
    }
    void Horario(const std::string& texto) {
        FBanco.Executar("UPDATE empresas SET horario_bkp = $1", {texto.empty() ? teste::TValor() : texto});
    }
    static std::string Horarios(const std::string& h1, const std::string& h2 = "", int ativo2 = 1) {
        return R"({"hora1":{"hora":")" + h1 + R"(","ativo":1},"hora2":{"hora":")" + h2 + R"(","ativo":)" +
               std::to_string(ativo2) + R"(},"hora3":{"hora":"","ativo":0}})";
    }
    int Quantos(TTipo tipo) const {
        return static_cast<int>(std::count(FIniciados.begin(), FIniciados.end(), tipo));
    }

    int Caixa(const std::string& fechamento) {
        return std::stoi(
            FBanco
                .ConsultarValor(
                    "INSERT INTO caixa (emp_001, id_situacao, id_usuario, data_abertura, data_fechamento) "
                    "VALUES (1, 5, 2, " +
                    fechamento + " - interval '8 hours', " + fechamento + ") RETURNING id_caixa")
                .value_or("0"));
    }
    std::string Integrado(int caixa) {
        return FBanco
            .ConsultarValor("SELECT integrado FROM caixa WHERE id_caixa = $1", {std::to_string(caixa)})
            .value_or("");
    }

    teste::TPastaTemporaria FPasta;
    teste::TConfiguracaoTeste FConfiguracao;
    teste::TBancoTeste FBanco;
    TDM FDM{teste::ParametrosTeste(FBanco)};
    TDateTime FAgora = TDateTime::Codificar(2024, 3, 5, 10, 0, 0);
    std::vector<TTipo> FIniciados;
    std::vector<TGatilhosBackup::TFim> FFins;
    teste::TPainelTeste FPainel;
};

// Checks every 30 seconds from a starting time: how many FTP backups start.
TEST_F(GatilhosBackup, HorarioDoFtp) {
    struct {
        const char* nome;
        std::string horario;
        int segundoInicial;  // after 10:00:00
        int verificacoes;
        int backups;
    } casos[] = {
        {"SemHorario", "", 0, 6, 0},
        {"PrimeiraVerificacaoNuncaRoda", Horarios("10:00"), 0, 1, 0},
        {"UmMinutoUmBackup", Horarios("10:00"), 0, 4, 1},
        {"Desligado",
         R"({"hora1":{"hora":"10:00","ativo":0},"hora2":{"hora":"","ativo":0},"hora3":{"hora":"","ativo":0}})",
         0, 4, 0},
        {"DoisHorariosComVerificacaoEntreEles", Horarios("10:00", "10:01"), 0, 4, 2},
        {"DoisHorariosSemVerificacaoEntreEles", Horarios("10:00", "10:01"), 30, 3, 1},
        {"MesmoHorarioDuasVezes", Horarios("10:00", "10:00"), 0, 2, 1},
        {"HoraSemZeroNaoCasa", Horarios("10:0"), 0, 2, 0},
        {"HorarioIncompleto", R"({"hora1":{"hora":"10:00","ativo":1}})", 0, 2, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Horario(c.horario);
        FIniciados.clear();
        auto gatilhos = Gatilhos();
        gatilhos->LerHorarioBackup();
        EXPECT_EQ(gatilhos->TemHorario(), !c.horario.empty());
        for (int i = 0; i < c.verificacoes; ++i) {
            FAgora = TDateTime::Codificar(2024, 3, 5, 10, 0, 0).SomarSegundos(c.segundoInicial + 30 * i);
            gatilhos->BkpFTP();
        }
        EXPECT_EQ(Quantos(TTipo::Ftp), c.backups);
        EXPECT_EQ(Quantos(TTipo::DropBox), 0);
    }
}

TEST_F(GatilhosBackup, HorarioQueNaoEJsonFalhaNoInicio) {
    Horario("02:30");
    EXPECT_ANY_THROW(Gatilhos()->LerHorarioBackup());
}

// A failed FTP backup leaves the schedule as if it had not started: the same minute tries once more.
TEST_F(GatilhosBackup, FalhaDoFtpDeixaOMesmoMinutoTentarDeNovo) {
    Horario(Horarios("10:00"));
    auto gatilhos = Gatilhos();
    gatilhos->LerHorarioBackup();
    gatilhos->BkpFTP();
    FAgora = FAgora.SomarSegundos(30);
    gatilhos->BkpFTP();
    ASSERT_EQ(Quantos(TTipo::Ftp), 1);
    EXPECT_TRUE(gatilhos->BKPAtivo());
    try {
        FFins.back()(std::make_exception_ptr(std::runtime_error("pg_dump falhou")), "");
        ADD_FAILURE() << "a falha não chegou ao motor";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "pg_dump falhou");
    }
    EXPECT_EQ(FPainel.Mensagens(), std::vector<std::string>{"Backup FTP falhou: pg_dump falhou"});
    FAgora = FAgora.SomarSegundos(20);
    gatilhos->BkpFTP();
    EXPECT_EQ(Quantos(TTipo::Ftp), 2);
    // A backup that went well resets the schedule for good.
    FFins.back()(nullptr, "");
    FAgora = TDateTime::Codificar(2024, 3, 5, 10, 0, 55);
    gatilhos->BkpFTP();
    EXPECT_EQ(Quantos(TTipo::Ftp), 2);
}

// One Dropbox backup per register closed today; the register is flagged once its backup was uploaded,
// and the statement with its day goes to the main log.
TEST_F(GatilhosBackup, CaixaFechadoHojeDisparaUmBackupDropBox) {
    FAgora = TDateTime::Hoje().SomarHoras(20);
    const int ontem = Caixa("current_date - 1 + time '20:00'");
    auto gatilhos = Gatilhos();
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 0);
    EXPECT_EQ(Integrado(ontem), "f");

    const int primeiro = Caixa("current_date + time '14:00'");
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 1);
    EXPECT_EQ(Integrado(primeiro), "f");
    // While it is under way the register waits for it.
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 1);
    FFins.back()(nullptr, "Backup DropBox concluído: Backup_x.zip enviado");
    EXPECT_EQ(Integrado(primeiro), "t");
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 1);

    const int segundo = Caixa("current_date + time '18:00'");
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 2);
    FFins.back()(nullptr, "Backup DropBox concluído: Backup_y.zip enviado");
    EXPECT_EQ(Integrado(segundo), "t");
    EXPECT_EQ(Integrado(ontem), "f");
    EXPECT_EQ(Quantos(TTipo::Ftp), 0);
    EXPECT_TRUE(FPainel.Mensagens().empty());

    const std::string log =
        teste::TPastaTeste::Ler(PastaLog("") / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    EXPECT_NE(
        log.find(" - SELECT U.usu_002, C.* FROM CAIXA C JOIN USUARIOS U ON U.usu_001 = C.id_usuario WHERE "
                 "(CAST(C.DATA_FECHAMENTO as date) = '" +
                 FormatarDataHora("yyyy-mm-dd", FAgora) + "')  AND INTEGRADO = FALSE\r\n"),
        std::string::npos)
        << log;
}

// The menu's backup runs whether or not a register was closed, flags nothing and says how it went.
TEST_F(GatilhosBackup, BackupManualNaoMarcaCaixas) {
    FAgora = TDateTime::Hoje().SomarHoras(20);
    const int caixa = Caixa("current_date + time '14:00'");
    auto gatilhos = Gatilhos();
    gatilhos->BackupDropBox(true);
    EXPECT_EQ(Quantos(TTipo::DropBox), 1);
    EXPECT_EQ(Integrado(caixa), "f");
    FFins.back()(nullptr, "Backup DropBox concluído: Backup_x.zip enviado");
    gatilhos->BackupDropBox(true);
    EXPECT_THROW(FFins.back()(std::make_exception_ptr(std::runtime_error("sem rede")), ""),
                 std::runtime_error);
    EXPECT_EQ(
        FPainel.Mensagens(),
        (std::vector<std::string>{"Backup DropBox iniciado", "Backup DropBox concluído: Backup_x.zip enviado",
                                  "Backup DropBox iniciado", "Backup DropBox falhou: sem rede"}));
}

// A failed automatic backup is shown, leaves its register unflagged and is tried again at the first
// check 30 minutes later, not before.
TEST_F(GatilhosBackup, DropBoxFalhoTentaDeNovoDepoisDeMeiaHora) {
    FAgora = TDateTime::Hoje().SomarHoras(20);
    const int caixa = Caixa("current_date + time '14:00'");
    auto gatilhos = Gatilhos();
    gatilhos->BackupDropBox(false);
    ASSERT_EQ(Quantos(TTipo::DropBox), 1);
    EXPECT_THROW(FFins.back()(std::make_exception_ptr(std::runtime_error("token recusado")), ""),
                 std::runtime_error);
    EXPECT_EQ(FPainel.Mensagens(), std::vector<std::string>{"Backup DropBox falhou: token recusado"});
    EXPECT_EQ(Integrado(caixa), "f");
    const TDateTime falha = FAgora;
    for (int segundos : {10, 60 * 29 + 50}) {
        FAgora = falha.SomarSegundos(segundos);
        gatilhos->BackupDropBox(false);
    }
    EXPECT_EQ(Quantos(TTipo::DropBox), 1);
    FAgora = falha.SomarMinutos(30);
    gatilhos->BackupDropBox(false);
    ASSERT_EQ(Quantos(TTipo::DropBox), 2);
    FFins.back()(nullptr, "Backup DropBox concluído: Backup_x.zip enviado");
    EXPECT_EQ(Integrado(caixa), "t");
    EXPECT_EQ(FPainel.Mensagens().size(), 1u);
}

// Without Dropbox's credentials no register is taken: they wait, unflagged, for a configured run.
TEST_F(GatilhosBackup, DropBoxNaoConfiguradoNaoMarcaCaixas) {
    FConfiguracao.Definir("dropbox", "refresh_token", "");
    FAgora = TDateTime::Hoje().SomarHoras(20);
    const int caixa = Caixa("current_date + time '14:00'");
    auto gatilhos = Gatilhos();
    gatilhos->BackupDropBox(false);
    gatilhos->BackupDropBox(false);
    EXPECT_EQ(Quantos(TTipo::DropBox), 0);
    EXPECT_EQ(Integrado(caixa), "f");
    const std::string log = FPasta.LerLog("BKP_FTP\\");
    const size_t aviso = log.find("DropBox não configurado");
    EXPECT_NE(aviso, std::string::npos) << log;
    EXPECT_EQ(log.find("DropBox não configurado", aviso + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace pedivia
