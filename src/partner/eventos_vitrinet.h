#pragma once
// The queue of order commands the point of sale leaves for the web-ordering partner: rows of
// eventos_vitrinet whose EXECUTOU is false, taken in the order of their DATA. Each row's letter names
// one command ("A" accept, "P" ready, "C" cancel, "F" finalize) for the partner's order ID_PEDIDO. A
// row is marked executed once the partner took the command or refused it, with the outcome in OBS; a
// command that could not be delivered keeps its row waiting, with the reason in OBS, and the rows
// behind it wait too, so that the commands reach the partner in the order they were queued.
#include "common/painel_log.h"

namespace pedivia {

class TDM;
class TRestVitrinet;

class TEventosVitrinet {
public:
    // `memo` is the partner log panel: each row adds its "Executando comando" line at the bottom.
    TEventosVitrinet(TDM& dm, TRestVitrinet& rest, IPainelLog* memo);

    // One pass over the waiting rows. Does nothing while the partner's address is not set. Database
    // failures reach the caller; a row whose command went out but whose mark failed is sent again by the
    // next pass.
    void Executar();

private:
    TDM& FDM;
    TRestVitrinet& FRest;
    IPainelLog* FMemo;
};

}  // namespace pedivia
