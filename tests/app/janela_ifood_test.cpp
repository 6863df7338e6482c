// The window's iFood side on Qt's offscreen platform: the store status in the status line, the
// pending-order sound, the menu entries "Teste Ifood" and "Vincular app - Ifood" reaching the engine,
// and web addresses opened by the desktop.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <fstream>
#include <sstream>

#include "apoio_app.h"
#include "app/engine.h"
#include "app/ui/frm_principal.h"
#include "app/ui/prompt_janela.h"
#include "common/data_hora.h"
#include "common/log_diario.h"
#include "common/prompt.h"
#include "conexao_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

class JanelaIfood : public ::testing::Test {
protected:
    void SetUp() override { teste::AppTeste(); }
};

TEST_F(JanelaIfood, StatusDaLojaNaLinhaDeStatusESomDosPedidos) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    emit engine.StatusIfood("Loja aberta, Recebendo pedidos normalmente");
    EXPECT_EQ(janela.findChild<QLabel*>("Label3")->text(), "Loja aberta, Recebendo pedidos normalmente");

    EXPECT_EQ(janela.findChild<QMediaPlayer*>("MediaPlayer1"), nullptr);
    emit engine.TocarSom("/programa/toque_ifood.mp3");
    auto* player = janela.findChild<QMediaPlayer*>("MediaPlayer1");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source(), QUrl::fromLocalFile("/programa/toque_ifood.mp3"));
}

// Under the store status: how many iFood orders keep failing and why; the wait for the database in the
// status line. Texts from outside are shown as plain text, never as markup.
TEST_F(JanelaIfood, PedidosNaoIntegradosEEsperaPeloBancoNaLinhaDeStatus) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    janela.show();
    auto* alerta = janela.findChild<QLabel*>("lblPedidosNaoIntegrados");
    auto* status = janela.findChild<QLabel*>("Label3");
    ASSERT_NE(alerta, nullptr);
    EXPECT_FALSE(alerta->isVisible());

    emit engine.PedidosNaoIntegradosIfood(2, "Pedido 4711: venda NÃO gerada: <b>falha</b>");
    EXPECT_TRUE(alerta->isVisible());
    EXPECT_EQ(alerta->text().toStdString(),
              "2 pedidos do iFood aguardando integração; o mais recente: Pedido 4711: venda NÃO gerada: "
              "<b>falha</b>");
    EXPECT_EQ(alerta->textFormat(), Qt::PlainText);
    EXPECT_LE(status->geometry().bottom(), alerta->geometry().top()) << "the store status makes room";
    emit engine.PedidosNaoIntegradosIfood(0, "");
    EXPECT_FALSE(alerta->isVisible());

    emit engine.EstadoBanco("Aguardando o banco de dados: conexão recusada");
    EXPECT_EQ(status->text(), "Aguardando o banco de dados: conexão recusada");
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    emit engine.EstadoBanco("");
    EXPECT_EQ(status->text(), "");
}

TEST_F(JanelaIfood, EnderecoPedidoPeloMotorAbreNoNavegador) {
    // The desktop's handler of the scheme stands in for the browser; any slot taking the address will do.
    QTextBrowser navegador;
    QDesktopServices::setUrlHandler("xpedivia", &navegador, "setSource");
    TPromptJanela prompt;
    Engine engine{TParametrosConexao{}};
    engine.Iniciar();
    engine.ExecutarAcao(
        [&] { prompt.AbrirEndereco("xpedivia://127.0.0.1:4443/_sandbox/portal?c=ABCD-EFGH"); });
    EXPECT_TRUE(teste::EsperarAte([&] { return !navegador.source().isEmpty(); }, 5s));
    engine.Parar();
    QDesktopServices::unsetUrlHandler("xpedivia");
    EXPECT_EQ(navegador.source().toString().toStdString(),
              "xpedivia://127.0.0.1:4443/_sandbox/portal?c=ABCD-EFGH");
}

