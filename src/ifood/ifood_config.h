#pragma once
// The store's iFood settings in memory: the Merchant API base address and the client credentials from
// the installation settings, the linking and token state from the company row of EMPRESAS. Each owner
// (the window, the Merchant API client, the linking dialogue) loads a copy of its own when it is made;
// copies do not see each other's changes until they are made again.
#include <string>

#include "common/data_hora.h"

namespace pedivia {

class TDM;

class TIFoodConfig {
public:
    // Loads the settings; raises when the company row cannot be read.
    explicit TIFoodConfig(TDM& dm);

    // Writes the token state back to the company row: validity, token, user code, verifier,
    // authorization code and refresh token; only validity and token when Versao is "pos-api".
    // Database errors reach the caller.
    void GravarConfig();

    std::string API;  // Merchant API base address, ending with "/"
    std::string ClientID;
    std::string ClientSecret;
    std::string MerchantID;
    std::string Senha;   // POS API password grant
    std::string Login;   // POS API password grant
    std::string TOKEN;   // the current access token
    TDateTime validade;  // local time until which TOKEN is used without renewal; zero: expired
    bool Ativo = false;  // the window's iFood cycle runs only when true
    bool integracao_ativo = false;
    std::string Versao;  // "merchant" or "pos-api"; set by the owner, never loaded
    std::string refreshToken;
    std::string UserCode;
    std::string authorizationCode;
    std::string authorizationCodeVerifier;

private:
    void EscolherCredenciais();

    TDM& FDM;
};

}  // namespace pedivia
