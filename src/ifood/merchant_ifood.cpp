#include "ifood/merchant_ifood.h"

#include <exception>
#include <stdexcept>

#include "common/formato_regional.h"
#include "common/formulario_url.h"
#include "common/ini.h"
#include "common/json_registro.h"
#include "common/log_diario.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_credencial.h"
#include "ifood/merchant_status.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

constexpr const char* Pedidos = "order/v1.0/orders/";

std::string Linhas(const std::vector<std::string>& linhas) {
    std::string texto;
    for (const std::string& linha : linhas) texto += (texto.empty() ? "" : "\r\n") + linha;
    return texto;
}

}  // namespace

TMerchantIfood::TMerchantIfood(TDM& dm, IPainelLog* memo) : memo(memo), FDM(dm), FConfiguracao(dm) {
    FAPI.Dir_Log = AreaLogIfood;
    FPedidoInsert.DefinirDir(AreaLogIfood);
    DeleteFileOld(PastaLog(AreaLogIfood), 10, "txt");
}

void TMerchantIfood::ExibirLog(std::string_view msg) {
    pedivia::ExibirLog(memo, msg);
}

void TMerchantIfood::GerarToken() {
    const bool recusado = FTokenRecusado;
    if (!recusado && !TokenVencido(FConfiguracao.validade, TDateTime::Agora())) return;
    // One attempt per refusal: a renewal that fails is tried again when the next answer is a 401.
    FTokenRecusado = false;
    auto falhou = [this, recusado](const std::string& motivo) {
        if (recusado) ExibirLog("O IFOOD recusou o token e não foi possível renová-lo: " + motivo);
    };
    try {
        TAPI api(true);
        api.Dir_Log = AreaLogIfood;
        GravarLog(recusado ? "O IFOOD recusou o token (401): iniciando geração do Token"
                           : "Iniciando geração do Token",
                  AreaLogIfood);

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
            if (!GravarToken(resposta.Corpo)) falhou("a resposta do IFOOD não trouxe um token");
        } else {
            const std::string autenticacao = Linhas(resposta.WWWAuthenticate);
            GravarLog(api.URL, AreaLogIfood);
            if (resposta.WWWAuthenticate.empty()) GravarLog("", AreaLogIfood);
            for (const std::string& linha : resposta.WWWAuthenticate) GravarLog(linha, AreaLogIfood);
            ExibirLog("Gerar Token: " + resposta.LinhaStatus + " - " + autenticacao);
            falhou(resposta.LinhaStatus);
        }
    } catch (const std::exception& e) {
        GravarLog(std::string("TMerchantIfood.GerarToken: ") + e.what(), AreaLogIfood);
        falhou(e.what());
    }
}

bool TMerchantIfood::GravarToken(const std::string& retorno) {
    if (retorno.empty()) return false;
    try {
        auto credencial = TMerchantCredencial::JsonToClasse(retorno);
        if (!credencial) throw std::runtime_error("a resposta não traz um token");
        FConfiguracao.TOKEN = credencial->FAccessToken;
        FConfiguracao.refreshToken = credencial->FrefreshToken;
        FConfiguracao.validade = TDateTime::Agora().SomarSegundos(int64_t{credencial->FExpiresIn} - 600);
        FConfiguracao.GravarConfig();
        ExibirLog("Token gerado com sucesso, validade: " + regional::DataHora(FConfiguracao.validade));
        return true;
    } catch (const std::exception& e) {
        GravarLog(std::string("GravarToken: ") + e.what(), AreaLogIfood);
        return false;
    }
}

void TMerchantIfood::Cabecalho() {
    FAPI.Params.clear();
    TRequisicaoHTTP& requisicao = FAPI.IdHTTP.Requisicao;
    requisicao = {};
    requisicao.ContentType = "application/json";
    requisicao.CharSet = "UTF-8";
    requisicao.CabecalhosExtras = {
        {"cache-control", "no-cache"},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
    };
    requisicao.Accept = "Application/json";
    FAPI.IdHTTP.RetornarErrosHTTP = true;
}

std::string TMerchantIfood::Requisitar(TMethod metodo, const std::string& caminho,
                                       std::vector<std::string> corpo) {
    GerarToken();
    FAPI.URL = FConfiguracao.API + caminho;
    Cabecalho();
    FAPI.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer " + FConfiguracao.TOKEN);
    FAPI.Method = metodo;
    FAPI.Params = std::move(corpo);
    std::string resposta = FAPI.Consumir();
    // A token iFood revoked before its time: the next request renews it instead of waiting for its
    // validity to run out.
    if (FAPI.resposeCode == 401) FTokenRecusado = true;
    return resposta;
}

