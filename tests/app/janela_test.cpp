// The main window on Qt's offscreen platform: its components and layout, the menu's hover behaviour, the
// log panels, the start-up entry's captions, the hide at Timer3, and the dialogs in Portuguese asked
// from the engine thread.
#include <gtest/gtest.h>

#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <thread>

#include "apoio_app.h"
#include "app/engine.h"
#include "app/ui/dialogo_erro_banco.h"
#include "app/ui/frm_principal.h"
#include "app/ui/prompt_janela.h"
#include "app/ui/tradutor_dialogos.h"
#include "conexao_teste.h"
#include "pasta_teste.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "platform/pastas.h"
#include "variavel_ambiente_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

// Looks a component up by object name. The result is null when the name is absent or belongs to
// another type, so a test that can't take the name for granted asserts on it before use.
template <class T>
T* Componente(QWidget& janela, const char* nome) {
    // findChild searches descendants and not the object it is called on, so the window's own name
    // has to be compared first.
    if (janela.objectName() == nome) return qobject_cast<T*>(&janela);
    return janela.findChild<T*>(nome);
}

// Base fixture for the window tests. The application object is obtained in SetUp, before the test
// body builds a window, because Qt widgets can't be created without a QApplication.
class JanelaTeste : public ::testing::Test {
protected:
    void SetUp() override { teste::AppTeste(); }
};

// Pairs an object name with the exact class name that Qt's meta-object reports for it.
struct TComponente {
    const char* nome;
    const char* classe;
};

// Other code and tests reach components by these object names, so renaming one in the window
// breaks lookups that the compiler can't check.
TEST_F(JanelaTeste, ComponentesComOsNomesEClasses) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    const TComponente componentes[] = {
        {"frmPrincipal", "pedivia::TfrmPrincipal"},
        {"PnlPrincipal", "QFrame"},
        {"Panel6", "QFrame"},
        {"SpeedButton6", "QPushButton"},
        {"lblVersao", "QLabel"},
        {"Image3", "QLabel"},
        {"Image4", "QLabel"},
        {"PnlIfood", "QFrame"},
        {"memoLogIfood", "QPlainTextEdit"},
        {"PnlVitrinet", "QFrame"},
        {"memoLogSite", "QPlainTextEdit"},
        {"pnlStatusIFood", "QFrame"},
        {"Label3", "QLabel"},
        {"SubMCadastros", "QFrame"},
        {"btnVincularApp", "QPushButton"},
        {"btnIniciarAuto", "QPushButton"},
        {"SpeedButton117", "QPushButton"},
        {"SpeedButton115", "QPushButton"},
        {"SpeedButton1", "QPushButton"},
        {"SpeedButton2", "QPushButton"},
        {"btnBackup", "QPushButton"},
        {"btnCadastroImpressoraProducao", "QPushButton"},
        {"btnSincronizacao", "QPushButton"},
        {"pnl_barra_botao", "QFrame"},
        {"pnl_foco", "QFrame"},
        {"badge", "QFrame"},
    };
    for (const TComponente& c : componentes) {
        // The window is compared by name first, as it is not its own child. Searching as plain
        // QObject finds the component whatever its type, so a wrong class is reported as such and
        // not as a missing name.
        QObject* o = janela.objectName() == c.nome ? &janela : janela.findChild<QObject*>(c.nome);
        ASSERT_NE(o, nullptr) << c.nome;
        // className() gives the most derived class that has its own meta-object. Replacing a
        // QFrame with a Q_OBJECT subclass therefore fails here, although a cast to QFrame would
        // still succeed.
        EXPECT_STREQ(o->metaObject()->className(), c.classe) << c.nome;
    }
    EXPECT_NE(janela.findChild<QSystemTrayIcon*>("TrayIcon1"), nullptr);
}

