// The FTP backup job end to end: the real pg_dump, a real FTP server, the upload record, the log lines
// of "BKP\", the pruning, and the failures that must never pass for a backup or cost an older copy.
#include "backup/backup_ftp.h"

#include <gtest/gtest.h>

#include "ambiente_backup.h"
#include "common/formato_regional.h"
#include "db/dm.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class BackupFtp : public teste::TAmbienteBackup {
protected:
    BackupFtp() {
        FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizzaria São João', data_envio_ftp = NULL");
    }

    std::optional<std::string> DataEnvio() {
        return FBanco.ConsultarValor("SELECT data_envio_ftp FROM empresas");
    }
    // The messages of the BKP log, without their times.
    std::vector<std::string> LinhasBkp() const {
        std::vector<std::string> linhas;
        std::istringstream texto(FTrabalho.LerLog("BKP\\"));
        for (std::string linha; std::getline(texto, linha);) {
            if (!linha.empty() && linha.back() == '\r') linha.pop_back();
            if (linha.size() > 22) linhas.push_back(linha.substr(22));
        }
        return linhas;
    }
};

TEST_F(BackupFtp, ArquivoChegaAoFtpERegistraODia) {
    IniciarFtp();
    const std::string remotoVelho = ArquivoDeHorasAtras(25), remotoNovo = ArquivoDeHorasAtras(23);
    for (const auto& nome : {remotoVelho, remotoNovo})
        teste::GravarArquivo(FPastaFtp / "Pizzaria_Sao_Joao" / nome, "zip");
    // Archives of three days ago go, yesterday's stay; the BKP logs keep ten days.
    const auto agora = std::time(nullptr);
    teste::GravarArquivo(PastaDump() / "Backup_antigo.zip", "velho");
    teste::GravarArquivo(PastaDump() / "Backup_ontem.zip", "ontem");
    teste::GravarArquivo(Trabalho() / "LOGS" / "BKP" / "2000-01-01.txt", "velho");
    teste::TPastaTeste::DefinirModificacao(PastaDump() / "Backup_antigo.zip", agora - 3 * 86400);
    teste::TPastaTeste::DefinirModificacao(PastaDump() / "Backup_ontem.zip", agora - 86400);
    teste::TPastaTeste::DefinirModificacao(Trabalho() / "LOGS" / "BKP" / "2000-01-01.txt",
                                           agora - 11 * 86400);

    TDM dm(Parametros());
    TBackupFtp job(dm);
    job.Execute();

    const std::string arquivo = job.NomeArquivo().filename().string() + ".zip";
    std::vector<std::string> remotos = {remotoNovo, arquivo};
    std::sort(remotos.begin(), remotos.end());
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), remotos);
    EXPECT_EQ(teste::TPastaTeste::Ler(FPastaFtp / "Pizzaria_Sao_Joao" / arquivo),
              teste::TPastaTeste::Ler(PastaDump() / arquivo));
    EXPECT_EQ(DataEnvio(), regional::DataCurta(TDateTime::Hoje()));
    std::vector<std::string> naPasta = {"Backup_ontem.zip", arquivo};
    std::sort(naPasta.begin(), naPasta.end());
    EXPECT_EQ(NaPastaDump(), naPasta);
    EXPECT_FALSE(fs::exists(Trabalho() / "LOGS" / "BKP" / "2000-01-01.txt"));
    const std::string raiz = PastaDump().string();
    EXPECT_EQ(LinhasBkp(), (std::vector<std::string>{
                               "iniciando BKP",
                               "Iniciando a geração o arquivo .bat para bpk",
                               "Arquivo gerado com sucesso em " + raiz + "/bkp.sh",
                               "Iniciando bkp da base de dados",
                               "BKP Criado",
                               "Iniciando compactação do bpk",
                               "Compactação finalizada em : " + raiz + "/" + arquivo,
                               "Preparando para enviar arquivo para o FTP",
                               "Finalizado o envio do arquivo para FTP",
                               "Deletando Arquivos temporários",
                               "BKP Finalizado",
                           }));
    EXPECT_EQ(teste::TodosOsTextos(Trabalho()).find("s3nh@"), std::string::npos);
}

