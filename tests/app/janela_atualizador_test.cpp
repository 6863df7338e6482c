// The updater's window on Qt's offscreen platform: its layout, a hidden window with its own icon in the
// background mode, the balloons and the progress bar, a new window for each update, and calls that come
// from the update's own thread.
#include "app/ui/janela_atualizador.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <limits>
#include <thread>

#include "apoio_app.h"
#include "app/janela_atualizador_sinal.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

template <typename T>
T* Componente(QObject* janela, const char* nome) {
    T* c = janela->findChild<T*>(nome);
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

TEST(JanelaAtualizador, SegundoPlanoSoMostraOIconeComOsBaloes) {
    teste::AppTeste();
    TJanelaAtualizadorSinal sinal;
    TControleJanelaAtualizador controle(sinal);
    EXPECT_EQ(controle.Janela(), nullptr);

    sinal.Abrir(false);
    TJanelaAtualizador* janela = controle.Janela();
    ASSERT_NE(janela, nullptr);
    EXPECT_FALSE(janela->isVisible());
    EXPECT_EQ(janela->objectName(), "fAtualizadorAutomatico");
    EXPECT_EQ(janela->windowTitle(), "Atualizador Automático");
    EXPECT_EQ(janela->size(), QSize(325, 87));
    EXPECT_EQ(janela->minimumSize(), janela->maximumSize());
    const Qt::WindowFlags flags = janela->windowFlags();
    EXPECT_FALSE(flags &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
    auto* status = Componente<QLabel>(janela, "lbStatus");
    EXPECT_EQ(status->text(), "Aguarde o download da atualização...");
    EXPECT_TRUE(status->font().bold());
    EXPECT_NE(Componente<QFrame>(janela, "pnlTopo")->styleSheet().indexOf("#194b4f"), -1);
    auto* barra = Componente<QProgressBar>(janela, "pbDownload");
    auto* icone = Componente<QSystemTrayIcon>(janela, "TrayIconAtualizacao");
    EXPECT_FALSE(icone->isVisible());

    sinal.MostrarBalao("Realizando download da atualização do sistema...");
    EXPECT_TRUE(icone->isVisible());
    EXPECT_EQ(icone->toolTip(), "Realizando download da atualização do sistema...");
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(janela->isVisible());
    } else {
        // No notification area (as on the offscreen platform): the window tells it instead.
        EXPECT_TRUE(janela->isVisible());
        EXPECT_EQ(status->text(), "Realizando download da atualização do sistema...");
    }

    sinal.DefinirProgresso(50, 200);
    EXPECT_EQ(barra->maximum(), 200);
    EXPECT_EQ(barra->value(), 50);
    // Beyond the bar's range the numbers are scaled, keeping their ratio.
    sinal.DefinirProgresso(3'000'000'000LL, 6'000'000'000LL);
    EXPECT_LE(barra->maximum(), std::numeric_limits<int>::max());
    EXPECT_NEAR(static_cast<double>(barra->value()) / barra->maximum(), 0.5, 0.001);

    // The update's own thread: each call reaches the window through the event loop.
    std::thread([&] { sinal.MostrarBalao("Atualização concluída!"); }).join();
    EXPECT_TRUE(teste::EsperarAte([&] { return icone->toolTip() == "Atualização concluída!"; }, 5s));

    sinal.Fechar();
    EXPECT_EQ(controle.Janela(), nullptr);
}

TEST(JanelaAtualizador, PrimeiroPlanoSubstituiAJanelaEAMostraModal) {
    teste::AppTeste();
    TJanelaAtualizadorSinal sinal;
    TControleJanelaAtualizador controle(sinal);
    sinal.Abrir(false);
    QPointer<TJanelaAtualizador> anterior = controle.Janela();

    sinal.Abrir(true);
    EXPECT_TRUE(anterior.isNull());
    TJanelaAtualizador* janela = controle.Janela();
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowModality(), Qt::ApplicationModal);
    // Esc does not close it.
    janela->reject();
    EXPECT_TRUE(janela->isVisible());

    QPointer<TJanelaAtualizador> aberta = janela;
    sinal.Fechar();
    EXPECT_TRUE(aberta.isNull());
    EXPECT_EQ(controle.Janela(), nullptr);
}

}  // namespace
}  // namespace pedivia