// The window is shown first because isVisible() is false for any child of a hidden window. Without
// show(), the checks that the menu and the markers start hidden would pass without proving
// anything.
TEST_F(JanelaTeste, DisposicaoDaJanela) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    janela.show();
    EXPECT_EQ(janela.size(), QSize(937, 635));
    EXPECT_TRUE(janela.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(janela.windowTitle(), "Pedivia");
    // The panel leaves an 8-pixel margin on every side: 937 - 16 = 921 wide and 635 - 16 = 619
    // high.
    EXPECT_EQ(Componente<QFrame>(janela, "PnlPrincipal")->geometry(), QRect(8, 8, 921, 619));
    EXPECT_EQ(Componente<QFrame>(janela, "Panel6")->height(), 50);
    EXPECT_EQ(Componente<QFrame>(janela, "PnlIfood")->size(), QSize(400, 406));
    EXPECT_EQ(Componente<QFrame>(janela, "PnlVitrinet")->size(), QSize(400, 406));
    // Fixes just the left-to-right order of the two log panels; their exact positions are free to
    // change.
    EXPECT_LT(Componente<QFrame>(janela, "PnlIfood")->x(), Componente<QFrame>(janela, "PnlVitrinet")->x());
    EXPECT_EQ(Componente<QFrame>(janela, "pnlStatusIFood")->height(), 67);
    // QRect::bottom() is y + height - 1, so 618 is the last row of a 619-pixel-high area, and the
    // 67-pixel strip starts at y = 552.
    EXPECT_EQ(Componente<QFrame>(janela, "pnlStatusIFood")->geometry().bottom(), 618);

    auto* cadastros = Componente<QPushButton>(janela, "SpeedButton6");
    EXPECT_EQ(cadastros->text(), "Cadastros");
    EXPECT_EQ(cadastros->width(), 100);
    // A dynamic property that was never set reads as 0 through toInt(), so a missing Tag fails
    // here too. The button and its menu carry the same value, 5.
    EXPECT_EQ(cadastros->property("Tag").toInt(), 5);
    for (const char* icone : {"Image3", "Image4"})
        EXPECT_EQ(Componente<QLabel>(janela, icone)->cursor().shape(), Qt::PointingHandCursor) << icone;
    for (const char* memo : {"memoLogIfood", "memoLogSite"})
        EXPECT_TRUE(Componente<QPlainTextEdit>(janela, memo)->isReadOnly()) << memo;

    auto* menu = Componente<QFrame>(janela, "SubMCadastros");
    // 254 pixels for the first eight items and the footer, 28 more for each of "Sincronização" and
    // "Negociações iFood".
    EXPECT_EQ(menu->size(), QSize(225, 310));
    EXPECT_EQ(menu->property("Tag").toInt(), 5);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Componente<QFrame>(janela, "pnl_barra_botao")->property("Tag").toInt(), 50);
    for (const char* marcador : {"pnl_barra_botao", "pnl_foco", "badge"})
        EXPECT_FALSE(Componente<QFrame>(janela, marcador)->isVisible()) << marcador;

    // The items, top to bottom.
    const std::pair<const char*, const char*> itens[] = {
        {"btnVincularApp", "Vincular app - Ifood"},
        {"btnIniciarAuto", ""},
        {"SpeedButton117", "Reiniciar"},
        {"SpeedButton115", "Teste Ifood"},
        {"SpeedButton1", "Teste Tavu Web"},
        {"SpeedButton2", "Teste Eventos"},
        {"btnBackup", "Fazer Backup DropBox"},
        {"btnCadastroImpressoraProducao", "Impressoras"},
        {"btnSincronizacao", "Sincronização"},
        {"btnNegociacoesIfood", "Negociações iFood"},
    };
    // Starts at -1 so that a first item at y = 0 still counts as lower than its predecessor. After
    // the loop it holds the top of the last item, which the footer check uses.
    int topo = -1;
    for (const auto& [nome, legenda] : itens) {
        auto* item = Componente<QPushButton>(janela, nome);
        ASSERT_NE(item, nullptr) << nome;
        // Sharing the menu as direct parent puts all the items in one coordinate system; the
        // comparison of their y() values depends on that.
        EXPECT_EQ(item->parentWidget(), menu) << nome;
        EXPECT_EQ(item->text(), legenda) << nome;
        EXPECT_EQ(item->width(), 225) << nome;
        EXPECT_GT(item->y(), topo) << nome;
        topo = item->y();
    }
    // The footer stays at the bottom, below the last item.
    auto* rodape = Componente<QLabel>(janela, "lblRodapeMenu");
    // The last row inside the menu is height - 1: for the 310-pixel menu the footer has to end on
    // row 309.
    EXPECT_EQ(rodape->geometry().bottom(), menu->height() - 1);
    // Items take 28 pixels each, so the footer may begin at the last item's top plus 28 at the
    // earliest without covering it.
    EXPECT_GE(rodape->y(), topo + 28);
}

