#pragma once
// TConfigECommerce: how the system talks to the restaurant's e-commerce site and to the dashboard — the
// site's base address, the store's e-mail and the access token derived from it, the company number,
// the integration switches and the table from the site's payment codes 1 to 10 to the point of sale's
// payment forms. Loaded from the company row of EMPRESAS each time it is made; the site's address and
// the token prefix are installation settings ([ecommerce] url, [ecommerce] token_prefix).
// Shared by the e-commerce import and the dashboard uploads, so neither depends on the other.
#include <string>
#include <vector>

#include "common/funcoes_ifood.h"
#include "common/registro.h"

namespace pedivia {

class TDM;

class TConfigECommerce : public TRegistro {
public:
    // Loads the settings with the data module's shared query. A failure of the query or a missing
    // column raises; without a company row every setting is empty.
    explicit TConfigECommerce(TDM& dm);

    // Clears Email and Token, then writes every setting to the section "CONF" of "ECOMMERCE_CONFIG.INI"
    // in the working folder.
    void Gravar();

    // The point-of-sale payment form of a site payment code: the setting _1 … _10 read as a whole
    // number; 0 for a code outside 1 to 10 or a setting that is not a number.
    int32_t FormaPagamento(int32_t codigoSite) const;

    std::vector<Campo> Campos() override;

    std::string FURL;     // the site's base address; endpoint paths are appended to it
    std::string FEmail;   // emp_014
    std::string FToken;   // MD5 of the token prefix and the trimmed e-mail, 32 lower-case hex digits
    bool FAtivo = false;  // ecommerce_ativo
    std::string FCNPJ;    // emp_004
    bool FIfoodAtivo = false;
    bool FVendasAtivo = false;  // integracao_ativo: the sales upload to the dashboard
    bool FquantidadeNaDescricao = false;
    std::string F_1, F_2, F_3, F_4, F_5, F_6, F_7, F_8, F_9, F_10;  // ecommerce_id1 … ecommerce_id10

private:
    TFuncoesIFood FFuncoes;
};

// The access token of a store e-mail: MD5 of the prefix followed by the e-mail without its surrounding
// blanks, in lower-case hex.
std::string TokenECommerce(const std::string& prefixo, const std::string& email);

}  // namespace pedivia
