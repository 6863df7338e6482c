#pragma once
// The categories' side of the synchronisation: CATEGORIA rows out as "…_CAT.json" files, such files in
// as local categories. A received category keeps its number when that number is free here and updates
// the local category of that number when it has the same name. When the number is another category's,
// it updates the local category of its name, or takes the next free number; the products its store
// sent in the same cycle are written with the local number.
#include "sync/sincronizacao_registro.h"

namespace pedivia {

class TSincronizacaoCategoria : public TSincronizacaoRegistro {
protected:
    const TTipo& Tipo() const override;
    std::string JsonDaLinha(const TQuery& linha, int32_t& numero) const override;
    std::string GravarTexto(const std::string& texto) override;
};

}  // namespace pedivia