// The menu entries on an opened engine with the demo restaurant's database.
class MenuIfood : public JanelaIfood {
protected:
    void SetUp() override {
        JanelaIfood::SetUp();
        FBanco.Executar(teste::LerArquivo(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql"));
        // No iFood answers here: the linking dialogue stops at its first request.
        std::ofstream(FPasta.Caminho() / "pedivia.ini")
            << "[ifood]\napi=http://127.0.0.1:9/\ntest_file=pedido.txt\n\n[postal_code]\nurl=http://"
               "127.0.0.1:9/ws/\n";
        std::filesystem::copy_file(PEDIVIA_FIXTURES "/ifood/pedido_importacao.json",
                                   FPasta.Caminho() / "pedido.txt");
    }

    // The engine opened on the database: the upgrade has run.
    void Abrir() {
        bool aberto = false;
        QObject::connect(&FEngine, &Engine::AberturaConcluida, &FJanela, [&] { aberto = true; });
        FEngine.Iniciar();
        FEngine.Abrir();
        ASSERT_TRUE(teste::EsperarAte([&] { return aberto; }, 30s));
    }

    void Clicar(const char* item) {
        auto* botao = FJanela.findChild<QPushButton*>(item);
        ASSERT_NE(botao, nullptr);
        ASSERT_TRUE(botao->isEnabled());
        botao->click();
    }

    std::string LogPrincipal() const {
        return teste::LerArquivo(PastaLog("") /
                                 (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    }

    QApplication& FApp = teste::AppTeste();  // before the window
    teste::TPastaTemporaria FPasta;
    teste::TBancoTeste FBanco;
    Engine FEngine{teste::ParametrosTeste(FBanco)};
    TfrmPrincipal FJanela{FEngine};
};

TEST_F(MenuIfood, TesteIfoodImportaOPedidoDoArquivoDeTeste) {
    Abrir();
    Clicar("SpeedButton115");
    EXPECT_TRUE(teste::EsperarAte(
        [&] {
            return FBanco.ConsultarValor("SELECT count(*) FROM venda WHERE pedido_ifood = $1",
                                         {"9a8b7c6d-1001-4000-8000-000000000001"}) == "1";
        },
        30s));
    FEngine.Parar();
}

TEST_F(MenuIfood, VincularAppIniciaAVinculacao) {
    TPromptJanela prompt;
    DefinirPrompt(&prompt);
    Abrir();
    Clicar("btnVincularApp");
    EXPECT_TRUE(teste::EsperarAte(
        [&] {
            return LogPrincipal().find(
                       "Erro de integração: TIfoodVincularAPP.GerarUserCode: o iFood não devolveu o código "
                       "de "
                       "vinculação") != std::string::npos;
        },
        30s))
        << LogPrincipal();
    FEngine.Parar();
    DefinirPrompt(nullptr);
    EXPECT_NE(
        teste::LerArquivo(PastaLog("IFOOD\\") / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"))
            .find("URL: http://127.0.0.1:9/authentication/v1.0/oauth/userCode"),
        std::string::npos);
}

// "Fazer Backup DropBox" uploads a dump to Dropbox (the sandbox's) and says so in the iFood panel;
// the menu stays open.
TEST_F(MenuIfood, FazerBackupDropBoxEnviaOArquivo) {
    teste::TSandboxTeste sandbox;
    std::ofstream(FPasta.Caminho() / "pedivia.ini")
        << "[http]\nca_file=" << sandbox.ArquivoCA().string()
        << "\n\n[dropbox]\napp_key=sandboxdropbox1\napp_secret=sandboxsegredo1\nrefresh_token=sandbox-"
           "dropbox-refresh-token"
        << "\napi=" << sandbox.Endereco() << "\ncontent=" << sandbox.Endereco() << "\n";
    Abrir();
    auto* menu = FJanela.findChild<QFrame*>("SubMCadastros");
    menu->show();
    Clicar("btnBackup");
    auto* painel = FJanela.findChild<QPlainTextEdit*>("memoLogIfood");
    ASSERT_TRUE(
        teste::EsperarAte([&] { return painel->toPlainText().contains("Backup DropBox concluído"); }, 60s))
        << painel->toPlainText().toStdString() << LogPrincipal();
    FEngine.Parar();
    EXPECT_FALSE(menu->isHidden());
    EXPECT_TRUE(painel->toPlainText().contains(" : Backup DropBox iniciado"));
    const auto pasta = sandbox.Pasta() / "dropbox" / "Cantina_Bella_Napoli";
    ASSERT_TRUE(std::filesystem::exists(pasta));
    const auto arquivo = std::filesystem::directory_iterator(pasta)->path().filename().string();
    EXPECT_TRUE(painel->toPlainText().contains(
        QString::fromStdString(" : Backup DropBox concluído: " + arquivo + " enviado")))
        << painel->toPlainText().toStdString();
}

}  // namespace
}  // namespace pedivia
