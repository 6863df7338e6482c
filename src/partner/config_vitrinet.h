#pragma once
// The web-ordering partner's settings ("Tavu Web"), read once when the object is made: the partner API's
// base address from the installation settings ([partner] api: scheme, host and /api/partner/v1/), and the
// API key and the switch from the company row.
#include <string>

namespace pedivia {

class TDM;

class TConfigVitrinet {
public:
    // Reads the company row on the data module's shared query; without a row the key is empty and the
    // integration off. Database failures raise.
    explicit TConfigVitrinet(TDM& dm);

    std::string URL;               // empty: the partner is not configured
    std::string Token;             // the partner API key (EMPRESAS.vitrinet_token); a secret, never logged
    bool IntegracaoAtiva = false;  // EMPRESAS.vitrinet_ativo
};

}  // namespace pedivia
