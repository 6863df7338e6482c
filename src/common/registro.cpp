/*
 * Scans the list linearly; the result points into the caller's vector, first match winning.
 */
#include "common/registro.h"

#include "common/texto.h"

namespace pedivia {

const Campo* BuscarCampo(const std::vector<Campo>& campos, std::string_view nome) {
    for (const Campo& c : campos)
        if (IguaisSemCaixa(c.nome, nome)) return &c;
    return nullptr;
}

}  // namespace pedivia
