#pragma once
// The updater's window as queued signals: the update's thread calls it, and the window (or the headless
// console) shows it on its own thread.
#include <QObject>
#include <QString>

#include "updater/atualizador_automatico.h"

namespace pedivia {

class TJanelaAtualizadorSinal : public QObject, public IJanelaAtualizador {
    Q_OBJECT
public:
    void Abrir(bool modal) override { emit Aberta(modal); }
    void MostrarBalao(const std::string& texto) override { emit Balao(QString::fromStdString(texto)); }
    void DefinirProgresso(int64_t posicao, int64_t maximo) override { emit Progresso(posicao, maximo); }
    void Fechar() override { emit Fechada(); }

signals:
    void Aberta(bool modal);
    void Balao(const QString& texto);
    void Progresso(qint64 posicao, qint64 maximo);
    void Fechada();
};

}  // namespace pedivia
