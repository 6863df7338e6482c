#pragma once
// The answer of the POS API token service. Holds credentials: never log or show it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_registro.h"

namespace pedivia {

struct TPosAPICredencial : TRegistroJson<TPosAPICredencial> {
    std::string FAccess_Token;
    int32_t FExpires_In = 0;  // lifetime of the access token in seconds
    std::string FScope;
    std::string FToken_Type;

    std::vector<Campo> Campos() override {
        return {CAMPO(FAccess_Token), CAMPO(FExpires_In), CAMPO(FScope), CAMPO(FToken_Type)};
    }

    static std::unique_ptr<TPosAPICredencial> JsonToClasse(std::string_view json) {
        return FromJsonString(json);
    }
    std::string ClasseToString() const { return ToJsonString(); }
};

}  // namespace pedivia
