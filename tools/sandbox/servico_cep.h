#pragma once
// A ViaCEP-compatible postal-code service: GET /ws/<cep>/json/ answers the address of a known postal
// code, {"erro": true} for an unknown one and 400 for a malformed one, as viacep.com.br does.
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TServicoCep : public IServicoSandbox {
public:
    std::string Nome() const override { return "cep"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;
};

}  // namespace pedivia::sandbox
