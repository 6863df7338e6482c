#pragma once
// The queue of order commands the point of sale leaves for the web-ordering partner: rows of
// eventos_vitrinet whose EXECUTOU is false, taken in the order of their DATA. Each row's letter names
// one command ("A" accept, "P" ready, "C" cancel, "F" finalize) for the partner's order ID_PEDIDO. A
// row is marked executed once the partner took the command or refused it, with the outcome in OBS; a
// command that could not be delivered (no answer, or an answer meaning "later": 408, 429, 500 and up)
// keeps its row waiting, with the reason in OBS, and the rows behind it wait too, so that the commands
// reach the partner in the order they were queued. One lives for the run: it remembers the wait the
// partner asked for and the rows it has shown as held up.
#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "common/painel_log.h"

namespace pedivia {

class TDM;
class TRestVitrinet;

class TEventosVitrinet {
public:
    // How long a row may wait before the panel is told that the queue is held up behind it.
    static constexpr int64_t EsperaLongaSegundos = 10 * 60;

    // `memo` is the partner log panel: each row adds its "Executando comando" line at the bottom.
    TEventosVitrinet(TDM& dm, TRestVitrinet& rest, IPainelLog* memo);

    // One pass over the waiting rows. Does nothing while the partner's address is not set, and sends
    // nothing before the moment a Retry-After of the partner named. Database failures reach the caller;
    // a row whose command went out but whose mark failed is sent again by the next pass.
    void Executar();

private:
    // Tells once, in the panel and the log, of a row left waiting for longer than EsperaLongaSegundos.
    void AvisarEspera(int32_t id, const std::string& descricao, int64_t segundos, const std::string& motivo);

    TDM& FDM;
    TRestVitrinet& FRest;
    IPainelLog* FMemo;
    std::chrono::steady_clock::time_point FNaoAntesDe{};  // no command goes out before it
    std::string FMotivoEspera;                            // why the head of the queue waits
    std::set<int32_t> FAvisados;                          // rows told as held up
};

}  // namespace pedivia
