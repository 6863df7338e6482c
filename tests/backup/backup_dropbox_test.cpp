// TBackUpDropBox on the wire, against an in-process fake of Dropbox: the token renewal (secrets in the
// body, nothing of them in a log), the exact upload request, the upload list in "DropBox.ini" and the
// deletion of the oldest copies; then against the sandbox's Dropbox.
#include "backup/backup_dropbox.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ambiente_backup.h"
#include "common/formato_regional.h"
#include "common/ini.h"
#include "db/dm.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::TRespostaFake;

constexpr const char* Segredo = "segredoapp12345";
constexpr const char* Renovacao = "renovacao-0123456789-abcdefghij-0123456789-abcdefghij-012345678";

class DropBox : public teste::TAmbienteBackup {
protected:
    DropBox() {
        FBanco.Executar("UPDATE empresas SET emp_003 = 'Pizzaria São João'");
        Definir("dropbox", "app_key", "chaveapp1234567");
        Definir("dropbox", "app_secret", Segredo);
        Definir("dropbox", "refresh_token", Renovacao);
        Definir("dropbox", "api", FServidor.Endereco());
        Definir("dropbox", "content", FServidor.Endereco() + "/");
        FServidor.Responder(
            "POST", "/oauth2/token",
            TRespostaFake{200, R"({"access_token":"tok-novo-1","expires_in":14400,"token_type":"bearer"})"});
    }

    // "DropBox.ini" with a token valid for another hour and the given upload list.
    void Estado(const std::string& token, TDateTime validade, const std::string& lista) {
        TIniFile ini(ArquivoDropBoxIni());
        ini.Escrever("TOKEN", "TOKEN", token);
        ini.Escrever("TOKEN", "EXPIRES_IN", regional::DataHora(validade));
        ini.Escrever("BKP", "CONTROLE_BKP", lista);
        ini.Salvar(true);
    }
    std::string Lista() const { return TIniFile(ArquivoDropBoxIni()).LerTexto("BKP", "CONTROLE_BKP"); }
    std::vector<teste::TRequisicaoFake> Requisicoes(const std::string& caminho) const {
        std::vector<teste::TRequisicaoFake> r;
        for (const auto& q : FServidor.Requisicoes())
            if (q.Caminho == caminho) r.push_back(q);
        return r;
    }

    teste::TServidorFake FServidor;
    TDM FDM{Parametros()};
};

