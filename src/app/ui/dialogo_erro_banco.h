#pragma once
// The database error dialog: shows a database failure in a dialog of its own, on top of other windows,
// without stopping the engine. A new failure while it is open replaces the text; it does not appear while
// the program is ending.
#include <QMessageBox>
#include <QString>

namespace pedivia {

class TDialogoErroBanco : public QMessageBox {
    Q_OBJECT
public:
    TDialogoErroBanco();

    void Exibir(const QString& mensagem);
    void Encerrar() { FEncerrando = true; }

private:
    bool FEncerrando = false;
};

}  // namespace pedivia
