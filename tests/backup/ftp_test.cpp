// TFTP against a real FTP server on loopback (pyftpdlib, started by the sandbox): the store's folder,
// the upload, the 24-hour pruning in both listing forms, and the failures.
#include "backup/ftp.h"

#include <gtest/gtest.h>

#include "ambiente_backup.h"
#include "backup/pasta_remota.h"
#include "common/log_diario.h"
#include "db/dm.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::LerTexto;

TEST(PastaRemota, NomeDaEmpresaViraPasta) {
    struct {
        const char* empresa;
        const char* pasta;
    } casos[] = {
        {"Pizzaria São João", "Pizzaria_Sao_Joao"},
        {"Açaí & Cia.", "Acai_&_Cia."},
        {"Bar ★ 24h", "Bar_ _24h"},
        {"LOJA", "LOJA"},
    };
    for (const auto& c : casos) EXPECT_EQ(NomePastaRemota(c.empresa), c.pasta) << c.empresa;
    for (const char* invalido : {"", "★", ".", ".."})
        EXPECT_THROW(NomePastaRemota(invalido), std::runtime_error) << invalido;
}

class Ftp : public teste::TAmbienteBackup {
protected:
    Ftp() { FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizzaria São João'"); }

    // An archive name stamped `horas` hours ago.
    static std::string Arquivo(int horas) {
        return "Backup_" + CarimboBackup(TDateTime::Agora().SomarHoras(-horas)) + ".zip";
    }
    void NoServidor(const std::string& caminho, const std::string& texto = "zip") {
        teste::GravarArquivo(FPastaFtp / caminho, texto);
    }

    TDM FDM{Parametros()};
};

TEST_F(Ftp, EnviaParaAPastaDaEmpresa) {
    IniciarFtp();
    teste::GravarArquivo(Trabalho() / "Backup_05_03_2024_02_30.zip", std::string("PK\0\1\2 binário\r\n", 16));
    TFTP ftp(FDM);
    EXPECT_EQ(ftp.Fantasia(), "Pizzaria_Sao_Joao");
    ftp.Conectar();
    EXPECT_TRUE(ftp.EnviarArquivo((Trabalho() / "Backup_05_03_2024_02_30.zip").string()));
    EXPECT_EQ(LerTexto(FPastaFtp / "Pizzaria_Sao_Joao" / "Backup_05_03_2024_02_30.zip"),
              std::string("PK\0\1\2 binário\r\n", 16));
}

// Archives stamped more than 24 hours ago go, whichever way the server lists names; younger ones,
// other files and other stores' folders stay.
class FtpPoda : public Ftp, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpPoda, ApagaSoArquivosDeBackupVelhos) {
    IniciarFtp(GetParam());
    const std::string velho = Arquivo(25), novo = Arquivo(23), muitoVelho = Arquivo(24 * 30);
    NoServidor("Pizzaria_Sao_Joao/" + velho);
    NoServidor("Pizzaria_Sao_Joao/" + muitoVelho);
    NoServidor("Pizzaria_Sao_Joao/" + novo);
    NoServidor("Pizzaria_Sao_Joao/Backup_01_01_2020_00_00.backup");
    NoServidor("Pizzaria_Sao_Joao/notas.txt");
    NoServidor("Pizzaria_Sao_Joao/Backup_31_02_2020_00_00.zip");  // no such day
    NoServidor("Outra_Loja/" + velho);
    TFTP ftp(FDM);
    ftp.Conectar();
    std::vector<std::string> ficam = {"Backup_01_01_2020_00_00.backup", "Backup_31_02_2020_00_00.zip", novo,
                                      "notas.txt"};
    std::sort(ficam.begin(), ficam.end());
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), ficam);
    EXPECT_EQ(NoFtp("Outra_Loja"), std::vector<std::string>{velho});
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpPoda, ::testing::Bool(), [](const auto& info) {
    return info.param ? "ListagemComPasta" : "ListagemSemPasta";
});

// A folder that exists but is empty lists no names; creating it again is refused, and the upload goes
// there all the same.
TEST_F(Ftp, PastaExistenteVaziaServe) {
    IniciarFtp();
    fs::create_directories(FPastaFtp / "Pizzaria_Sao_Joao");
    teste::GravarArquivo(Trabalho() / "a.zip", "dados");
    TFTP ftp(FDM);
    ftp.Conectar();
    EXPECT_TRUE(ftp.EnviarArquivo((Trabalho() / "a.zip").string()));
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), std::vector<std::string>{"a.zip"});
}

TEST_F(Ftp, ConexaoQueFalhaLevantaSemMostrarASenha) {
    IniciarFtp();
    struct {
        const char* nome;
        const char* chave;
        std::string valor;
    } casos[] = {
        {"SenhaErrada", "password", "errada-secreta"},
        {"PortaFechada", "port", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Definir("ftp", c.chave, c.valor);
        TFTP ftp(FDM);
        try {
            ftp.Conectar();
            ADD_FAILURE() << "sem exceção";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Não foi possível conectar no FTP 127.0.0.1:"),
                      std::string::npos)
                << e.what();
            EXPECT_EQ(std::string(e.what()).find("secreta"), std::string::npos);
        }
        IniciarFtp();
    }
    EXPECT_FALSE(fs::exists(FPastaFtp / "Pizzaria_Sao_Joao"));
}

// A transfer that fails is shown, logged and answered false; it never raises.
TEST_F(Ftp, EnvioQueFalhaNaoLevanta) {
    IniciarFtp();
    fs::create_directories(FPastaFtp / "Pizzaria_Sao_Joao" / "b.zip");  // a folder where the file would go
    teste::GravarArquivo(Trabalho() / "b.zip", "dados");
    struct TPainel : IPainelLog {
        std::vector<std::string> linhas;
        void InserirLinha(const std::string& l) override { linhas.push_back(l); }
    } painel;
    TFTP ftp(FDM, &painel);
    ftp.Conectar();
    EXPECT_FALSE(ftp.EnviarArquivo((Trabalho() / "b.zip").string()));
    EXPECT_FALSE(ftp.EnviarArquivo((Trabalho() / "nao-existe.zip").string()));
    const std::string log = FTrabalho.LerLog();
    EXPECT_EQ(teste::Contar(log, " - TFTP.EnviarArquivo: "), 2) << log;
    EXPECT_NE(
        log.find("TFTP.EnviarArquivo: Não foi possível abrir " + (Trabalho() / "nao-existe.zip").string()),
        std::string::npos)
        << log;
    ASSERT_EQ(painel.linhas.size(), 3u);
    EXPECT_NE(painel.linhas[0].find(" : Conectando no FTP"), std::string::npos);
    EXPECT_EQ(teste::Contar(log, "Concluido"), 0);
}

}  // namespace
}  // namespace pedivia
