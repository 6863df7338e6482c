#include "common/registro.h"

#include <strings.h>

namespace pedivia {

const Campo* BuscarCampo(const std::vector<Campo>& campos, std::string_view nome) {
    for (const Campo& c : campos)
        if (c.nome.size() == nome.size() && strncasecmp(c.nome.data(), nome.data(), nome.size()) == 0) return &c;
    return nullptr;
}

}  // namespace pedivia