// Follows one hover from start to end: entering the button, leaving it, then clicking elsewhere.
// The steps share one window and each relies on the state left by the step before.
TEST_F(JanelaTeste, PassarPeloBotaoAbreOMenuComSublinhadoEMarcador) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    janela.show();
    auto* botao = Componente<QPushButton>(janela, "SpeedButton6");
    auto* menu = Componente<QFrame>(janela, "SubMCadastros");
    auto* sublinhado = Componente<QFrame>(janela, "pnl_barra_botao");
    auto* marcador = Componente<QFrame>(janela, "badge");

    QEvent entrar(QEvent::Enter);
    // sendEvent delivers the event before it returns, so the effects can be checked on the next
    // line without waiting for the event loop.
    QCoreApplication::sendEvent(botao, &entrar);
    EXPECT_TRUE(menu->isVisible());
    // pos() is relative to the parent, so the button's corner is translated into the coordinates
    // of the menu's parent before the two are compared. The menu opens 50 pixels below the
    // button's top edge.
    const QPoint origem = botao->mapTo(menu->parentWidget(), QPoint(0, 0));
    EXPECT_EQ(menu->pos(), QPoint(origem.x(), origem.y() + 50));
    EXPECT_TRUE(sublinhado->isVisible());
    // bottom() + 1 is the first row below the button. Going back 4 rows with a bar 3 high leaves
    // one row free beneath it: a button on rows 0 to 49 gets its bar on rows 46 to 48.
    EXPECT_EQ(sublinhado->geometry(),
              QRect(botao->x(), botao->geometry().bottom() + 1 - 4, botao->width(), 3));
    EXPECT_TRUE(marcador->isVisible());
    EXPECT_EQ(marcador->geometry(), QRect(botao->x(), botao->y(), 6, botao->height()));
    EXPECT_TRUE(botao->font().bold());

    QEvent sair(QEvent::Leave);
    QCoreApplication::sendEvent(botao, &sair);
    // Leaving the button clears the side marker and the bold font but keeps the underline and the
    // menu. The pointer has to leave the button to reach an item, so closing the menu here would
    // make it unusable.
    EXPECT_FALSE(marcador->isVisible());
    EXPECT_TRUE(sublinhado->isVisible());
    EXPECT_FALSE(botao->font().bold());
    EXPECT_TRUE(menu->isVisible());

    // A click on the main area closes the menu.
    auto* principal = Componente<QFrame>(janela, "PnlPrincipal");
    // The position is local to the panel. Since the event is sent straight to the panel, Qt does
    // no hit testing and a child lying at that point doesn't receive it instead.
    QMouseEvent clique(QEvent::MouseButtonPress, QPointF(5, 600), principal->mapToGlobal(QPointF(5, 600)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(principal, &clique);
    EXPECT_FALSE(menu->isVisible());
}

// Lines written on the engine's thread have to arrive in the panels of this thread, so the test
// waits for them and does not read right after ExecutarAcao.
TEST_F(JanelaTeste, LinhasDosPaineisComAMaisNovaNoTopo) {
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    engine.Iniciar();
    engine.ExecutarAcao([&engine] {
        ExibirLog(engine.PainelIfood(), "primeira");
        ExibirLog(engine.PainelIfood(), "segunda");
        ExibirLog(engine.PainelVitrinet(), "do parceiro");
    });
    auto* ifood = Componente<QPlainTextEdit>(janela, "memoLogIfood");
    auto* site = Componente<QPlainTextEdit>(janela, "memoLogSite");
    // An empty QPlainTextEdit already has one block, so a count of 2 means both iFood lines have
    // arrived. The other panel is awaited as well, because its line is checked further down.
    ASSERT_TRUE(
        teste::EsperarAte([&] { return ifood->blockCount() == 2 && !site->toPlainText().isEmpty(); }, 5s));
    engine.Parar();
    const QStringList linhas = ifood->toPlainText().split('\n');
    // An assertion and not an expectation, since the lines below index the list.
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].endsWith(" : segunda")) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].endsWith(" : primeira")) << linhas[1].toStdString();
    // "dd/mm/yyyy hh:mm:ss : "
    EXPECT_TRUE(
        QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d : segunda$)").match(linhas[0]).hasMatch());
    EXPECT_TRUE(site->toPlainText().endsWith(" : do parceiro"));
}

