/*
 * Builds the small updater dialog and drives it from the signals of TJanelaAtualizadorSinal. An
 * opening signal creates a fresh dialog, balloon and progress signals are passed to it while it
 * exists, and a closing signal deletes it. The controller holds the dialog in a QPointer, which
 * turns null when the dialog dies, so signals that arrive with no dialog open are ignored.
 */
#include "app/ui/janela_atualizador.h"

#include <QGuiApplication>
#include <QScreen>
#include <limits>

#include "app/janela_atualizador_sinal.h"
#include "app/ui/imagens.h"
#include "common/ui/estilo_janela.h"

namespace pedivia {

namespace {

constexpr int Largura = 325;
constexpr int Altura = 87;
constexpr int AlturaFaixa = 6;
constexpr int Margem = 12;
constexpr int TempoBalaoMs = 5000;
// As the point-of-sale's tools number it.
const QColor CorFaixa = CorBGR(5196569);

}  // namespace

TJanelaAtualizador::TJanelaAtualizador(QWidget* parent) : QDialog(parent) {
    setObjectName("fAtualizadorAutomatico");
    setWindowTitle("Atualizador Automático");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Largura, Altura);

    pnlTopo = PainelLiso(this, "pnlTopo", CorFaixa, QRect(0, 0, Largura, AlturaFaixa));

    lbStatus = new QLabel("Aguarde o download da atualização...", this);
    lbStatus->setObjectName("lbStatus");
    QFont negrito = lbStatus->font();
    negrito.setBold(true);
    lbStatus->setFont(negrito);
    // Room for two lines: where there is no notification area the balloons' texts show here.
    lbStatus->setGeometry(Margem, AlturaFaixa + 2, Largura - 2 * Margem, 38);

    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName("pbDownload");
    // A range of 0 to 0 makes the bar a moving busy indicator until DefinirProgresso gives it a
    // real maximum.
    pbDownload->setRange(0, 0);
    pbDownload->setValue(0);
    pbDownload->setGeometry(Margem, AlturaFaixa + 44, Largura - 2 * Margem, 20);

    TrayIconAtualizacao = new QSystemTrayIcon(IconeBandeja(false), this);
    TrayIconAtualizacao->setObjectName("TrayIconAtualizacao");
    TrayIconAtualizacao->setToolTip("Atualização do Sistema");
}

void TJanelaAtualizador::MostrarBalao(const QString& texto) {
    // Must come before showMessage, since Qt shows no balloon for an icon that is still hidden.
    TrayIconAtualizacao->setVisible(true);
    TrayIconAtualizacao->setToolTip(texto);
    TrayIconAtualizacao->showMessage("Atualização do Sistema", texto, QSystemTrayIcon::Information,
                                     TempoBalaoMs);
    // Without a notification area no balloon can appear, and the user would never learn that a restart
    // is due: the window itself shows the message instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        lbStatus->setText(texto);
        lbStatus->setWordWrap(true);
        show();
    }
}

void TJanelaAtualizador::DefinirProgresso(qint64 posicao, qint64 maximo) {
    // The bar counts in int, so both values are divided alike until the maximum fits, which keeps
    // their ratio. A maximum of 5000000000 with position 2500000000 becomes 4882812 with 2441406
    // after one pass, still one half.
    while (maximo > std::numeric_limits<int>::max()) {
        maximo /= 1024;
        posicao /= 1024;
    }
    // The maximum goes first because QProgressBar ignores a value outside its current range.
    pbDownload->setMaximum(static_cast<int>(maximo));
    pbDownload->setValue(static_cast<int>(posicao));
}

void TJanelaAtualizador::showEvent(QShowEvent* evento) {
    // Centres the dialog at each showing, within the part of the screen that task bars leave free.
    // With no screen it stays where it is.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
    QDialog::showEvent(evento);
}

TControleJanelaAtualizador::TControleJanelaAtualizador(TJanelaAtualizadorSinal& sinal, QObject* parent)
    : QObject(parent) {
    connect(&sinal, &TJanelaAtualizadorSinal::Aberta, this, &TControleJanelaAtualizador::Abrir);
    connect(&sinal, &TJanelaAtualizadorSinal::Fechada, this, &TControleJanelaAtualizador::Fechar);
    connect(&sinal, &TJanelaAtualizadorSinal::Balao, this, [this](const QString& texto) {
        if (FJanela) FJanela->MostrarBalao(texto);
    });
    connect(&sinal, &TJanelaAtualizadorSinal::Progresso, this, [this](qint64 posicao, qint64 maximo) {
        if (FJanela) FJanela->DefinirProgresso(posicao, maximo);
    });
}

TControleJanelaAtualizador::~TControleJanelaAtualizador() {
    // The dialog is created without a parent, so nothing else would free it; deleting a null
    // pointer does nothing.
    delete FJanela;
}

void TControleJanelaAtualizador::Abrir(bool modal) {
    // A dialog left from an earlier update goes first, together with its icon, so there is at most
    // one.
    Fechar();
    FJanela = new TJanelaAtualizador();
    // Without `modal` the dialog exists but stays hidden: it still takes progress, and its icon
    // appears with the first balloon.
    if (!modal) return;
    // Set before show, because a change of modality has no effect on a window already visible.
    // show, unlike exec, returns at once, so the signal's handler does not wait for the update to
    // end.
    FJanela->setWindowModality(Qt::ApplicationModal);
    FJanela->show();
}

void TControleJanelaAtualizador::Fechar() {
    if (!FJanela) return;
    FJanela->hide();
    // Deleting the dialog also deletes its child icon and sets FJanela to null, which the other
    // handlers test.
    delete FJanela;
}

}  // namespace pedivia
