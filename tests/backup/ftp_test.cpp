// TFTP against a real FTP server on loopback (pyftpdlib, started by the sandbox): the store's folder,
// the upload under a temporary name, the 24-hour pruning in both listing forms, and the failures,
// which never leave a partial archive or cost an older copy.
#include "backup/ftp.h"

#include <gtest/gtest.h>

#include "ambiente_backup.h"
#include "backup/pasta_remota.h"
#include "common/log_diario.h"
#include "db/dm.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

TEST(PastaRemota, NomeDaEmpresaViraPasta) {
    struct {
        const char* empresa;
        const char* pasta;
    } casos[] = {
        {"Pizzaria São João", "Pizzaria_Sao_Joao"},
        {"Açaí & Cia.", "Acai_&_Cia."},
        {"Bar ★ 24h", "Bar_ _24h"},
        {"LOJA", "LOJA"},
        {"Pizza/Bar São João", "PizzaBar_Sao_Joao"},
        {"Loja\\Centro", "LojaCentro"},
        {"a:b*c?d\"e<f>g|h", "abcdefgh"},
        {"/../Loja", "..Loja"},
        {"Loja\r\nDELE x\t", "Loja  DELE_x "},
    };
    for (const auto& c : casos) EXPECT_EQ(NomePastaRemota(c.empresa), c.pasta) << c.empresa;
    for (const char* invalido : {"", "★", ".", "..", "/", "/..", "\\."})
        EXPECT_THROW(NomePastaRemota(invalido), std::runtime_error) << invalido;
}

class Ftp : public teste::TAmbienteBackup {
protected:
    Ftp() { FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizzaria São João'"); }

    static std::string Arquivo(int horas) { return ArquivoDeHorasAtras(horas); }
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
    EXPECT_EQ(teste::TPastaTeste::Ler(FPastaFtp / "Pizzaria_Sao_Joao" / "Backup_05_03_2024_02_30.zip"),
              std::string("PK\0\1\2 binário\r\n", 16));
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), std::vector<std::string>{"Backup_05_03_2024_02_30.zip"});
    // Sent under a temporary name, renamed once the server had it whole.
    EXPECT_TRUE(
        FSandbox->EsperarSaida("FTP STOR /Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip.parcial 16 bytes"));
    EXPECT_TRUE(
        FSandbox->EsperarSaida("FTP RNTO /Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip.parcial -> "
                               "/Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip"));
}

// Once the new archive is there, archives (and partial uploads) stamped more than 24 hours ago go,
// whichever way the server lists names; younger ones, other files and other stores' folders stay.
// Connecting alone deletes nothing.
class FtpPoda : public Ftp, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpPoda, ApagaSoArquivosDeBackupVelhosDepoisDoEnvio) {
    IniciarFtp(GetParam());
    const std::string velho = Arquivo(25), novo = Arquivo(23), muitoVelho = Arquivo(24 * 30),
                      enviado = Arquivo(0);
    NoServidor("Pizzaria_Sao_Joao/" + velho);
    NoServidor("Pizzaria_Sao_Joao/" + muitoVelho);
    NoServidor("Pizzaria_Sao_Joao/" + novo);
    NoServidor("Pizzaria_Sao_Joao/" + velho + ".parcial");
    NoServidor("Pizzaria_Sao_Joao/Backup_01_01_2020_00_00.backup");
    NoServidor("Pizzaria_Sao_Joao/notas.txt");
    NoServidor("Pizzaria_Sao_Joao/Backup_31_02_2020_00_00.zip");  // no such day
    NoServidor("Outra_Loja/" + velho);
    const auto antes = NoFtp("Pizzaria_Sao_Joao");
    teste::GravarArquivo(Trabalho() / enviado, "novo");
    TFTP ftp(FDM);
    ftp.Conectar();
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), antes);
    ASSERT_TRUE(ftp.EnviarArquivo((Trabalho() / enviado).string()));
    ftp.ApagarAntigos();
    std::vector<std::string> ficam = {"Backup_01_01_2020_00_00.backup", "Backup_31_02_2020_00_00.zip", novo,
                                      enviado, "notas.txt"};
    std::sort(ficam.begin(), ficam.end());
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), ficam);
    EXPECT_EQ(NoFtp("Outra_Loja"), std::vector<std::string>{velho});
}

// The newest archive is the store's copy: it stays however old it is (a computer that was off for days).
TEST_P(FtpPoda, MaisNovoFicaMesmoVelho) {
    IniciarFtp(GetParam());
    const std::string anteontem = Arquivo(48), muitoVelho = Arquivo(24 * 30);
    NoServidor("Pizzaria_Sao_Joao/" + anteontem);
    NoServidor("Pizzaria_Sao_Joao/" + muitoVelho);
    NoServidor("Pizzaria_Sao_Joao/" + Arquivo(1) + ".parcial");  // not a copy
    TFTP ftp(FDM);
    ftp.Conectar();
    ftp.ApagarAntigos();
    std::vector<std::string> ficam = {anteontem, Arquivo(1) + ".parcial"};
    std::sort(ficam.begin(), ficam.end());
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), ficam);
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

// An upload the server refuses or cuts mid-transfer leaves the older copies, and neither the archive
// nor its partial file.
class FtpEnvioFalho : public Ftp, public ::testing::WithParamInterface<const char*> {};

TEST_P(FtpEnvioFalho, DeixaAsCopiasESemParcial) {
    IniciarFtp(false, GetParam());
    const std::vector<std::string> copias = {Arquivo(24 * 30), Arquivo(25)};
    for (const auto& c : copias) NoServidor("Pizzaria_Sao_Joao/" + c);
    const std::string enviado = Arquivo(0);
    teste::GravarArquivo(Trabalho() / enviado, std::string(256 * 1024, 'z'));
    TFTP ftp(FDM);
    ftp.Conectar();
    EXPECT_FALSE(ftp.EnviarArquivo((Trabalho() / enviado).string()));
    std::vector<std::string> ficam = copias;
    std::sort(ficam.begin(), ficam.end());
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), ficam);
    EXPECT_FALSE(ftp.UltimaFalha().empty());
    EXPECT_TRUE(FSandbox->EsperarSaida(std::string(GetParam()) == "recusar" ? "recusado" : "incompleto"));
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpEnvioFalho, ::testing::Values("recusar", "cortar"),
                         [](const auto& info) { return std::string(info.param); });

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
    EXPECT_EQ(NoFtp("Pizzaria_Sao_Joao"), std::vector<std::string>{"b.zip"});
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
