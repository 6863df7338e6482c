/*
 * Carries one linking dialogue from the user code to the first token. The settings loaded at
 * construction give the address and client id for the request, and its answer supplies the code
 * and link shown to the user. The typed authorization code then goes with that answer's verifier
 * to a TMerchantIfood made for the exchange. Each early exit comes before that exchange or reports
 * its refusal.
 */
#include "ifood/ifood_vincular_app.h"

#include <stdexcept>

#include "common/log_diario.h"
#include "common/prompt.h"
#include "common/texto.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"
#include "ifood/user_code.h"

namespace pedivia {

TIfoodVincularAPP::TIfoodVincularAPP(TDM& dm, IPainelLog* memo) : memo(memo), FDM(dm), FConfig(dm) {}

bool TIfoodVincularAPP::GerarUserCode() {
    IPrompt* prompt = Prompt();
    // Checked before the request, so no user code is asked of iFood when nobody could be prompted.
    if (!prompt)
        throw std::logic_error(
            "TIfoodVincularAPP.GerarUserCode: nenhuma interface para perguntar ao usuário");

    GravarLog("TIfoodVincularAPP.GerarUserCode: INICIANDO A GERAÇÃO DO CÓDIGO DE VINCULAÇÃO", AreaLogIfood);

    FAPI.URL = FConfig.API + "authentication/v1.0/oauth/userCode";
    FAPI.Method = TMethod::POST;
    FAPI.Params = {"clientId=" + FConfig.ClientID};
    // Both places that can hold a content type are emptied first, leaving the form type below as
    // the one set here.
    FAPI.IdHTTP.Requisicao.ContentType.clear();
    FAPI.IdHTTP.Requisicao.CabecalhosExtras.clear();
    FAPI.IdHTTP.Requisicao.CabecalhosExtras.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    GravarLog("URL: " + FAPI.URL, AreaLogIfood);
    GravarLog("BODY: " + FAPI.Params.front(), AreaLogIfood);

    // The answer holds the verifier: only its address line may be logged.
    FAPI.MarcarCredencial();
    auto codigo = TUserCode::jsonToClass(FAPI.Consumir());
    if (!codigo)
        throw std::runtime_error(
            "TIfoodVincularAPP.GerarUserCode: o iFood não devolveu o código de vinculação");

    // The user code and link are meant for the user and may be logged; the verifier is left out of
    // both lines.
    const std::string linhaCodigo = "UserCode: " + codigo->FUserCode;
    const std::string linhaLink = "Link de vinculação: " + codigo->FVerificationUrlComplete;
    ExibirLog(memo, linhaCodigo);
    ExibirLog(memo, linhaLink);
    GravarLog(linhaCodigo, AreaLogIfood);
    GravarLog(linhaLink, AreaLogIfood);

    // Declining only skips opening the address: the dialogue still goes on to ask for the
    // authorization code.
    if (prompt->Confirmar("Deseja acessar portal do parceiro? (" + codigo->FUserCode + ")", "Confirma"))
        prompt->AbrirEndereco(codigo->FVerificationUrlComplete);

    const auto resposta = prompt->Perguntar("Atenção", "Informe o AuthorizationCode", "");
    // Nobody there to answer (the terminal's input is closed): the stored link stays as it was.
    if (!resposta && prompt->SemResposta())
        throw std::runtime_error(
            "TIfoodVincularAPP.GerarUserCode: nenhuma resposta ao AuthorizationCode; nada foi alterado");
    // A dismissed question and a blank answer both end up empty here, and " ABC " becomes "ABC".
    const std::string autorizacao = Aparar(resposta.value_or(""));
    if (autorizacao.empty()) {
        GravarLog("TIfoodVincularAPP.GerarUserCode: nenhum AuthorizationCode informado", AreaLogIfood);
        prompt->Erro(
            "Nenhum AuthorizationCode informado: nada foi alterado, o vínculo atual continua valendo");
        return false;
    }

    // The code is stored only once iFood has exchanged it for a token: a wrong one never replaces a
    // working link.
    TMerchantIfood cliente(FDM, memo);
    // Vincular returns the reason for a refusal, so an empty string means success. The user code
    // and verifier must come from the same answer.
    const std::string recusa =
        cliente.Vincular(codigo->FUserCode, codigo->FAuthorizationCodeVerifier, autorizacao);
    if (!recusa.empty()) {
        GravarLog("TIfoodVincularAPP.GerarUserCode: vínculo recusado: " + recusa, AreaLogIfood);
        prompt->Erro("O iFood não aceitou o AuthorizationCode (" + recusa +
                     "): nada foi alterado, o vínculo atual continua valendo");
        return false;
    }
    prompt->Informar("Reinicie a aplicação por favor", "Atenção");
    return true;
}

}  // namespace pedivia
