#pragma once
// The answer of the Merchant API token service ("authentication/v1.0/oauth/token"). Holds credentials:
// never log or show it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_registro.h"

namespace pedivia {

struct TMerchantCredencial : TRegistroJson<TMerchantCredencial> {
    std::string FAccessToken;
    int32_t FExpiresIn = 0;  // lifetime of the access token in seconds
    std::string FScope;
    std::string FToken_Type;
    std::string FrefreshToken;  // for the next renewal

    std::vector<Campo> Campos() override {
        return {CAMPO(FAccessToken), CAMPO(FExpiresIn), CAMPO(FScope), CAMPO(FToken_Type),
                CAMPO(FrefreshToken)};
    }

    static std::unique_ptr<TMerchantCredencial> JsonToClasse(std::string_view json) {
        return FromJsonString(json);
    }
    std::string ClasseToString() const { return ToJsonString(); }
};

}  // namespace pedivia
