#pragma once
// The categories' side of the synchronisation: CATEGORIA rows out as "…_CAT.json" files, such files in
// as local categories. A category is recognised by its number: a file whose number a local category
// has updates it, any other is added under the next free local number.
#include "sync/sincronizacao_registro.h"

namespace pedivia {

class TSincronizacaoCategoria : public TSincronizacaoRegistro {
protected:
    const TTipo& Tipo() const override;
    std::string JsonDaLinha(const TQuery& linha, int32_t& numero) const override;
    std::string GravarTexto(const std::string& texto) override;
};

}  // namespace pedivia
