#pragma once
// The headless console: the engine without windows. Panel lines go to standard output prefixed by their
// panel ("[Ifood] ", "[Tavu Web] "), a changed iFood store status as "[Status Ifood] ", a start-up that
// begins or ends waiting for the database as "[Banco de dados] ", a change in the number of iFood
// orders that keep failing to import as "[Pedidos Ifood] ", a negotiation iFood opened as "[Negociação
// Ifood] " (answered at once on the terminal), the automatic updater's balloons and
// download progress as "[Atualização] " lines. Questions are asked and answered on the terminal, the
// database error dialog becomes a line on standard error, and SIGTERM/SIGINT end the program cleanly.
#include <QObject>
#include <QString>

#include "app/prompt_terminal.h"

class QCoreApplication;

namespace pedivia {

class Engine;
class TInstanciaUnica;
class TPainelSinal;

class TConsole : public QObject, public TPromptTerminal {
    Q_OBJECT
public:
    TConsole(Engine& engine, TInstanciaUnica& instancia);

private:
    void MostrarPainel(const TPainelSinal& painel);
    void MostrarAtualizador(Engine& engine);

    QString FStatusIfood;
    bool FAguardandoBanco = false;
    int FPedidosNaoIntegrados = 0;
    int FDecimoDownload = -1;  // the tenth of the download last shown
};

// Runs the engine headless until a signal ends it; the exit code of the event loop.
int ExecutarSemJanela(QCoreApplication& app, Engine& engine, TInstanciaUnica& instancia);

// `pedivia --vincular-ifood`: opens the database from the local settings, brings its schema up to date
// (the link is kept in the columns the upgrade adds) and runs the iFood linking dialogue on the
// terminal; iFood panel lines go to standard output as "[Ifood] …". 0 when the link was saved, 1 when
// the dialogue failed (the reason on standard error).
int VincularIfoodNoTerminal();

}  // namespace pedivia