// The interval is cut to 200 ms so that the timer fires well within the 5-second wait. It is
// handed over when the engine is constructed.
TEST_F(JanelaTeste, Timer3EscondeAJanelaEOIconeATraz) {
    TIntervalos intervalos;
    intervalos.Timer3 = 200ms;
    Engine engine{TParametrosConexao{}, intervalos};
    TfrmPrincipal janela(engine);
    janela.show();
    engine.Iniciar();
    // Offscreen there is no notification area: the window minimises instead of hiding.
    const bool bandeja = QSystemTrayIcon::isSystemTrayAvailable();
    // The test adapts to the platform: with a notification area the window must be hidden, without
    // one it must be minimised. Each outcome is told by a different property.
    EXPECT_TRUE(teste::EsperarAte([&] { return bandeja ? !janela.isVisible() : janela.isMinimized(); }, 5s));
    engine.Parar();
    janela.RestaurarDaBandeja();
    // Both properties are checked because a minimised window still counts as visible; isVisible()
    // alone would not show that the window was really restored.
    EXPECT_TRUE(janela.isVisible());
    EXPECT_FALSE(janela.isMinimized());
}

// The start-up entry behind "btnIniciarAuto", with the engine opened on a test database.
class InicioAutomaticoTeste : public JanelaTeste {
protected:
    // The settings have to be in place before a test body constructs its engine. They send the
    // start-up entry to a folder of the test, which keeps the tests away from the real autostart
    // folder of whoever runs them.
    void SetUp() override {
        JanelaTeste::SetUp();
        std::ofstream(FTrabalho.Pasta() / "pedivia.ini")
            << "[platform]\nautostart_dir=" << Autostart().string() << "\n";
        // The final 1 overwrites a value already present in the environment, so a setting from the
        // developer's shell can't replace the test's file.
        setenv("PEDIVIA_SETTINGS", (FTrabalho.Pasta() / "pedivia.ini").c_str(), 1);
    }
    // The environment belongs to the whole process, so the variable is removed to keep later tests
    // from reading this test's settings.
    void TearDown() override { unsetenv("PEDIVIA_SETTINGS"); }

    // SetUp names this folder in the settings without creating it. A test that needs an entry
    // beforehand creates the folder itself.
    std::filesystem::path Autostart() const { return FTrabalho.Pasta() / "autostart"; }
    std::filesystem::path Entrada() const { return Autostart() / "Pedivia.desktop"; }

    // Opens the engine and answers the button's caption after the start-up.
    QString Abrir(Engine& engine, TfrmPrincipal& janela) {
        bool aberto = false;
        // Connected before the engine starts, so the signal can't be missed. With the window as
        // context, the lambda runs on the window's thread even if the signal is emitted from
        // another one, which is why a plain bool is enough.
        QObject::connect(&engine, &Engine::AberturaConcluida, &janela, [&] { aberto = true; });
        engine.Iniciar();
        engine.Abrir();
        // The caption is read after the opening has completed, because it depends on the state of
        // the start-up entry found by then.
        EXPECT_TRUE(teste::EsperarAte([&] { return aberto; }, 20s));
        return Componente<QPushButton>(janela, "btnIniciarAuto")->text();
    }

    // Clicks the start-up button and answers its new caption. It suits clicks that change the
    // caption: one that leaves it as it was uses up the 5 seconds and fails.
    QString Clicar(TfrmPrincipal& janela) {
        auto* botao = Componente<QPushButton>(janela, "btnIniciarAuto");
        // Taken before the click; read afterwards, it could already be the new caption and the
        // wait would never see a change.
        const QString antes = botao->text();
        botao->click();
        EXPECT_TRUE(teste::EsperarAte([&] { return botao->text() != antes; }, 5s));
        return botao->text();
    }

    TParametrosConexao Parametros() const { return teste::ParametrosTeste(FBanco); }

