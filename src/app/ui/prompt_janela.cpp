/*
 * Shows questions and notices as Qt dialogs, and opens addresses, through NaJanela, which picks
 * the thread and decides whether the work is done at all. Methods that ask something hand it a
 * lambda that stores the answer in a local variable of the caller. NaJanela returns only after the
 * lambda has ended, so the local can be returned right away. When the work is skipped, the local
 * keeps its starting value: false or an empty optional.
 */
#include "app/ui/prompt_janela.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include "app/ui/tradutor_dialogos.h"
#include "common/ui/estilo_janela.h"

namespace pedivia {

namespace {

// A message with an OK button, under the caller's caption or the standard one of its kind.
void MostrarMensagem(QMessageBox::Icon icone, const char* padrao, std::string_view titulo,
                     std::string_view msg) {
    QMessageBox caixa(icone, titulo.empty() ? LegendaDialogo(padrao) : Texto(titulo), Texto(msg),
                      QMessageBox::Ok);
    caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
    caixa.exec();
}

}  // namespace

void TPromptJanela::NaJanela(const std::function<void()>& dialogo) {
    if (FEncerrando) return;
    // A blocking queued call to the object's own thread would wait for itself forever, so a caller
    // already on that thread runs the dialog directly.
    if (QThread::currentThread() == thread()) {
        dialogo();
        return;
    }
    // The caller sleeps until the lambda has run, which is what keeps the captured reference to
    // dialogo valid.
    QMetaObject::invokeMethod(
        this,
        [this, &dialogo] {
            // Encerrar may set the flag while this call waits in the queue, so it is read a second
            // time.
            if (!FEncerrando) dialogo();
        },
        Qt::BlockingQueuedConnection);
}

bool TPromptJanela::Confirmar(std::string_view msg, std::string_view titulo) {
    bool sim = false;
    NaJanela([&] {
        QMessageBox caixa(QMessageBox::Question, titulo.empty() ? LegendaDialogo("Confirm") : Texto(titulo),
                          Texto(msg), QMessageBox::Yes | QMessageBox::No);
        caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
        sim = caixa.exec() == QMessageBox::Yes;
    });
    return sim;
}

std::optional<std::string> TPromptJanela::Perguntar(std::string_view titulo, std::string_view pergunta,
                                                    std::string_view padrao) {
    std::optional<std::string> resposta;
    NaJanela([&] {
        bool ok = false;
        const QString texto =
            QInputDialog::getText(nullptr, Texto(titulo), Texto(pergunta), QLineEdit::Normal, Texto(padrao),
                                  &ok, Qt::WindowStaysOnTopHint);
        // OK on an empty field gives an empty string; Cancel gives no value.
        if (ok) resposta = texto.toStdString();
    });
    return resposta;
}

std::optional<size_t> TPromptJanela::Escolher(std::string_view titulo, std::string_view pergunta,
                                              const std::vector<std::string>& opcoes) {
    std::optional<size_t> escolha;
    NaJanela([&] {
        QStringList itens;
        for (const std::string& opcao : opcoes) itens << Texto(opcao);
        bool ok = false;
        const QString item = QInputDialog::getItem(nullptr, Texto(titulo), Texto(pergunta), itens, 0, false,
                                                   &ok, Qt::WindowStaysOnTopHint);
        // The dialog answers with the chosen text, so its position is looked up again in the list.
        if (ok && itens.indexOf(item) >= 0) escolha = static_cast<size_t>(itens.indexOf(item));
    });
    return escolha;
}

void TPromptJanela::Informar(std::string_view msg, std::string_view titulo) {
    NaJanela([&] { MostrarMensagem(QMessageBox::Information, "Information", titulo, msg); });
}

void TPromptJanela::Erro(std::string_view msg) {
    NaJanela([&] { MostrarMensagem(QMessageBox::Critical, "Error", {}, msg); });
}

void TPromptJanela::AbrirEndereco(std::string_view endereco) {
    NaJanela([&] { QDesktopServices::openUrl(QUrl(Texto(endereco))); });
}

}  // namespace pedivia
