/*
 * Stamps messages with the current time for a log panel; with a null panel, no line is even built.
 */
#include "common/painel_log.h"

#include "common/data_hora.h"
#include "common/formato_regional.h"
#include "common/texto.h"

namespace pedivia {

std::string LinhaPainel(std::string_view msg) {
    return regional::DataHora(TDateTime::Agora()) + " : " + TextoDeUmaLinha(msg);
}

void ExibirLog(IPainelLog* memo, std::string_view msg) {
    if (memo) memo->InserirLinha(LinhaPainel(msg));
}

}  // namespace pedivia