    // As fixture members these are built before SetUp, which uses the folder, and destroyed after
    // the test body. The engine and the window are locals of the body, so they are gone before the
    // database and the folder are.
    teste::TPastaTrabalhoTeste FTrabalho;
    teste::TBancoTeste FBanco;
};

// Clicks alternate between creating and removing the entry, and the file is checked along with the
// caption each time. The first caption starts with a small letter and the one after a removal with
// a capital; the comparison is exact, so both spellings matter.
TEST_F(InicioAutomaticoTeste, SemEntradaCriaEDepoisRemove) {
    Engine engine(Parametros());
    TfrmPrincipal janela(engine);
    EXPECT_EQ(Abrir(engine, janela), "iniciar automaticamente?");
    // The item closes the menu.
    janela.show();
    QEvent entrar(QEvent::Enter);
    QCoreApplication::sendEvent(Componente<QPushButton>(janela, "SpeedButton6"), &entrar);
    // Makes sure the menu is open before the click; otherwise the later check that it closed would
    // pass even if the click did nothing.
    ASSERT_TRUE(Componente<QFrame>(janela, "SubMCadastros")->isVisible());
    EXPECT_EQ(Clicar(janela), "Remover Inicialização?");
    EXPECT_FALSE(Componente<QFrame>(janela, "SubMCadastros")->isVisible());
    EXPECT_TRUE(std::filesystem::exists(Entrada()));
    EXPECT_EQ(Clicar(janela), "Iniciar automaticamente?");
    EXPECT_FALSE(std::filesystem::exists(Entrada()));
    EXPECT_EQ(Clicar(janela), "Remover Inicialização?");
    EXPECT_TRUE(std::filesystem::exists(Entrada()));
    engine.Parar();
}

// With an entry already present, the first click writes it again and does not remove it. The
// caption then goes straight to the removal question.
TEST_F(InicioAutomaticoTeste, ComEntradaOPrimeiroCliqueRecria) {
    std::filesystem::create_directories(Autostart());
    std::ofstream(Entrada()) << "[Desktop Entry]\nType=Application\nName=Pedivia\nExec=/bin/true\n";
    Engine engine(Parametros());
    TfrmPrincipal janela(engine);
    EXPECT_EQ(Abrir(engine, janela), "Inicio automatico");
    EXPECT_EQ(Clicar(janela), "Remover Inicialização?");
    EXPECT_TRUE(std::filesystem::exists(Entrada()));
    EXPECT_NE(teste::TPastaTeste::Ler(Entrada()).find("Exec="), std::string::npos);
    // The entry prepared above starts /bin/true. Its absence, together with an Exec= key still
    // being there, shows that the content was replaced and the old file not merely kept.
    EXPECT_EQ(teste::TPastaTeste::Ler(Entrada()).find("/bin/true"), std::string::npos);
    engine.Parar();
}

TEST_F(InicioAutomaticoTeste, ProgramaDoPacoteEntraPeloLancador) {
    // Started by the package's launcher: the entry starts the launcher, which gives the program the
    // user's folders.
    const std::filesystem::path lancador = FTrabalho.Pasta() / "usr" / "bin" / "pedivia";
    // Set before the engine exists. Nothing here creates the launcher's file, so the result
    // depends on the path alone.
    teste::TVariavelAmbienteTeste pacote("PEDIVIA_LAUNCHER", lancador.string());
    Engine engine(Parametros());
    TfrmPrincipal janela(engine);
    Abrir(engine, janela);
    EXPECT_EQ(Clicar(janela), "Remover Inicialização?");
    const std::string entrada = teste::TPastaTeste::Ler(Entrada());
    // The expected text includes both quotes and the line break, so the path must be quoted and
    // nothing may follow it on the line.
    EXPECT_NE(entrada.find("Exec=\"" + lancador.string() + "\"\n"), std::string::npos) << entrada;
    engine.Parar();
}

TEST_F(InicioAutomaticoTeste, AberturaMostraVersaoETitulo) {
    Engine engine(Parametros());
    TfrmPrincipal janela(engine);
    Abrir(engine, janela);
    engine.Parar();
    // Compared with GetFileVersion() and not with a fixed text, so a new version number needs no
    // change here. Before the opening the title is just "Pedivia"; the version is added by it.
    EXPECT_EQ(Componente<QLabel>(janela, "lblVersao")->text().toStdString(), "Versão : " + GetFileVersion());
    EXPECT_EQ(janela.windowTitle().toStdString(), "Pedivia: " + GetFileVersion());
}

