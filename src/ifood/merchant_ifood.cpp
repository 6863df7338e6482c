#include "ifood/merchant_ifood.h"

#include <exception>
#include <stdexcept>

#include "common/formato_regional.h"
#include "common/formulario_url.h"
#include "common/log_diario.h"
#include "ifood/merchant_credencial.h"

namespace pedivia {

namespace {

constexpr const char* AreaLog = "IFOOD\\";

std::string Linhas(const std::vector<std::string>& linhas) {
    std::string texto;
    for (const std::string& linha : linhas) texto += (texto.empty() ? "" : "\r\n") + linha;
    return texto;
}

}  // namespace

TMerchantIfood::TMerchantIfood(TDM& dm, IPainelLog* memo) : memo(memo), FDM(dm), FConfiguracao(dm) {
    FAPI.Dir_Log = AreaLog;
    DeleteFileOld(PastaLog(AreaLog), 10, "txt");
}

void TMerchantIfood::ExibirLog(std::string_view msg) {
    pedivia::ExibirLog(memo, msg);
}

void TMerchantIfood::GerarToken() {
    if (!TokenVencido(FConfiguracao.validade, TDateTime::Agora())) return;
    try {
        TAPI api(true);
        api.Dir_Log = AreaLog;
        GravarLog("Iniciando geração do Token", AreaLog);

        const TIFoodConfig& c = FConfiguracao;
        api.URL = c.API + "authentication/v1.0/oauth/token";
        api.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
        const std::string formulario = FormularioURL({
            {"grantType", c.refreshToken.empty() ? "authorization_code" : "refresh_token"},
            {"clientId", c.ClientID},
            {"clientSecret", c.ClientSecret},
            {"authorizationCode", c.authorizationCode},
            {"authorizationCodeVerifier", c.authorizationCodeVerifier},
            {"refreshToken", c.refreshToken},
        });
        // The form carries the client secret and the answer the tokens: neither is logged.
        const TRespostaHTTP resposta = api.Postar(formulario);
        if (resposta.Status == 200) {
            GravarToken(resposta.Corpo);
        } else {
            const std::string autenticacao = Linhas(resposta.WWWAuthenticate);
            GravarLog(api.URL, AreaLog);
            GravarLog(autenticacao, AreaLog);
            ExibirLog("Gerar Token: " + resposta.LinhaStatus + " - " + autenticacao);
        }
    } catch (const std::exception& e) {
        GravarLog(std::string("TMerchantIfood.GerarToken: ") + e.what(), AreaLog);
    }
}

void TMerchantIfood::GravarToken(const std::string& retorno) {
    if (retorno.empty()) return;
    try {
        auto credencial = TMerchantCredencial::JsonToClasse(retorno);
        if (!credencial) throw std::runtime_error("a resposta não traz um token");
        FConfiguracao.TOKEN = credencial->FAccessToken;
        FConfiguracao.refreshToken = credencial->FrefreshToken;
        FConfiguracao.validade = TDateTime::Agora().SomarSegundos(int64_t{credencial->FExpiresIn} - 600);
        FConfiguracao.GravarConfig();
        ExibirLog("Token gerado com sucesso, validade: " + regional::DataHora(FConfiguracao.validade));
    } catch (const std::exception& e) {
        GravarLog(std::string("GravarToken: ") + e.what(), AreaLog);
    }
}

}  // namespace pedivia
