#pragma once
// Links the store's point-of-sale to its iFood merchant account: asks iFood for a user code, lets the
// user confirm it on the partner portal and type back the authorization code, exchanges it for a first
// token and only then saves the link. Made for one linking and freed right after it. The Merchant API
// client of the running program keeps the tokens it loaded at start, so the user is asked to restart.
#include "common/api.h"
#include "common/painel_log.h"
#include "ifood/ifood_config.h"

namespace pedivia {

class TDM;

class TIfoodVincularAPP {
public:
    explicit TIfoodVincularAPP(TDM& dm, IPainelLog* memo = nullptr);

    // Runs the whole linking dialogue through the process-wide prompt (Prompt()). True when the new
    // link and its first token are stored. False, changing nothing and saying why, when the answer is
    // empty or iFood refuses the code. Raises when the user-code answer is empty or not a user-code
    // object (nothing is then shown, asked or saved), when nobody can answer for the authorization code
    // (nothing is saved), when there is no prompt, and on database errors.
    bool GerarUserCode();

    IPainelLog* memo;

private:
    TDM& FDM;
    TIFoodConfig FConfig;
    TAPI FAPI{true};
};

}  // namespace pedivia