// The legend includes the "&" that marks the keyboard shortcut, since text() returns it
// unprocessed.
struct TBotaoTraduzido {
    QMessageBox::StandardButton botao;
    const char* legenda;
};

TEST_F(JanelaTeste, BotoesDosDialogosEmPortugues) {
    TTradutorDialogos tradutor;
    // Installed before the boxes are built, because standard buttons look up their text through
    // the installed translators.
    QCoreApplication::installTranslator(&tradutor);
    const TBotaoTraduzido botoes[] = {
        {QMessageBox::Yes, "&Sim"},
        {QMessageBox::No, "&Não"},
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancelar"},
        {QMessageBox::Help, "Ajuda"},
        {QMessageBox::Abort, "&Abortar"},
        {QMessageBox::Retry, "&Repetir"},
        {QMessageBox::Ignore, "&Ignorar"},
        {QMessageBox::YesToAll, "Sim para &Tudo"},
        {QMessageBox::NoToAll, "N&ao para Tudo"},
        {QMessageBox::Close, "&Fechar"},
    };
    for (const TBotaoTraduzido& b : botoes) {
        // One box per button, never shown: the button and its text exist from construction, so no
        // event loop is needed.
        QMessageBox caixa(QMessageBox::Question, "t", "m", b.botao);
        ASSERT_NE(caixa.button(b.botao), nullptr);
        EXPECT_EQ(caixa.button(b.botao)->text().toStdString(), b.legenda);
    }
    QCoreApplication::removeTranslator(&tradutor);
    // These captions are asked for after the translator has been removed, so LegendaDialogo has to
    // work without it.
    EXPECT_EQ(LegendaDialogo("Confirm").toStdString(), "Confirmação");
    EXPECT_EQ(LegendaDialogo("Error").toStdString(), "Erro");
}