// The first run, without "DropBox.ini", renews at once; the token then lasts until ten minutes before
// its end, so the next run asks for none.
TEST_F(DropBox, PrimeiraVezRenovaNaHoraComSegredosNoCorpo) {
    ASSERT_FALSE(fs::exists(ArquivoDropBoxIni()));
    const TDateTime antes = TDateTime::Agora();
    TBackUpDropBox(FDM).RefreshToken();
    const TDateTime depois = TDateTime::Agora();

    const auto pedidos = Requisicoes("/oauth2/token");
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Metodo, "POST");
    EXPECT_EQ(pedidos[0].Consulta, "");
    EXPECT_EQ(pedidos[0].Corpo,
              std::string("grant_type=refresh_token&client_id=chaveapp1234567&client_secret=") + Segredo +
                  "&refresh_token=" + Renovacao + "&");
    EXPECT_EQ(pedidos[0].Cabecalho("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(pedidos[0].TemCabecalho("Authorization"));

    EXPECT_EQ(fs::status(ArquivoDropBoxIni()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const TBackupDropBoxAcessConfiguracao estado;
    EXPECT_EQ(estado.FAccess_token, "tok-novo-1");
    // Stored to the second.
    EXPECT_GE(estado.Fexpires_in, antes.SomarSegundos(14400 - 600 - 1));
    EXPECT_LE(estado.Fexpires_in, depois.SomarSegundos(14400 - 600));

    TBackUpDropBox(FDM).RefreshToken();
    EXPECT_EQ(Requisicoes("/oauth2/token").size(), 1u);
    Estado("tok-vencido", TDateTime::Agora().SomarMinutos(-1), "");
    TBackUpDropBox(FDM).RefreshToken();
    EXPECT_EQ(Requisicoes("/oauth2/token").size(), 2u);
    EXPECT_EQ(TBackupDropBoxAcessConfiguracao().FAccess_token, "tok-novo-1");

    const std::string logs = teste::TodosOsTextos(Trabalho() / "LOGS");
    EXPECT_NE(logs.find("URL: " + FServidor.Endereco("/oauth2/token") + " - Response Code: 200"),
              std::string::npos)
        << logs;
    for (const char* segredo : {Segredo, Renovacao, "tok-novo-1"})
        EXPECT_EQ(logs.find(segredo), std::string::npos) << segredo;
}

// An answer without a token ends the backup with an error; the stored token and time stay.
TEST_F(DropBox, RespostaSemTokenMantemOAnterior) {
    const TDateTime vencido = TDateTime::Codificar(2024, 3, 5, 2, 30, 0);
    struct {
        const char* nome;
        TRespostaFake resposta;
        const char* motivo;
    } casos[] = {
        {"Vazia", {200, ""}, "a resposta não trouxe um token de acesso"},
        {"NaoJson", {200, "<html>manutenção</html>"}, "The input value is not a valid Object"},
        {"SemToken", {200, R"({"expires_in":14400})"}, "a resposta não trouxe um token de acesso"},
        {"Recusada", {400, R"({"error":"invalid_grant"})"}, "400"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Estado("tok-velho", vencido, "");
        FServidor.Responder("POST", "/oauth2/token", c.resposta);
        try {
            TBackUpDropBox(FDM).RefreshToken();
            ADD_FAILURE() << "sem exceção";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.motivo), std::string::npos) << e.what();
        }
        const TBackupDropBoxAcessConfiguracao estado;
        EXPECT_EQ(estado.FAccess_token, "tok-velho");
        EXPECT_EQ(estado.Fexpires_in, vencido);
    }
}

TEST_F(DropBox, EnvioComOsCabecalhosExatosEntraNaLista) {
    Estado("tok-atual", TDateTime::Agora().SomarHoras(1), "Pizzaria_Sao_Joao/Backup_01_03_2024_02_30.zip");
    const std::string bytes("PK\3\4\0\xff binário", 15);
    teste::GravarArquivo(PastaDump() / "Backup_05_03_2024_02_30.zip", bytes);
    FServidor.Responder("POST", "/2/files/upload",
                        TRespostaFake{200, R"({"name":"Backup_05_03_2024_02_30.zip"})"});
    TBackUpDropBox dropbox(FDM);
    EXPECT_TRUE(dropbox.UploadFile("Backup_05_03_2024_02_30.zip"));

    const auto envios = Requisicoes("/2/files/upload");
    ASSERT_EQ(envios.size(), 1u);
    EXPECT_EQ(envios[0].Cabecalho("Authorization"), "Bearer tok-atual");
    EXPECT_EQ(
        envios[0].Cabecalho("Dropbox-API-Arg"),
        R"({"autorename":false,"mode":"add","mute":false,"path":"/Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip","strict_conflict":false})");
    EXPECT_EQ(envios[0].Cabecalho("Content-Type"), "application/octet-stream");
    EXPECT_EQ(envios[0].Corpo, bytes);
    EXPECT_EQ(Lista(),
              "Pizzaria_Sao_Joao/Backup_01_03_2024_02_30.zip;Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip");
    const std::string log = FTrabalho.LerLog("BKP_FTP\\");
    EXPECT_NE(log.find(" - TBackUpDropBox.UploadFile REQUEST: " +
                       (PastaDump() / "Backup_05_03_2024_02_30.zip").string()),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"( - TBackUpDropBox.UploadFile RESPONSE: {"name":"Backup_05_03_2024_02_30.zip"})"),
              std::string::npos)
        << log;

    // A refused upload (the name exists already) is not recorded.
    FServidor.Responder("POST", "/2/files/upload",
                        TRespostaFake{409, R"({"error_summary":"path/conflict/file/.."})"});
    EXPECT_FALSE(dropbox.UploadFile("Backup_05_03_2024_02_30.zip"));
    EXPECT_EQ(Lista(),
              "Pizzaria_Sao_Joao/Backup_01_03_2024_02_30.zip;Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip");
    EXPECT_EQ(teste::TodosOsTextos(Trabalho() / "LOGS").find("tok-atual"), std::string::npos);
}

// Down to three copies: a deletion that failed keeps its entry for the next time, one that Dropbox no
// longer has is dropped.
TEST_F(DropBox, ApagaOsMaisAntigosAteFicaremTres) {
    const TRespostaFake apagado{200, R"({"metadata":{}})"}, falhou{500, "erro"},
        inexistente{409, R"({"error_summary":"path_lookup/not_found/..","error":{".tag":"path_lookup"}})"},
        conflito{409, R"({"error_summary":"path_lookup/locked/.."})"};
    struct {
        const char* nome;
        int entradas;
        std::vector<TRespostaFake> respostas;
        std::vector<std::string> restantes;
    } casos[] = {
        {"Quatro", 4, {apagado}, {"L/2", "L/3", "L/4"}},
        {"Tres", 3, {}, {"L/1", "L/2", "L/3"}},
        {"FalhaMantem", 4, {falhou}, {"L/1", "L/2", "L/3", "L/4"}},
        {"OutroErroMantem", 4, {conflito}, {"L/1", "L/2", "L/3", "L/4"}},
        {"InexistenteSai", 4, {inexistente}, {"L/2", "L/3", "L/4"}},
        {"SeisComUmaFalha", 6, {apagado, falhou, apagado}, {"L/2", "L/4", "L/5", "L/6"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string lista;
        for (int i = 1; i <= c.entradas; ++i) lista += (i > 1 ? ";L/" : "L/") + std::to_string(i);
        Estado("tok-atual", TDateTime::Agora().SomarHoras(1), lista);
        FServidor.LimparRequisicoes();
        size_t proxima = 0;
        FServidor.Responder("POST", "/2/files/delete_v2",
                            [&](const teste::TRequisicaoFake&) { return c.respostas.at(proxima++); });
        TBackUpDropBox(FDM).DeleteFile();
        const auto pedidos = Requisicoes("/2/files/delete_v2");
        ASSERT_EQ(pedidos.size(), c.respostas.size());
        for (size_t i = 0; i < pedidos.size(); ++i) {
            EXPECT_EQ(pedidos[i].Corpo, "{\"path\": \"/L/" + std::to_string(i + 1) + "\"}");
            EXPECT_EQ(pedidos[i].Cabecalho("Authorization"), "Bearer tok-atual");
            EXPECT_EQ(pedidos[i].Cabecalho("Content-Type"), "application/json");
        }
        std::string esperada;
        for (const auto& e : c.restantes) esperada += (esperada.empty() ? "" : ";") + e;
        EXPECT_EQ(Lista(), esperada);
    }
}

// Against the sandbox's Dropbox: a token, an upload into the store's folder, and a second upload of
// the same name refused.
TEST_F(DropBox, SandboxRecusaSegundoEnvioDoMesmoNome) {
    teste::TSandboxTeste sandbox;
    DefinirDropboxDoSandbox(sandbox);
    teste::GravarArquivo(PastaDump() / "Backup_05_03_2024_02_30.zip", "arquivo");
    TBackUpDropBox dropbox(FDM);
    dropbox.RefreshToken();
    EXPECT_TRUE(dropbox.UploadFile("Backup_05_03_2024_02_30.zip"));
    EXPECT_FALSE(dropbox.UploadFile("Backup_05_03_2024_02_30.zip"));
    EXPECT_EQ(teste::TPastaTeste::Ler(sandbox.Pasta() / "dropbox" / "Pizzaria_Sao_Joao" /
                                      "Backup_05_03_2024_02_30.zip"),
              "arquivo");
    EXPECT_EQ(Lista(), "Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip");
    EXPECT_TRUE(sandbox.EsperarSaida(
        "POST /2/files/upload 409 - /Pizzaria_Sao_Joao/Backup_05_03_2024_02_30.zip já existe"));
    for (const auto& linha : sandbox.Saida())
        EXPECT_EQ(linha.find("sandboxsegredo1"), std::string::npos) << linha;
}

}  // namespace
}  // namespace pedivia