std::string TMerchantIfood::Polling() {
    ExibirLog("Buscando pedidos IFOOD");
    std::string eventos = Requisitar(TMethod::GET, "order/v1.0/events:polling");
    if (FAPI.resposeCode == 204) ExibirLog("sem pedidos novos");
    return eventos;
}

void TMerchantIfood::ACK(const std::string& reference) {
    Requisitar(TMethod::POST, "order/v1.0/events/acknowledgment",
               {"[{\"id\":" + TextoJson(reference) + "}]"});
}

std::string TMerchantIfood::BuscarPedido(const std::string& reference) {
    return Requisitar(TMethod::GET, Pedidos + reference);
}

void TMerchantIfood::ConfimarPedido(const std::string& reference) {
    Requisitar(TMethod::POST, Pedidos + reference + "/confirm");
    ExibirLog("Pedido Confirmado no IFOOD referencia: " + reference);
}

std::string TMerchantIfood::ConfirmarDispacho(const std::string& reference) {
    std::string resposta = Requisitar(TMethod::POST, Pedidos + reference + "/dispatch");
    ExibirLog("Pedido dispachado no IFOOD referencia: " + reference);
    return resposta;
}

int32_t TMerchantIfood::PedidoProntoParaRetirar(const std::string& reference) {
    Requisitar(TMethod::POST, Pedidos + reference + "/readyToPickup");
    return FAPI.resposeCode;
}

void TMerchantIfood::ProntoParaRetirar(const std::string& reference) {
    PedidoProntoParaRetirar(reference);
}

void TMerchantIfood::ConfirmarCancelamento(const std::string& reference) {
    Requisitar(TMethod::POST, Pedidos + reference + "/acceptCancellation");
    ExibirLog("Pedido cancelado Confirmado no IFOOD referencia: " + reference);
}

void TMerchantIfood::ConfirmarCancelamentoNegado(const std::string& reference) {
    Requisitar(TMethod::POST, Pedidos + reference + "/denyCancellation");
    ExibirLog("cancelamento do pedido negado no IFOOD referencia: " + reference);
}

int32_t TMerchantIfood::CancelarPedido(const std::string& reference, const std::string& codigo,
                                       const std::string& descricao) {
    Requisitar(TMethod::POST, Pedidos + reference + "/requestCancellation",
               {"{\"cancellationCode\":" + TextoJson(codigo) + ", \"reason\":" + TextoJson(descricao) + "}"});
    ExibirLog("Solicitação de cancelamento no IFOOD referencia: " + reference);
    return FAPI.resposeCode;
}

std::string TMerchantIfood::Statusloja() {
    auto progresso = [this](const std::string& msg) {
        ExibirLog(msg);
        GravarLog(msg, AreaLogIfood);
    };
    progresso("INICIANDO BUSCA DO STATUS DA LOJA");
    std::string resultado;
    std::string resposta =
        Requisitar(TMethod::GET, "merchant/v1.0/merchants/" + FConfiguracao.MerchantID + "/status");
    try {
        if (!resposta.empty()) {
            // The service writes absent texts as null; blanked, they read as empty texts.
            for (size_t p = resposta.find("null"); p != std::string::npos; p = resposta.find("null", p + 2))
                resposta.replace(p, 4, "\"\"");
            auto status = TMerchantStatus::FromJsonString("{\"Items\":" + resposta + "}");
            if (status && !status->FItems.empty()) {
                const merchant::TItem& item = *status->FItems.front();
                if (!item.FMessage) throw std::runtime_error("a situação da loja não traz mensagem");
                const merchant::TMessage& mensagem = *item.FMessage;
                resultado = mensagem.FTitle;
                if (!mensagem.FSubtitle.empty()) resultado += ", " + mensagem.FSubtitle;
                if (!mensagem.FDescription.empty()) resultado += ", " + mensagem.FDescription;
            }
        }
    } catch (const std::exception& e) {
        resultado.clear();
        GravarLog(std::string("TMerchantIfood.Statusloja: ") + e.what(), AreaLogIfood);
    }
    progresso("CONCLUSÃO DA BUSCA DO STATUS DA LOJA");
    return resultado;
}

bool TMerchantIfood::ConfigAceitaAutomaticamenteIntegracao() const {
    return TIniFile(PastaSemCaixa(PastaPrograma(), "configuracao.ini"))
        .LerBooleano("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", false);
}

}  // namespace pedivia
