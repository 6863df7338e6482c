#pragma once
// The web-ordering partner ("Tavu Web") on the engine: the import of the 20-second timer, run as a
// deferred job, the command queue of the 5-second timer, and the two manual tests of the menu. It owns
// the partner's one set of HTTP objects, which every partner client of the run borrows. Runs on the
// engine thread, one call at a time; it knows nothing of Qt.
#include <functional>
#include <string>

#include "common/painel_log.h"
#include "partner/eventos_vitrinet.h"
#include "partner/rest_vitrinet.h"

namespace pedivia {

class TDM;

class TCicloVitrinet {
public:
    // Runs a piece of work later as a deferred job of the engine, handed the cycle that exists then.
    using TAgendar = std::function<void(std::function<void(TCicloVitrinet&)>)>;

    // `importacaoLiberada` tells whether this installation imports the store's orders now (it holds the
    // store's import lock); when not, the import and the command queue do nothing until next time.
    TCicloVitrinet(TDM& dm, IPainelLog* memo, TAgendar agendar,
                   std::function<bool()> importacaoLiberada = {});

    // Whether the partner integration is switched on in the company row; read once, at start.
    static bool VitrinetAtivada(TDM& dm);

    // One import with the partner log panel ("Teste Tavu Web" runs it at once).
    void Vitrinet_Pedidos();
    // The import timer: starts the import as a deferred job, unless one is still waiting to run, so
    // that a slow partner never piles imports up.
    void TmrVitrinetTimer();
    // One pass over the command queue.
    void TmrVitrinet_EventosTimer();
    // "Teste Eventos": says so at the bottom of the panel and runs the command queue.
    void TesteEnvento();

private:
    bool Liberada() const { return !FImportacaoLiberada || FImportacaoLiberada(); }
    // Tells, once when it starts and once when it ends, that the partner could not be reached (`falha`:
    // why; empty when it answered).
    void MostrarAcesso(const std::string& falha);

    TDM& FDM;
    IPainelLog* FMemo;
    TAgendar FAgendar;
    std::function<bool()> FImportacaoLiberada;
    TRestVitrinet FRest;
    TEventosVitrinet FEventos{FDM, FRest, FMemo};
    bool FImportacaoAgendada = false;
    std::string FFalhaAcesso;  // why the partner could not be reached, while it cannot
};

}  // namespace pedivia
