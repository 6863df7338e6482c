#pragma once
// The products' side of the synchronisation: MATERIAIS rows out as "…MAT.json" files, such files in as
// local products. A product is recognised by its code (Mat_004): a file whose code a local product has
// updates that product, whatever its number here; any other is added under the next free local number.
// A product without a code is neither sent nor taken in: it would match every other one without.
#include "sync/sincronizacao_registro.h"

namespace pedivia {

class TSincronizacaoMateriais : public TSincronizacaoRegistro {
protected:
    const TTipo& Tipo() const override;
    std::string JsonDaLinha(const TQuery& linha, int32_t& numero) const override;
    std::string GravarTexto(const std::string& texto) override;
};

}  // namespace pedivia
