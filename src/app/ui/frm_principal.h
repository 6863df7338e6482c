#pragma once
// The main window: a borderless window with the top bar (logo, the "Cadastros" menu button, the version,
// the minimise and close icons), the two log panels "Ifood" and "Tavu Web", the iFood status line, the
// drop-down menu of manual actions and the notification-area icon. It only shows things: every action
// goes to the engine, and the engine's lines and state come back as signals.
#include <QAudioOutput>
#include <QFrame>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace pedivia {

class Engine;

class TfrmPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPrincipal(Engine& engine, QWidget* parent = nullptr);

    // Hides the window to the notification area (Timer3, Image3, the window manager's minimise).
    void MinimizarParaBandeja();
    // Shows the window again, in front (a click on the icon, a second start of the program).
    void RestaurarDaBandeja();
    // The synchronisation settings window, modal, on a connection of its own ("Sincronização").
    void ConfiguracaoSincronizacao();

    // Gives a panel rounded corners of the given radius.
    void prcArredondaPainel(QFrame* Painel, int Tamanho);
    // The hover behaviour of the menu button: the panels of its Tag open below it, the others close.
    void prc_controlar_menu(QPushButton* botao);
    // The hovered button's text and the green marker.
    void prc_focar_botao(QPushButton* botao, bool foco);
    // The underline under the hovered button.
    void prc_focar(QPushButton* botao);

protected:
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CriarBarraSuperior();
    QFrame* CriarPainelLog(const char* nomePainel, const char* nomeTitulo, const QString& titulo,
                           const char* nomeMemo, QPlainTextEdit*& memo);
    void CriarMenu();
    QPushButton* CriarItemMenu(const char* nome, const QString& legenda, bool fechaMenu);
    void CriarBandeja();
    // Plays the pending-order sound once; the next call opens the file anew.
    void ToqueIfood(const QString& arquivo);
    // The alert under the store status: how many iFood orders keep failing to import, and why.
    void MostrarPedidosNaoIntegrados(int quantidade, const QString& motivo);
    // A balloon of the notification-area icon for an order that joined them, when the icon shows.
    void AvisarPedidoNaoIntegrado(const QString& aviso);
    // A balloon of the notification-area icon for a negotiation iFood opened, when the icon shows.
    void AvisarNegociacao(const QString& aviso);
    void FecharMenu();
    static void InserirLinha(QPlainTextEdit* memo, const QString& linha);
    static void AcrescentarLinha(QPlainTextEdit* memo, const QString& linha);

    Engine& FEngine;

    QFrame* PnlPrincipal = nullptr;
    QFrame* Panel6 = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* SpeedButton6 = nullptr;
    QLabel* lblVersao = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Image4 = nullptr;
    QFrame* PnlIfood = nullptr;
    QPlainTextEdit* memoLogIfood = nullptr;
    QFrame* PnlVitrinet = nullptr;
    QPlainTextEdit* memoLogSite = nullptr;
    QFrame* pnlStatusIFood = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblPedidosNaoIntegrados = nullptr;
    QFrame* SubMCadastros = nullptr;
    QPushButton* btnVincularApp = nullptr;
    QPushButton* btnIniciarAuto = nullptr;
    QPushButton* SpeedButton117 = nullptr;
    QPushButton* SpeedButton115 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnCadastroImpressoraProducao = nullptr;
    QPushButton* btnSincronizacao = nullptr;
    QPushButton* btnNegociacoesIfood = nullptr;
    QLabel* lblRodapeMenu = nullptr;
    QFrame* pnl_barra_botao = nullptr;
    QFrame* pnl_foco = nullptr;
    QFrame* badge = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMediaPlayer* MediaPlayer1 = nullptr;
    QAudioOutput* FSaidaSom = nullptr;
    QTimer FAnimacaoBandeja;
    bool FQuadroDestaque = false;
};

}  // namespace pedivia
