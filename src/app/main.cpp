// Pedivia: the integration service beside the point-of-sale. `pedivia` shows the window, `pedivia
// --headless` runs the same engine on the terminal, `pedivia --vincular-ifood` links the store to iFood
// on the terminal, `pedivia --sincronizar` runs one inter-store synchronisation cycle on the terminal.
#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

#include "app/argumentos.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/instancia_unica.h"
#include "app/sincronizacao_terminal.h"
#include "app/ui/modo_janela.h"
#include "app/ui/tradutor_dialogos.h"
#include "common/funcoes_ifood.h"

int main(int argc, char** argv) {
    using namespace pedivia;

    QStringList linha;
    for (int i = 0; i < argc; ++i) linha << QString::fromLocal8Bit(argv[i]);
    const TArgumentos argumentos = LerArgumentos(linha);
    for (const QString& a : argumentos.desconhecidos)
        std::fprintf(stderr, "pedivia: argumento desconhecido ignorado: %s\n", a.toLocal8Bit().constData());

    // The linking dialogue is a short task of its own beside a running instance, which keeps its tokens
    // until it is restarted.
    if (argumentos.vincularIfood) return VincularIfoodNoTerminal();
    if (argumentos.sincronizar) return SincronizarNoTerminal();

    std::unique_ptr<QCoreApplication> app;
    if (argumentos.headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    app->setApplicationName("Pedivia");
    app->setApplicationVersion(QString::fromStdString(GetFileVersion()));

    // A second start hands over to the running instance before anything else happens.
    TInstanciaUnica instancia;
    if (instancia.Assumir(argumentos.todos, argumentos.reiniciar) == TInstanciaUnica::TResultado::OutraEmExecucao)
        return 0;

    TTradutorDialogos tradutor;
    app->installTranslator(&tradutor);
    TFuncoesIFood::DefinirEncerramento([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit); });

    TIntervalos intervalos;
    if (argumentos.intervaloIfood) intervalos.tmrIFoodSite = *argumentos.intervaloIfood;
    if (argumentos.atrasoTarefas) intervalos.TarefaAdiada = *argumentos.atrasoTarefas;
    if (argumentos.intervaloSincronizacao) intervalos.tmrSincronizacao = *argumentos.intervaloSincronizacao;
    Engine engine(intervalos);
    if (argumentos.headless) return ExecutarSemJanela(*app, engine, instancia);
    return ExecutarComJanela(static_cast<QApplication&>(*app), engine, instancia);
}
