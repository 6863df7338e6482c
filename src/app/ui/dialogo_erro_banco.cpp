/*
 * Prepares one non-modal error box and reuses it for each message.
 */
#include "app/ui/dialogo_erro_banco.h"

namespace pedivia {

TDialogoErroBanco::TDialogoErroBanco() {
    setObjectName("dlgErroBanco");
    setIcon(QMessageBox::Critical);
    setWindowTitle("Erro de banco de dados");
    setStandardButtons(QMessageBox::Ok);
    setWindowModality(Qt::NonModal);
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void TDialogoErroBanco::Exibir(const QString& mensagem) {
    if (FEncerrando) return;
    setText(mensagem);
    // show() returns at once, unlike exec(); raise() brings forward a box already open behind
    // others.
    show();
    raise();
}

}  // namespace pedivia
