#pragma once
// The one client of the iFood Merchant API: it keeps its own copy of the iFood settings with the
// access token and renews that token before every operation (GerarToken). The program makes it once at
// start and keeps it for the whole run; everything runs on the engine thread, one call at a time.
#include <string>
#include <string_view>

#include "common/api.h"
#include "common/painel_log.h"
#include "ifood/ifood_config.h"

namespace pedivia {

class TDM;

class TMerchantIfood {
  public:
    // Loads the settings copy and prunes the "IFOOD" daily logs older than ten days. Raises when the
    // settings cannot be loaded.
    explicit TMerchantIfood(TDM& dm, IPainelLog* memo = nullptr);
    TMerchantIfood(const TMerchantIfood&) = delete;
    TMerchantIfood& operator=(const TMerchantIfood&) = delete;

    // Makes sure the settings copy holds a valid access token: when `validade` has passed, asks iFood
    // for one (refresh token grant when there is a refresh token, else the authorization code) and
    // stores it. Failures are logged and leave the stored token as it was. Never raises.
    void GerarToken();
    // Stores a token answer in the settings copy and the company row; the token is renewed ten minutes
    // before iFood lets it expire. An empty answer does nothing. Never raises.
    void GravarToken(const std::string& retorno);

    // A progress line in the iFood log panel, when there is one.
    void ExibirLog(std::string_view msg);

    TIFoodConfig& Configuracao() { return FConfiguracao; }

    IPainelLog* memo;  // the iFood log panel of the window; may be absent

  private:
    TDM& FDM;
    TAPI FAPI{true};  // every Merchant API call but the token request
    TIFoodConfig FConfiguracao;
};

// True when a token valid until `validade` must be renewed at `agora`: only once `agora` is later.
inline bool TokenVencido(TDateTime validade, TDateTime agora) {
    return agora > validade;
}

}  // namespace pedivia