// Asks a question on the engine's thread and answers it on this one. The same timer serves the
// first two questions; the third must be answered without any dialog.
TEST_F(JanelaTeste, PerguntaDoMotorViraDialogoNaJanela) {
    TTradutorDialogos tradutor;
    QCoreApplication::installTranslator(&tradutor);
    TPromptJanela prompt;
    Engine engine{TParametrosConexao{}};
    engine.Iniciar();
    // -1 means not answered yet, 0 no and 1 yes. It is atomic because the engine's thread writes
    // it while this thread polls it.
    std::atomic<int> resposta{-1};
    std::atomic<QThread*> thread{nullptr};
    engine.ExecutarAcao([&] {
        thread = QThread::currentThread();
        resposta = prompt.Confirmar("Continuar?") ? 1 : 0;
    });
    // The dialog runs its own event loop on this thread: it is read and answered from a timer there.
    QString texto, titulo, sim, nao;
    QTimer responder;
    QObject::connect(&responder, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is on screen; it then does nothing and tries again 50
        // ms later.
        if (!caixa) return;
        texto = caixa->text();
        titulo = caixa->windowTitle();
        sim = caixa->button(QMessageBox::Yes)->text();
        nao = caixa->button(QMessageBox::No)->text();
        // Clicked last, because the click ends the dialog and its texts have to be copied before
        // that.
        caixa->button(QMessageBox::Yes)->click();
    });
    responder.start(50);
    ASSERT_TRUE(teste::EsperarAte([&] { return resposta.load() != -1; }, 5s));
    responder.stop();
    EXPECT_EQ(resposta.load(), 1);
    EXPECT_EQ(texto, "Continuar?");
    EXPECT_EQ(titulo.toStdString(), "Confirmação");
    EXPECT_EQ(sim.toStdString(), "&Sim");
    EXPECT_EQ(nao.toStdString(), "&Não");
    EXPECT_NE(thread.load(), QThread::currentThread());

    // A caption given by the caller replaces the standard one.
    resposta = -1;
    // The answer was set back to -1 before this call; with the earlier 1 still in place the wait
    // below would end at once.
    engine.ExecutarAcao([&] { resposta = prompt.Confirmar("Acessar?", "Confirma") ? 1 : 0; });
    responder.start(50);
    ASSERT_TRUE(teste::EsperarAte([&] { return resposta.load() != -1; }, 5s));
    responder.stop();
    EXPECT_EQ(texto, "Acessar?");
    EXPECT_EQ(titulo.toStdString(), "Confirma");

    // While the program ends nothing is asked.
    prompt.Encerrar();
    // The timer is stopped by now, so a dialog opened by mistake would get no answer from it.
    // After Encerrar, Confirmar has to return false by itself, which arrives here as 0.
    resposta = -1;
    engine.ExecutarAcao([&] { resposta = prompt.Confirmar("De novo?") ? 1 : 0; });
    ASSERT_TRUE(teste::EsperarAte([&] { return resposta.load() != -1; }, 5s));
    EXPECT_EQ(resposta.load(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    engine.Parar();
    QCoreApplication::removeTranslator(&tradutor);
}

// The small window of a choice (the iFood negotiations): the options in a list, asked from a thread
// that is not the window's, the one picked answered by its index.
TEST_F(JanelaTeste, EscolhaDeOutraThreadViraListaNaJanela) {
    TPromptJanela prompt;
    // -2 stands for still waiting, because -1 already means that nothing was chosen and values
    // from 0 up are option indexes.
    std::atomic<int> escolha{-2};
    std::thread perguntador([&] {
        const auto e =
            prompt.Escolher("Responda", "Negociação iFood: o cliente pede cancelamento",
                            {"Aceitar", "Recusar (informando o motivo)", "Propor reembolso de R$ 8,00"});
        // The answer is optional: it is dereferenced when there is one, and an empty answer
        // becomes -1.
        escolha = e ? static_cast<int>(*e) : -1;
    });
    QStringList itens;
    QString rotulo;
    QTimer responder;
    QObject::connect(&responder, &QTimer::timeout, [&] {
        auto* dialogo = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialogo) return;
        itens = dialogo->comboBoxItems();
        rotulo = dialogo->labelText();
        // The dialog is set by text while the caller gets an index, so this also checks the way
        // back: the third text must come out as 2. value() returns an empty string for a missing
        // position instead of failing.
        dialogo->setTextValue(itens.value(2));
        dialogo->accept();
    });
    responder.start(50);
    ASSERT_TRUE(teste::EsperarAte([&] { return escolha.load() != -2; }, 5s));
    responder.stop();
    // Joined after the answer has arrived. Joining earlier would block this thread, which has to
    // run the dialog the other one is waiting for.
    perguntador.join();
    EXPECT_EQ(escolha.load(), 2);
    EXPECT_EQ(itens.size(), 3);
    EXPECT_EQ(rotulo.toStdString(), "Negociação iFood: o cliente pede cancelamento");

    // Cancelled: no choice.
    escolha = -2;
    std::thread cancelado([&] {
        const auto e = prompt.Escolher("Responda", "De novo?", {"Aceitar", "Responder depois"});
        escolha = e ? static_cast<int>(*e) : -1;
    });
    QTimer cancelar;
    QObject::connect(&cancelar, &QTimer::timeout, [&] {
        // Rejecting is the same as cancelling the dialog. The first timer is already stopped, so
        // it can't accept an option before this happens.
        if (auto* dialogo = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) dialogo->reject();
    });
    cancelar.start(50);
    ASSERT_TRUE(teste::EsperarAte([&] { return escolha.load() != -2; }, 5s));
    cancelar.stop();
    cancelado.join();
    EXPECT_EQ(escolha.load(), -1);
}

// Exibir returns without waiting for the user, which lets a second failure replace the text of the
// dialog already open.
TEST_F(JanelaTeste, DialogoDeErroDeBancoMostraAUltimaFalhaENaoApareceNoFim) {
    TDialogoErroBanco dialogo;
    dialogo.Exibir("primeira falha");
    dialogo.Exibir("segunda falha");
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(dialogo.text(), "segunda falha");
    // Hidden by hand before the last call, so that the final check speaks of what Exibir does
    // after Encerrar and not of a dialog left open earlier.
    dialogo.hide();
    dialogo.Encerrar();
    dialogo.Exibir("terceira");
    EXPECT_FALSE(dialogo.isVisible());
}

}  // namespace
}  // namespace pedivia
