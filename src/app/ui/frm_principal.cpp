/*
 * Builds a fixed-size, borderless window from absolutely placed widgets and ties it to an Engine
 * held by reference, which therefore has to outlive the window. The constructor makes the widgets
 * first and connects the engine's signals last, because the connections need them to exist. From
 * then on engine signals change the texts, logs and balloons, while menu clicks hand lambdas to
 * the engine or open a settings window. One event filter supplies what the missing frame would
 * (moving, minimising, closing) and the hover menu. The dynamic properties "Tag" and "Cor" tell
 * the menu and rounding code how to treat a panel.
 */
#include "app/ui/frm_principal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTextCursor>
#include <QUrl>
#include <QWindow>

#include "app/engine.h"
#include "app/ui/imagens.h"
#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "common/prompt.h"
#include "common/ui/estilo_janela.h"
#include "printers/ui/frm_listagem_impressora.h"
#include "sync/ui/frm_configuracao_sincronizacao.h"

namespace pedivia {

namespace {

constexpr int LarguraJanela = 937;
constexpr int AlturaJanela = 635;
constexpr int Margem = 8;
constexpr int AlturaBarra = 50;
constexpr int AlturaStatus = 67;
constexpr int LarguraPainelLog = 400;
constexpr int AlturaPainelLog = 406;
constexpr int LarguraMenu = 225;
constexpr int AlturaMenu = 254;  // with its first eight items; each further one adds its height
// Belongs to AlturaMenu, not to the present number of entries: 8 * 28 for the items plus 27 for
// the footer is 251, which leaves 3 pixels of the 254. CriarMenu adds the height of the entries
// beyond these eight, so a new menu item needs no change here.
constexpr int ItensMenu = 8;
constexpr int AlturaItemMenu = 28;
constexpr int AlturaRodapeMenu = 27;
// Tags must not be 0, since prc_controlar_menu reads a missing property as 0 and skips that frame.
// The underline has a tag different from the menu's, so opening the menu hides it until prc_focar
// shows it again.
constexpr int TagMenu = 5;
constexpr int TagSublinhado = 50;
constexpr int RaioPaineis = 12;
constexpr int AlturaAlerta = 22;

// The form's colours, as the point-of-sale's tools number them.
const QColor CorFundo = CorBGR(15395562);
const QColor CorEscura = CorBGR(3610921);
const QColor CorRodape = CorBGR(4737096);
const QColor CorPrata(0xc0, 0xc0, 0xc0);
const QColor CorMarcador(0x2e, 0xcc, 0x71);
const QColor CorAlerta(0xc0, 0x39, 0x2b);

const char* const EnderecoFornecedor = "www.pedivia.com.br";

// A plain panel whose colour is remembered for prcArredondaPainel.
QFrame* Painel(QWidget* pai, const char* nome, const QColor& cor, const QRect& area) {
    // The object name given here also matters later: the style sheets select a panel by
    // "QFrame#name".
    QFrame* p = PainelLiso(pai, nome, cor, area);
    p->setProperty("Cor", cor);
    return p;
}

const char* const EstiloItemMenu =
    "QPushButton { color: white; background: transparent; border: none; text-align: left; padding-left: "
    "16px; }"
    "QPushButton:hover { background: rgba(255, 255, 255, 28); }"
    "QPushButton:pressed { background: rgba(255, 255, 255, 50); }"
    "QPushButton:disabled { color: rgba(255, 255, 255, 110); }";

}  // namespace

TfrmPrincipal::TfrmPrincipal(Engine& engine, QWidget* parent) : QWidget(parent), FEngine(engine) {
    setObjectName("frmPrincipal");
    setWindowTitle("Pedivia");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The positions below are computed once and there is no layout, so the size has to stay fixed.
    setFixedSize(LarguraJanela, AlturaJanela);
    setFont(Fonte("Tahoma", 11));
    // The selector names this one widget, so the white background does not cascade to the
    // children.
    setStyleSheet("QWidget#frmPrincipal { background: white; }");

    PnlPrincipal = Painel(this, "PnlPrincipal", CorFundo,
                          QRect(Margem, Margem, LarguraJanela - 2 * Margem, AlturaJanela - 2 * Margem));
    PnlPrincipal->installEventFilter(this);

    CriarBarraSuperior();

    // With the values above the main panel is 921 by 619. The bar and the status area leave 619 -
    // 50 - 67 = 502 pixels of height, so a log panel of 406 starts at 50 + 96 / 2 = 98.
    const int largura = PnlPrincipal->width();
    const int espacoLivre = PnlPrincipal->height() - AlturaBarra - AlturaStatus;
    const int topoPaineis = AlturaBarra + (espacoLivre - AlturaPainelLog) / 2;
    // The width left over is split into three equal gaps: (921 - 800) / 3 = 40. The right panel is
    // placed from the right edge, at 481, so the pixel lost in the division falls into the middle
    // gap.
    const int lado = (largura - 2 * LarguraPainelLog) / 3;
    PnlIfood = CriarPainelLog("PnlIfood", "lblIfood", "Ifood", "memoLogIfood", memoLogIfood);
    PnlIfood->move(lado, topoPaineis);
    PnlVitrinet = CriarPainelLog("PnlVitrinet", "lblVitrinet", "Tavu Web", "memoLogSite", memoLogSite);
    PnlVitrinet->move(largura - lado - LarguraPainelLog, topoPaineis);

    pnlStatusIFood = Painel(PnlPrincipal, "pnlStatusIFood", CorFundo,
                            QRect(0, PnlPrincipal->height() - AlturaStatus, largura, AlturaStatus));
    // It lies on the rounded bottom corners of the main panel, in the same colour.
    pnlStatusIFood->setStyleSheet("QFrame#pnlStatusIFood { background: transparent; }");
    // Both show texts from outside (iFood, the database, orders): plain text, never markup.
    Label3 = new QLabel(pnlStatusIFood);
    Label3->setObjectName("Label3");
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFont(Fonte("Tahoma", 21, true));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setGeometry(pnlStatusIFood->rect());
    lblPedidosNaoIntegrados = new QLabel(pnlStatusIFood);
    lblPedidosNaoIntegrados->setObjectName("lblPedidosNaoIntegrados");
    lblPedidosNaoIntegrados->setTextFormat(Qt::PlainText);
    lblPedidosNaoIntegrados->setFont(Fonte("Tahoma", 13, true));
    lblPedidosNaoIntegrados->setStyleSheet(QString("color: %1;").arg(CorAlerta.name()));
    lblPedidosNaoIntegrados->setAlignment(Qt::AlignCenter);
    // Sits at 67 - 22 - 4 = 41, which is exactly where Label3 ends once
    // MostrarPedidosNaoIntegrados has shortened it.
    lblPedidosNaoIntegrados->setGeometry(0, AlturaStatus - AlturaAlerta - 4, largura, AlturaAlerta);
    lblPedidosNaoIntegrados->hide();

    CriarMenu();
    CriarBandeja();

    // The first two signals put the newest line on top of a log; LinhaAoFinal adds below the
    // existing text instead.
    connect(&FEngine.SinalIfood(), &TPainelSinal::Linha, this,
            [this](const QString& linha) { InserirLinha(memoLogIfood, linha); });
    connect(&FEngine.SinalVitrinet(), &TPainelSinal::Linha, this,
            [this](const QString& linha) { InserirLinha(memoLogSite, linha); });
    connect(&FEngine.SinalVitrinet(), &TPainelSinal::LinhaAoFinal, this,
            [this](const QString& linha) { AcrescentarLinha(memoLogSite, linha); });
    connect(&FEngine, &Engine::TextoVersao, lblVersao, &QLabel::setText);
    connect(&FEngine, &Engine::TituloJanela, this, &QWidget::setWindowTitle);
    connect(&FEngine, &Engine::LegendaIniciarAuto, btnIniciarAuto, &QPushButton::setText);
    connect(&FEngine, &Engine::Minimizar, this, &TfrmPrincipal::MinimizarParaBandeja);
    // Three signals write to the same label, so it shows whichever text came last; none of them
    // takes precedence over the others.
    connect(&FEngine, &Engine::StatusIfood, Label3, &QLabel::setText);
    connect(&FEngine, &Engine::EstadoBanco, Label3, &QLabel::setText);
    connect(&FEngine, &Engine::AvisoGravacao, Label3, &QLabel::setText);
    connect(&FEngine, &Engine::PedidosNaoIntegradosIfood, this, &TfrmPrincipal::MostrarPedidosNaoIntegrados);
    connect(&FEngine, &Engine::AvisoPedidoIfood, this, &TfrmPrincipal::AvisarPedidoNaoIntegrado);
    connect(&FEngine, &Engine::NegociacaoIfood, this, &TfrmPrincipal::AvisarNegociacao);
    connect(&FEngine, &Engine::TocarSom, this, &TfrmPrincipal::ToqueIfood);
}

// Called with the current total, not with a change: a quantity of 0 or less clears the text, hides
// the alert and gives Label3 the full 67 pixels of height back. With an alert Label3 keeps 41.
void TfrmPrincipal::MostrarPedidosNaoIntegrados(int quantidade, const QString& motivo) {
    const bool alerta = quantidade > 0;
    lblPedidosNaoIntegrados->setText(
        alerta ? QString::fromStdString(TextoPedidosNaoIntegrados(quantidade, motivo.toStdString()))
               : QString());
    lblPedidosNaoIntegrados->setVisible(alerta);
    // The store status moves up to make room for the alert below it.
    Label3->setGeometry(0, 0, pnlStatusIFood->width(),
                        alerta ? pnlStatusIFood->height() - AlturaAlerta - 4 : pnlStatusIFood->height());
}

// RestaurarDaBandeja hides the icon, so after a restore no balloon appears until the window goes
// back to the notification area. The 15000 is in milliseconds and only a hint, which the platform
// may ignore.
void TfrmPrincipal::AvisarPedidoNaoIntegrado(const QString& aviso) {
    if (TrayIcon1->isVisible() && QSystemTrayIcon::supportsMessages())
        TrayIcon1->showMessage("Pedido do iFood não integrado", aviso, QSystemTrayIcon::Warning, 15000);
}

void TfrmPrincipal::AvisarNegociacao(const QString& aviso) {
    if (TrayIcon1->isVisible() && QSystemTrayIcon::supportsMessages())
        TrayIcon1->showMessage("Negociação iFood: responda em \"Negociações iFood\" do menu", aviso,
                               QSystemTrayIcon::Warning, 30000);
}

// The player and its audio output are made at the first sound and reused after that; as children
// of the window they are freed with it. Without an audio output the player would be silent.
void TfrmPrincipal::ToqueIfood(const QString& arquivo) {
    if (!MediaPlayer1) {
        MediaPlayer1 = new QMediaPlayer(this);
        MediaPlayer1->setObjectName("MediaPlayer1");
        FSaidaSom = new QAudioOutput(this);
        MediaPlayer1->setAudioOutput(FSaidaSom);
    }
    // A sound still playing is cut off, so quick repeats never overlap. The empty source in
    // between makes the same path count as a new source; setting an unchanged URL could otherwise
    // be ignored and the file not be read again.
    MediaPlayer1->stop();
    MediaPlayer1->setSource(QUrl());
    MediaPlayer1->setSource(QUrl::fromLocalFile(arquivo));
    MediaPlayer1->play();
}

// The order of creation follows the geometry: the button is placed from the logo's right edge, the
// minimise icon from the close icon, and the version label fills what remains between button and
// icons. QRect::right() is x + width - 1, hence the + 1 wherever an edge is needed.
void TfrmPrincipal::CriarBarraSuperior() {
    Panel6 = Painel(PnlPrincipal, "Panel6", CorEscura, QRect(0, 0, PnlPrincipal->width(), AlturaBarra));
    Panel6->installEventFilter(this);

    imgLogo = new QLabel(Panel6);
    imgLogo->setObjectName("imgLogo");
    const QPixmap logo = ImagemLogo(34);
    imgLogo->setPixmap(logo);
    imgLogo->setGeometry(14, (AlturaBarra - logo.height()) / 2, logo.width(), logo.height());

    SpeedButton6 = new QPushButton("Cadastros", Panel6);
    SpeedButton6->setObjectName("SpeedButton6");
    SpeedButton6->setProperty("Tag", TagMenu);
    SpeedButton6->setFlat(true);
    SpeedButton6->setFont(Fonte("Inter", 13));
    SpeedButton6->setStyleSheet("QPushButton { color: white; background: transparent; border: none; }");
    SpeedButton6->setGeometry(imgLogo->geometry().right() + 1 + 35, 0, 100, AlturaBarra);
    SpeedButton6->installEventFilter(this);

    const int lado = 24;
    Image4 = new QLabel(Panel6);
    Image4->setObjectName("Image4");
    Image4->setPixmap(ImagemFechar(lado));
    Image4->setGeometry(Panel6->width() - 12 - lado, (AlturaBarra - lado) / 2, lado, lado);
    Image3 = new QLabel(Panel6);
    Image3->setObjectName("Image3");
    Image3->setPixmap(ImagemMinimizar(lado));
    Image3->setGeometry(Image4->x() - 10 - lado, Image4->y(), lado, lado);
    for (QLabel* icone : {Image3, Image4}) {
        icone->setCursor(Qt::PointingHandCursor);
        icone->installEventFilter(this);
    }

    lblVersao = new QLabel(Panel6);
    lblVersao->setObjectName("lblVersao");
    lblVersao->setFont(Fonte("Tahoma", 16));
    lblVersao->setStyleSheet("color: white;");
    lblVersao->setAlignment(Qt::AlignCenter);
    const int inicio = SpeedButton6->geometry().right() + 1;
    lblVersao->setGeometry(inicio, 0, Image3->x() - inicio, AlturaBarra);
    // Keeps the wide label behind its siblings in the bar, so it cannot cover the button or the
    // icons.
    lblVersao->lower();

    // The markers start without a useful size; prc_focar and prc_focar_botao give them the
    // geometry of the hovered button before showing them.
    pnl_barra_botao = Painel(Panel6, "pnl_barra_botao", CorPrata, QRect(0, 0, 0, 3));
    pnl_barra_botao->setProperty("Tag", TagSublinhado);
    pnl_foco = Painel(Panel6, "pnl_foco", CorMarcador, QRect(0, 0, 0, 0));
    badge = Painel(Panel6, "badge", CorMarcador, QRect(0, 0, 6, AlturaBarra));
    for (QFrame* marcador : {pnl_barra_botao, pnl_foco, badge}) {
        // The markers are drawn over the button. If they took the mouse, showing one under the
        // pointer would send the button a Leave, which hides the badge, then an Enter again, and
        // it would flicker.
        marcador->setAttribute(Qt::WA_TransparentForMouseEvents);
        marcador->hide();
    }
}

// Besides returning the panel, it stores the text box in `memo`, a reference to the caller's
// member, so that member is valid only after this call. The panel is made at 0, 0 and the caller
// moves it into place.
QFrame* TfrmPrincipal::CriarPainelLog(const char* nomePainel, const char* nomeTitulo, const QString& titulo,
                                      const char* nomeMemo, QPlainTextEdit*& memo) {
    QFrame* painel =
        Painel(PnlPrincipal, nomePainel, Qt::white, QRect(0, 0, LarguraPainelLog, AlturaPainelLog));
    auto* rotulo = new QLabel(titulo, painel);
    rotulo->setObjectName(nomeTitulo);
    rotulo->setFont(Fonte("Tahoma", 19));
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setGeometry(0, 6, LarguraPainelLog, 32);

    memo = new QPlainTextEdit(painel);
    memo->setObjectName(nomeMemo);
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setStyleSheet(
        QString("QPlainTextEdit#%1 { border: 1px solid #dcdcdc; background: white; }").arg(nomeMemo));
    // Starts below the title, which ends at 6 + 32 = 38, and leaves 12 pixels at the bottom: 406 -
    // 44 - 12 = 350 high.
    memo->setGeometry(10, 44, LarguraPainelLog - 20, AlturaPainelLog - 44 - 12);
    return painel;
}

// The order of the calls is the order in the menu. With `fechaMenu` false the menu stays open
// after the click.
QPushButton* TfrmPrincipal::CriarItemMenu(const char* nome, const QString& legenda, bool fechaMenu) {
    auto* item = new QPushButton(legenda, SubMCadastros);
    item->setObjectName(nome);
    item->setFlat(true);
    item->setFont(Fonte("Inter", 13));
    item->setCursor(Qt::PointingHandCursor);
    item->setStyleSheet(EstiloItemMenu);
    // The new button is already a child when the count is taken, hence the - 1: the first item
    // gets position 0, the tenth position 9 and y = 252. Only direct push buttons count, so labels
    // in the menu do not shift the items.
    const int posicao = SubMCadastros->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size() - 1;
    item->setGeometry(0, posicao * AlturaItemMenu, LarguraMenu, AlturaItemMenu);
    // Connected before the caller adds the item's own action. Slots run in the order they were
    // connected, so the menu is already closed when an action opens a modal window.
    if (fechaMenu) connect(item, &QPushButton::clicked, this, &TfrmPrincipal::FecharMenu);
    return item;
}

void TfrmPrincipal::CriarMenu() {
    SubMCadastros =
        Painel(PnlPrincipal, "SubMCadastros", CorEscura, QRect(0, AlturaBarra, LarguraMenu, AlturaMenu));
    SubMCadastros->setProperty("Tag", TagMenu);
    SubMCadastros->hide();

    btnVincularApp = CriarItemMenu("btnVincularApp", "Vincular app - Ifood", true);
    btnIniciarAuto = CriarItemMenu("btnIniciarAuto", "", true);
    SpeedButton117 = CriarItemMenu("SpeedButton117", "Reiniciar", true);
    SpeedButton115 = CriarItemMenu("SpeedButton115", "Teste Ifood", true);
    SpeedButton1 = CriarItemMenu("SpeedButton1", "Teste Tavu Web", true);
    SpeedButton2 = CriarItemMenu("SpeedButton2", "Teste Eventos", true);
    btnBackup = CriarItemMenu("btnBackup", "Fazer Backup DropBox", false);
    btnCadastroImpressoraProducao = CriarItemMenu("btnCadastroImpressoraProducao", "Impressoras", false);
    btnSincronizacao = CriarItemMenu("btnSincronizacao", "Sincronização", true);
    btnNegociacoesIfood = CriarItemMenu("btnNegociacoesIfood", "Negociações iFood", true);
    const int itens =
        static_cast<int>(SubMCadastros->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size());
    // Must run after the last item is created and before the footer is placed. With ten items the
    // height is 254 + 2 * 28 = 310.
    SubMCadastros->resize(LarguraMenu, AlturaMenu + (itens - ItensMenu) * AlturaItemMenu);

    // The inner lambda captures the engine and not `this`, so the action handed over does not
    // depend on the window. The engine actions below follow the same pattern.
    connect(btnVincularApp, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([&engine = FEngine] { engine.VincularApp(); }); });
    connect(btnNegociacoesIfood, &QPushButton::clicked, this,
            [this] { FEngine.PerguntarNegociacoesIfood(); });
    connect(SpeedButton115, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([&engine = FEngine] { engine.TesteIntegracaoIFood(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([&engine = FEngine] { engine.TesteTavuWeb(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([&engine = FEngine] { engine.TesteEnvento(); }); });
    connect(btnBackup, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([&engine = FEngine] { engine.FazerBackupDropBox(); }); });
    connect(btnSincronizacao, &QPushButton::clicked, this, &TfrmPrincipal::ConfiguracaoSincronizacao);

    connect(btnIniciarAuto, &QPushButton::clicked, this, [this] {
        // The caption is the state that the action receives. It is read at the click and copied
        // into the lambda, so a LegendaIniciarAuto signal that changes the button afterwards does
        // not affect it.
        const std::string legenda = btnIniciarAuto->text().toStdString();
        FEngine.ExecutarAcao([&engine = FEngine, legenda] { engine.IniciarAutomaticamente(legenda); });
    });

    // The printer windows work on a connection of their own, beside the engine's.
    connect(btnCadastroImpressoraProducao, &QPushButton::clicked, this,
            [this] { TfrmListagemImpressora::Exibir(FEngine.ParametrosConexao()); });

    // Starts a new instance, which waits for this one to end, and ends this one.
    connect(SpeedButton117, &QPushButton::clicked, this,
            [this] { FEngine.ExecutarAcao([] { TFuncoesIFood::ReiniciarAplicacao(); }); });

    lblRodapeMenu = new QLabel(EnderecoFornecedor, SubMCadastros);
    lblRodapeMenu->setObjectName("lblRodapeMenu");
    lblRodapeMenu->setEnabled(false);
    lblRodapeMenu->setFont(Fonte("Inter", 13, true));
    lblRodapeMenu->setAlignment(Qt::AlignCenter);
    lblRodapeMenu->setStyleSheet(QString("QLabel { color: white; background: %1; }").arg(CorRodape.name()));
    // Placed from the final height: 310 - 27 = 283, just below the last item, which ends at 280.
    lblRodapeMenu->setGeometry(0, SubMCadastros->height() - AlturaRodapeMenu, LarguraMenu, AlturaRodapeMenu);
}

// The icon shows from the start, also while the window is open; the first restore hides it. The
// timer swaps between the two icon frames every 3 seconds.
void TfrmPrincipal::CriarBandeja() {
    TrayIcon1 = new QSystemTrayIcon(IconeBandeja(false), this);
    TrayIcon1->setObjectName("TrayIcon1");
    TrayIcon1->setToolTip("Pedivia");
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
        // A right or middle click on the icon does not bring the window back.
        if (motivo == QSystemTrayIcon::Trigger || motivo == QSystemTrayIcon::DoubleClick)
            RestaurarDaBandeja();
    });
    FAnimacaoBandeja.setInterval(3000);
    connect(&FAnimacaoBandeja, &QTimer::timeout, this, [this] {
        FQuadroDestaque = !FQuadroDestaque;
        TrayIcon1->setIcon(IconeBandeja(FQuadroDestaque));
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon1->show();
        FAnimacaoBandeja.start();
    }
}

// Blocks in exec() until the settings window is closed. The connection is opened inside the try,
// so a failure to connect is logged and shown just like one raised by the window.
void TfrmPrincipal::ConfiguracaoSincronizacao() {
    try {
        TDM dm(FEngine.ParametrosConexao());
        // Declared after `dm`, so it is destroyed first and never outlives the connection it
        // refers to.
        TfrmConfiguracaoSincronizacao janela(dm, this);
        janela.exec();
    } catch (const std::exception& e) {
        GravarLog(std::string("Erro de banco de dados: ") + e.what());
        // Prompt() can be null; the error is then only in the log.
        if (IPrompt* prompt = Prompt()) prompt->Erro(e.what());
    }
}

void TfrmPrincipal::MinimizarParaBandeja() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a notification area the window could not come back: minimise it as usual instead.
        showMinimized();
        return;
    }
    // Hiding comes before the state change: changeEvent looks at isVisible(), so the minimised
    // state set here does not queue a second call.
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    TrayIcon1->show();
    FAnimacaoBandeja.start();
}

void TfrmPrincipal::RestaurarDaBandeja() {
    TrayIcon1->hide();
    FAnimacaoBandeja.stop();
    // Only the minimised flag is cleared, before show(), so the window does not come back
    // minimised and its other state flags survive.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// The colour comes from the "Cor" property, because setting a style sheet replaces the previous
// one and the background has to be written again. A frame without that property would turn black.
// Selecting by object name keeps the rounding off the child labels, which are QFrames too.
void TfrmPrincipal::prcArredondaPainel(QFrame* Painel, int Tamanho) {
    const QColor cor = Painel->property("Cor").value<QColor>();
    Painel->setStyleSheet(QString("QFrame#%1 { background: %2; border-radius: %3px; }")
                              .arg(Painel->objectName(), cor.name())
                              .arg(Tamanho));
}

// Goes through all frames below the window, including labels and text boxes, and skips those
// without a Tag. A frame with the button's tag opens under it, one with another tag is hidden.
void TfrmPrincipal::prc_controlar_menu(QPushButton* botao) {
    const int tag = botao->property("Tag").toInt();
    for (QFrame* painel : findChildren<QFrame*>()) {
        const int tagPainel = painel->property("Tag").toInt();
        if (tagPainel == 0) continue;
        if (tagPainel != tag) {
            painel->hide();
            continue;
        }
        // The button and the panel have different parents, so the button's corner is first
        // converted to the coordinates of the panel's parent.
        const QPoint origem = botao->mapTo(painel->parentWidget(), QPoint(0, 0));
        painel->move(origem.x(), origem.y() + AlturaBarra);
        painel->raise();
        painel->show();
    }
}

// Without focus it only undoes the bold text and the badge; the menu and the underline stay, so
// the pointer can leave the button and move into the open menu.
void TfrmPrincipal::prc_focar_botao(QPushButton* botao, bool foco) {
    QFont fonte = botao->font();
    fonte.setBold(foco);
    botao->setFont(fonte);
    if (!foco) {
        badge->hide();
        return;
    }
    badge->setGeometry(botao->x(), botao->y(), 6, botao->height());
    badge->raise();
    badge->show();
}

void TfrmPrincipal::prc_focar(QPushButton* botao) {
    // The line is 3 pixels high and starts 4 above the button's lower edge, which leaves one pixel
    // free: at y = 46 in a bar of 50.
    pnl_barra_botao->setGeometry(botao->x(), botao->y() + botao->height() - 4, botao->width(), 3);
    pnl_barra_botao->raise();
    pnl_barra_botao->show();
}

void TfrmPrincipal::FecharMenu() {
    SubMCadastros->hide();
}

// Puts the line on top: after "a" and then "b" the log reads "b", "a". It uses a cursor of its own
// on the document, so the text cursor of the box is not the one being moved to the start.
void TfrmPrincipal::InserirLinha(QPlainTextEdit* memo, const QString& linha) {
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::Start);
    // Has to be read before the insertion, after which the document would no longer count as
    // empty. The first line gets no break, which would leave a blank line at the bottom of the
    // log.
    const bool vazio = memo->document()->isEmpty();
    cursor.insertText(linha);
    if (!vazio) cursor.insertBlock();
}

void TfrmPrincipal::AcrescentarLinha(QPlainTextEdit* memo, const QString& linha) {
    memo->appendPlainText(linha);
}

// Runs at each show, so also after a restore; setting the same styles again has no further effect.
void TfrmPrincipal::showEvent(QShowEvent* evento) {
    for (QFrame* painel : {PnlPrincipal, PnlIfood, PnlVitrinet}) prcArredondaPainel(painel, RaioPaineis);
    // The top bar follows the rounded top corners of the panel it lies on.
    Panel6->setStyleSheet(QString("QFrame#Panel6 { background: %1; border-top-left-radius: %2px; "
                                  "border-top-right-radius: %2px; }")
                              .arg(CorEscura.name())
                              .arg(RaioPaineis));
    QWidget::showEvent(evento);
}

// Catches a minimise that did not come through MinimizarParaBandeja, such as one by the window
// manager. The zero timer lets the state change finish before the window is hidden. Without a
// notification area nothing is queued; otherwise showMinimized() there would lead straight back
// here.
void TfrmPrincipal::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::WindowStateChange && isMinimized() && isVisible() &&
        QSystemTrayIcon::isSystemTrayAvailable())
        QTimer::singleShot(0, this, &TfrmPrincipal::MinimizarParaBandeja);
}

