#pragma once
// The answer of the Merchant API user-code service ("authentication/v1.0/oauth/userCode"), the first
// step of linking a store. The verifier is a credential: never log or show it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_registro.h"

namespace pedivia {

struct TUserCode : TRegistroJson<TUserCode> {
    std::string FUserCode;                   // confirmed by the user on the partner portal
    std::string FAuthorizationCodeVerifier;  // sent with the authorization code for the first token
    std::string FVerificationUrl;
    std::string FVerificationUrlComplete;  // the portal address carrying the user code
    int32_t FExpiresIn = 0;

    std::vector<Campo> Campos() override {
        return {CAMPO(FUserCode), CAMPO(FAuthorizationCodeVerifier), CAMPO(FVerificationUrl),
                CAMPO(FVerificationUrlComplete), CAMPO(FExpiresIn)};
    }

    static std::unique_ptr<TUserCode> jsonToClass(std::string_view json) { return FromJsonString(json); }
};

}  // namespace pedivia
