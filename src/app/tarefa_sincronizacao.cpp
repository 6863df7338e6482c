#include "app/tarefa_sincronizacao.h"

#include <exception>

#include "common/log_diario.h"

namespace pedivia {

TTarefaSincronizacao::TTarefaSincronizacao(TParametrosConexao parametros, std::chrono::milliseconds intervalo)
    : FSincronizacao(std::move(parametros)), FIntervalo(intervalo) {}

TTarefaSincronizacao::~TTarefaSincronizacao() {
    FSincronizacao.Interromper();
    FThread.Encerrar();
}

void TTarefaSincronizacao::Iniciar() {
    if (FThread.Rodando()) return;
    // The timer and its cycles belong to the worker's thread; they go when the thread ends.
    QObject* contexto = &FThread.Iniciar();
    QMetaObject::invokeMethod(
        contexto,
        [this, contexto] {
            FTimer = new QTimer(contexto);
            FTimer->setSingleShot(true);
            FTimer->setInterval(FIntervalo);
            connect(FTimer, &QTimer::timeout, contexto, [this] { Ciclo(); });
            FTimer->start();
        },
        Qt::QueuedConnection);
}

// The next interval starts when the cycle ends, so cycles never overlap.
void TTarefaSincronizacao::Ciclo() {
    try {
        FSincronizacao.Sincronizar();
    } catch (const std::exception& e) {
        GravarLog(std::string("Erro de integração: ") + e.what());
    }
    FTimer->start();
}

}  // namespace pedivia