// Ends the program explicitly, whether the close icon or the window manager asked for it, so the
// end does not depend on other windows being closed or on the tray icon.
void TfrmPrincipal::closeEvent(QCloseEvent* evento) {
    evento->accept();
    QCoreApplication::quit();
}

// Watches the main panel, the top bar, the menu button and the two icons. The button's events are
// passed on with false, so it still handles them itself.
bool TfrmPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == SpeedButton6) {
        if (evento->type() == QEvent::Enter) {
            // Must come before prc_focar: it hides the frames with other tags, the underline among
            // them, and prc_focar then shows the underline again.
            prc_controlar_menu(SpeedButton6);
            prc_focar(SpeedButton6);
            prc_focar_botao(SpeedButton6, true);
        } else if (evento->type() == QEvent::Leave) {
            prc_focar_botao(SpeedButton6, false);
        }
        return false;
    }
    if (evento->type() == QEvent::MouseButtonRelease) {
        if (objeto == Image3) {
            MinimizarParaBandeja();
            return true;
        }
        if (objeto == Image4) {
            close();
            return true;
        }
    }
    if (evento->type() == QEvent::MouseButtonPress) {
        // A press that a child widget ignores travels up to its parent, so clicking a title or an
        // empty area also closes the menu. A click into a log text box is handled there and leaves
        // it open.
        if (objeto == PnlPrincipal) FecharMenu();
        // A borderless window is moved by its top bar.
        if (objeto == Panel6 && windowHandle()) windowHandle()->startSystemMove();
    }
    return QWidget::eventFilter(objeto, evento);
}

}  // namespace pedivia
