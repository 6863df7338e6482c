#pragma once
// The automatic updater's window "Atualizador Automático": a small fixed dialog without title-bar
// buttons, with a dark top strip, the status label and the download's progress bar, and a
// notification-area icon of its own on which the update's balloons appear. In the background mode the
// window itself never shows, only its icon. TControleJanelaAtualizador makes a new window for every
// update the engine starts and frees it when the update closes it.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSystemTrayIcon>

namespace pedivia {

class TJanelaAtualizadorSinal;

class TJanelaAtualizador : public QDialog {
    Q_OBJECT
public:
    explicit TJanelaAtualizador(QWidget* parent = nullptr);

    // Makes the icon visible and shows the balloon "Atualização do Sistema" for 5 seconds; the icon's
    // tool tip keeps the text for whoever looks later. Where there is no notification area the window
    // shows the text itself.
    void MostrarBalao(const QString& texto);
    // The bar's maximum and position (bytes; scaled down when they do not fit the bar's range).
    void DefinirProgresso(qint64 posicao, qint64 maximo);
    // Esc does nothing: an update is not stopped from its window.
    void reject() override {}

protected:
    void showEvent(QShowEvent* evento) override;

private:
    QFrame* pnlTopo = nullptr;
    QLabel* lbStatus = nullptr;
    QProgressBar* pbDownload = nullptr;
    QSystemTrayIcon* TrayIconAtualizacao = nullptr;
};

class TControleJanelaAtualizador : public QObject {
    Q_OBJECT
public:
    explicit TControleJanelaAtualizador(TJanelaAtualizadorSinal& sinal, QObject* parent = nullptr);
    ~TControleJanelaAtualizador() override;

    // The window of the update in progress, or nullptr.
    TJanelaAtualizador* Janela() const { return FJanela; }

private:
    void Abrir(bool modal);
    void Fechar();

    QPointer<TJanelaAtualizador> FJanela;
};

}  // namespace pedivia
