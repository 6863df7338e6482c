#pragma once
// The periodic inter-store synchronisation: a thread of its own runs a cycle at every interval, over a
// connection of its own, so a cycle that takes minutes never holds up the engine (the iFood import
// goes on meanwhile). A cycle does nothing while EMPRESAS.SICRONIZACAO_DADOS is off; its lines go to
// the "SINCRONIZACAO\" daily log.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/thread_eventos.h"
#include "db/conexao.h"
#include "sync/sincronizacao_data_base.h"

namespace pedivia {

class TTarefaSincronizacao : public QObject {
    Q_OBJECT
public:
    TTarefaSincronizacao(TParametrosConexao parametros, std::chrono::milliseconds intervalo);
    // Asks a running cycle to stop after the record in hand and waits for the thread to end.
    ~TTarefaSincronizacao() override;

    // Starts the thread; the first cycle runs one interval later.
    void Iniciar();

private:
    void Ciclo();

    TSincronizacaoDataBase FSincronizacao;
    std::chrono::milliseconds FIntervalo;
    QTimer* FTimer = nullptr;  // lives on FThread, made and used there only
    TThreadEventos FThread{"sincronizacao"};
};

}  // namespace pedivia
