#include "app/ui/prompt_janela.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QThread>

#include "app/ui/tradutor_dialogos.h"

namespace pedivia {

namespace {

QString Texto(std::string_view s) { return QString::fromUtf8(s.data(), s.size()); }

void MostrarMensagem(QMessageBox::Icon icone, const char* titulo, std::string_view msg) {
    QMessageBox caixa(icone, LegendaDialogo(titulo), Texto(msg), QMessageBox::Ok);
    caixa.setWindowFlag(Qt::WindowStaysOnTopHint);
    caixa.exec();
}

}  // namespace

void TPromptJanela::NaJanela(const std::function<void()>& dialogo) {
    if (FEncerrando) return;
    if (QThread::currentThread() == thread()) {
        dialogo();
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, &dialogo] {
            if (!FEncerrando) dialogo();
        },
        Qt::BlockingQueuedConnection);
}

bool TPromptJanela::Confirmar(std::string_view msg) {
    bool sim = false;
    NaJanela([&] {
        QMessageBox caixa(QMessageBox::Question, LegendaDialogo("Confirm"), Texto(msg),
                          QMessageBox::Yes | QMessageBox::No);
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
        const QString texto = QInputDialog::getText(nullptr, Texto(titulo), Texto(pergunta), QLineEdit::Normal,
                                                    Texto(padrao), &ok, Qt::WindowStaysOnTopHint);
        if (ok) resposta = texto.toStdString();
    });
    return resposta;
}

void TPromptJanela::Informar(std::string_view msg) {
    NaJanela([&] { MostrarMensagem(QMessageBox::Information, "Information", msg); });
}

void TPromptJanela::Erro(std::string_view msg) {
    NaJanela([&] { MostrarMensagem(QMessageBox::Critical, "Error", msg); });
}

}  // namespace pedivia