// A refused password, an unknown database, a transfer that does not complete: the job fails with the
// reason, nothing claims success, DATA_ENVIO_FTP stays, and only the archive (when one was made) is
// left in the dump folder.
TEST_F(BackupFtp, FalhaNaoEBackup) {
    teste::TPapelComSenhaTeste papel(FBanco, "certa");
    TParametrosConexao parametros = Parametros();
    parametros.usuario = papel.nome();
    parametros.senha = "certa";
    struct {
        const char* nome;
        std::string chave, valor;
        std::string motivo;
        bool arquivoFeito;
    } casos[] = {
        {"SenhaErrada", "ftp_database_password", "errada-secreta", "password authentication failed", false},
        {"BancoInexistente", "ftp_database", "LOJAMESTRE", "database \"LOJAMESTRE\" does not exist", false},
        {"EnvioQueFalha", "", "", "não foi enviado para o FTP", true},
    };
    IniciarFtp();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string antes = FTrabalho.LerLog("BKP\\");
        if (!c.chave.empty()) Definir("backup", c.chave, c.valor);
        if (c.arquivoFeito)
            // Folders where this minute's and the next minute's archives would go.
            for (int minutos : {0, 1})
                fs::create_directories(
                    FPastaFtp / "Pizzaria_Sao_Joao" /
                    ("Backup_" + CarimboBackup(TDateTime::Agora().SomarMinutos(minutos)) + ".zip"));
        TDM dm(parametros);
        TBackupFtp job(dm);
        try {
            job.Execute();
            ADD_FAILURE() << "sem exceção";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
        }
        const std::string log = FTrabalho.LerLog("BKP\\").substr(antes.size());
        EXPECT_NE(log.find(" - falha no BKP: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.motivo), std::string::npos) << log;
        EXPECT_EQ(log.find("BKP Finalizado"), std::string::npos) << log;
        EXPECT_EQ(log.find("Finalizado o envio"), std::string::npos) << log;
        EXPECT_EQ(teste::Contar(log, "BKP Criado"), c.arquivoFeito ? 1 : 0) << log;
        EXPECT_EQ(DataEnvio(), std::nullopt);
        std::vector<std::string> esperado;
        if (c.arquivoFeito) esperado.push_back(job.NomeArquivo().filename().string() + ".zip");
        EXPECT_EQ(NaPastaDump(), esperado);
        for (const auto& nome : NoFtp("Pizzaria_Sao_Joao"))
            EXPECT_TRUE(fs::is_directory(FPastaFtp / "Pizzaria_Sao_Joao" / nome)) << nome;
        if (!c.chave.empty()) Definir("backup", c.chave, c.chave == "ftp_database" ? FBanco.nome() : "");
    }
    EXPECT_EQ(teste::TodosOsTextos(Trabalho()).find("secreta"), std::string::npos);
    EXPECT_EQ(teste::TodosOsTextos(Trabalho()).find("certa"), std::string::npos);
}

// An upload the server refuses or cuts mid-transfer: the job fails, the older remote copies all stay,
// no file of this run is left on the server, and the new archive stays in the dump folder.
class BackupFtpEnvioFalho : public BackupFtp, public ::testing::WithParamInterface<const char*> {};

TEST_P(BackupFtpEnvioFalho, MantemAsCopiasAnteriores) {
    IniciarFtp(false, GetParam());
    std::vector<std::string> copias = {ArquivoDeHorasAtras(24 * 3), ArquivoDeHorasAtras(25)};
    std::sort(copias.begin(), copias.end());
    for (const auto& nome : copias) teste::GravarArquivo(FPastaFtp / "Pizzaria_Sao_Joao" / nome, "zip");
    TDM dm(Parametros());
    TBackupFtp job(dm);
    try {
        job.Execute();
        ADD_FAILURE() << "sem exceção";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("não foi enviado para o FTP"), std::string::npos) << e.what();
    }
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), copias);
    EXPECT_EQ(DataEnvio(), std::nullopt);
    EXPECT_EQ(NaPastaDump(), std::vector<std::string>{job.NomeArquivo().filename().string() + ".zip"});
}

INSTANTIATE_TEST_SUITE_P(BackupFtp, BackupFtpEnvioFalho, ::testing::Values("recusar", "cortar"),
                         [](const auto& info) { return std::string(info.param); });

// A "/" in the store's name makes no nested folders: the archive lands in one folder.
TEST_F(BackupFtp, NomeComBarraEnviaParaUmaPasta) {
    FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizza/Bar São João'");
    IniciarFtp();
    TDM dm(Parametros());
    TBackupFtp job(dm);
    job.Execute();
    EXPECT_EQ(NoFtp(""), std::vector<std::string>{"PizzaBar_Sao_Joao"});
    EXPECT_EQ(NoFtp("PizzaBar_Sao_Joao"),
              std::vector<std::string>{job.NomeArquivo().filename().string() + ".zip"});
    EXPECT_EQ(DataEnvio(), regional::DataCurta(TDateTime::Hoje()));
}

// Without an FTP server there is nowhere to send a backup: no dump is made.
TEST_F(BackupFtp, SemFtpNaoFazNada) {
    TDM dm(Parametros());
    TBackupFtp(dm).Execute();
    EXPECT_FALSE(fs::exists(PastaDump()));
    EXPECT_NE(FTrabalho.LerLog("BKP\\").find("FTP não configurado ([ftp] server vazio): nenhum BKP enviado"),
              std::string::npos);
}

}  // namespace
}  // namespace pedivia
