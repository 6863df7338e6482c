#pragma once
// A window log panel whose lines travel as a queued signal: the engine thread writes them, the window
// (or the headless console) shows them on its own thread.
#include <QObject>
#include <QString>

#include "common/painel_log.h"

namespace pedivia {

class TPainelSinal : public QObject, public IPainelLog {
    Q_OBJECT
public:
    explicit TPainelSinal(QString titulo) : FTitulo(std::move(titulo)) {}

    // The panel's title ("Ifood", "Tavu Web").
    const QString& Titulo() const { return FTitulo; }
    void InserirLinha(const std::string& linha) override { emit Linha(QString::fromStdString(linha)); }
    void AcrescentarLinha(const std::string& linha) override {
        emit LinhaAoFinal(QString::fromStdString(linha));
    }

signals:
    // A line for the top of the panel.
    void Linha(const QString& linha);
    // A line for the bottom of the panel.
    void LinhaAoFinal(const QString& linha);

private:
    QString FTitulo;
};

}  // namespace pedivia
