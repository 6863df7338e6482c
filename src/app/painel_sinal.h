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

signals:
    void Linha(const QString& linha);

private:
    QString FTitulo;
};

}  // namespace pedivia
