/*
 * Talks to the iFood Merchant API for one store: it obtains tokens, fetches and acknowledges
 * events, reads an order and sends the store's decisions about it. Requests leave their outcome in
 * FAPI.resposeCode, which has to be read before the next request replaces it. The token, the link
 * and the store id live in FConfiguracao, which Vincular changes on trial and restores on failure.
 * LerPedido keeps the parsed order in FPedidoLido and exposes it as FPedido; the order getters and
 * IntegrarPedido work on that pointer until LiberarPedido clears it.
 */
#include "ifood/merchant_ifood.h"

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/formulario_url.h"
#include "common/json_registro.h"
#include "common/log_diario.h"
#include "db/dm.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_credencial.h"
#include "ifood/merchant_status.h"

namespace pedivia {

namespace {

// Ends with a slash because CaminhoPedido appends the order's segment directly.
constexpr const char* Pedidos = "order/v1.0/orders/";

}  // namespace

TMerchantIfood::TMerchantIfood(TDM& dm, IPainelLog* memo) : TClienteIfood(dm, memo, AreaLogIfood) {
    DeleteFileOld(PastaLog(AreaLogIfood), 10, "txt");
}

// Sends the grant as a form and leaves a 200 answer to GravarToken. The result is the reason for
// failure, either a fixed message when the 200 body gave no token or the HTTP status line;
// Vincular takes empty text as success.
std::string TMerchantIfood::SolicitarToken() {
    // A client apart from FAPI, so this exchange does not disturb the URL or status code of the
    // order requests.
    TAPI api(true);
    api.Dir_Log = AreaLogIfood;
    const TIFoodConfig& c = FConfiguracao;
    api.URL = c.API + "authentication/v1.0/oauth/token";
    api.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
    // The refresh token selects the grant: empty, as Vincular leaves it, asks for
    // authorization_code, and otherwise refresh_token. The same six fields are handed over in both
    // cases.
    const std::string formulario = FormularioURL({
        {"grantType", c.refreshToken.empty() ? "authorization_code" : "refresh_token"},
        {"clientId", c.ClientID},
        {"clientSecret", c.ClientSecret},
        {"authorizationCode", c.authorizationCode},
        {"authorizationCodeVerifier", c.authorizationCodeVerifier},
        {"refreshToken", c.refreshToken},
    });
    // The form carries the client secret and the answer the tokens: neither is logged.
    const TResultadoHTTP resposta = api.Postar(formulario);
    if (resposta.Status == 200)
        return GravarToken(resposta.Corpo) ? "" : "a resposta do IFOOD não trouxe um token";
    RegistrarRecusaToken(api.URL, resposta);
    return resposta.LinhaStatus;
}

// Malformed JSON, a missing record and a failure while storing all end alike, in a log line and
// false, so SolicitarToken needs just one test.
bool TMerchantIfood::GravarToken(const std::string& retorno) {
    if (retorno.empty()) return false;
    try {
        auto credencial = TMerchantCredencial::JsonToClasse(retorno);
        if (!credencial) throw std::runtime_error("a resposta não traz um token");
        // Already replaced if GuardarToken then raises, which is why Vincular restores this field
        // from its snapshot too.
        FConfiguracao.refreshToken = credencial->FrefreshToken;
        GuardarToken(credencial->FAccessToken, credencial->FExpiresIn);
        return true;
    } catch (const std::exception& e) {
        GravarLog(std::string("GravarToken: ") + e.what(), AreaLogIfood);
        return false;
    }
}

// Works directly on the shared settings copy, because SolicitarToken reads the link from there:
// snapshot, overwrite, request, and roll back when a reason comes back.
std::string TMerchantIfood::Vincular(const std::string& userCode, const std::string& verificador,
                                     const std::string& autorizacao) {
    TIFoodConfig& c = FConfiguracao;
    // A copy by value, taken before the first assignment; c is a reference, so a later copy would
    // hold the new link.
    const TIFoodConfig anterior = c;
    c.UserCode = userCode;
    c.authorizationCodeVerifier = verificador;
    c.authorizationCode = autorizacao;
    // Makes SolicitarToken use the authorization_code grant. A leftover refresh token would renew
    // the old link and leave the new code unused.
    c.refreshToken.clear();
    std::string falha;
    try {
        GravarLog("Iniciando geração do Token do novo vínculo", AreaLogIfood);
        falha = SolicitarToken();
    } catch (const std::exception& e) {
        GravarLog(std::string("TMerchantIfood.Vincular: ") + e.what(), AreaLogIfood);
        falha = e.what();
    }
    if (!falha.empty()) {
        // Nothing was stored: the copy keeps the link it had.
        c.UserCode = anterior.UserCode;
        c.authorizationCodeVerifier = anterior.authorizationCodeVerifier;
        c.authorizationCode = anterior.authorizationCode;
        c.refreshToken = anterior.refreshToken;
        c.TOKEN = anterior.TOKEN;
        c.validade = anterior.validade;
    }
    return falha;
}

std::string TMerchantIfood::Polling() {
    ExibirLog("Buscando pedidos IFOOD");
    // Only this store's events: iFood hands an integration the events of every store linked to it. A
    // store without its id gets none of them imported either way (the cycle matches each event's store).
    std::vector<std::pair<std::string, std::string>> lojas;
    if (!FConfiguracao.MerchantID.empty())
        lojas.emplace_back("x-polling-merchants", FConfiguracao.MerchantID);
    std::string eventos = Requisitar(TMethod::GET, "order/v1.0/events:polling", {}, lojas);
    // Tested by status and not by empty text, since a request without an answer also gives empty
    // text.
    if (FAPI.resposeCode == 204) ExibirLog("sem pedidos novos");
    return eventos;
}

// The service takes an array even for one event, so the single identifier is sent in the same
// shape as in ACKs.
void TMerchantIfood::ACK(const std::string& reference) {
    Requisitar(TMethod::POST, "order/v1.0/events/acknowledgment",
               {"[{\"id\":" + TextoJson(reference) + "}]"});
}

// Places each reference in the first batch that has room and does not hold it yet, opening a new
// batch when there is none. The references a, b, a give the batches [a, b] and [a]; 1001 different
// ones give batches of 1000 and 1. An empty list sends nothing.
void TMerchantIfood::ACKs(const std::vector<std::string>& references) {
    std::vector<std::vector<std::string>> lotes;
    for (const std::string& reference : references) {
        auto lote = std::find_if(lotes.begin(), lotes.end(), [&reference](const auto& l) {
            return l.size() < ReconhecimentosPorRequisicao &&
                   std::find(l.begin(), l.end(), reference) == l.end();
        });
        // Growing the vector can move its batches, so lote has to take the iterator emplace
        // returns.
        if (lote == lotes.end()) lote = lotes.emplace(lotes.end());
        lote->push_back(reference);
    }
    for (const std::vector<std::string>& lote : lotes) {
        // The first reference writes the opening bracket. A batch gets a reference as soon as it
        // is created, so the closing bracket has its pair.
        std::string corpo;
        for (const std::string& reference : lote)
            corpo += (corpo.empty() ? "[" : ",") + std::string("{\"id\":") + TextoJson(reference) + "}";
        Requisitar(TMethod::POST, "order/v1.0/events/acknowledgment", {corpo + "]"});
    }
}

std::string TMerchantIfood::BuscarPedido(const std::string& reference) {
    return RequisitarPedido(TMethod::GET, Pedidos, reference);
}

// A reference SegmentoPedido does not accept gives no path at all, instead of a path with a
// doubtful end.
std::optional<std::string> TMerchantIfood::CaminhoPedido(const std::string& reference) const {
    const auto segmento = SegmentoPedido(reference);
    if (!segmento) return std::nullopt;
    return Pedidos + *segmento;
}

TClienteIfood::TCepDoPedido TMerchantIfood::CepDoPedido() const {
    return [](const std::string& texto) -> std::string {
        // With exceptions turned off, malformed text gives a discarded value, which is not an
        // object and so ends as an empty postal code.
        const nlohmann::json pedido = nlohmann::json::parse(texto, nullptr, false);
        const nlohmann::json::json_pointer onde("/delivery/deliveryAddress/postalCode");
        // The order of the tests matters: the pointer is looked up in an object, and the value is
        // read once it is known to exist and to be text.
        if (!pedido.is_object() || !pedido.contains(onde) || !pedido[onde].is_string()) return "";
        return pedido[onde].get<std::string>();
    };
}

// Just 202 counts as taken. VendaIntegrada depends on the returned status to decide whether the
// sale is marked as confirmed.
int32_t TMerchantIfood::ConfimarPedido(const std::string& reference) {
    RequisitarPedido(TMethod::POST, Pedidos, reference, "/confirm");
    const int32_t status = FAPI.resposeCode;
    if (status == 202) {
        ExibirLog("Pedido Confirmado no IFOOD referencia: " + reference);
    } else {
        const std::string motivo = "Confirmação do pedido " + reference + " no IFOOD falhou (" +
                                   DescricaoStatus(status) + "); nova tentativa no próximo ciclo";
        ExibirLog(motivo);
        GravarLog("TMerchantIfood.ConfimarPedido: " + motivo, AreaLogIfood);
    }
    return status;
}

std::string TMerchantIfood::ConfirmarDispacho(const std::string& reference) {
    std::string resposta = RequisitarPedido(TMethod::POST, Pedidos, reference, "/dispatch");
    ExibirLog("Pedido dispachado no IFOOD referencia: " + reference);
    return resposta;
}

int32_t TMerchantIfood::PedidoProntoParaRetirar(const std::string& reference) {
    RequisitarPedido(TMethod::POST, Pedidos, reference, "/readyToPickup");
    return FAPI.resposeCode;
}

// The same request for callers that have no use for the status.
void TMerchantIfood::ProntoParaRetirar(const std::string& reference) {
    PedidoProntoParaRetirar(reference);
}

void TMerchantIfood::ConfirmarCancelamento(const std::string& reference) {
    RequisitarPedido(TMethod::POST, Pedidos, reference, "/acceptCancellation");
    ExibirLog("Pedido cancelado Confirmado no IFOOD referencia: " + reference);
}

void TMerchantIfood::ConfirmarCancelamentoNegado(const std::string& reference) {
    RequisitarPedido(TMethod::POST, Pedidos, reference, "/denyCancellation");
    ExibirLog("cancelamento do pedido negado no IFOOD referencia: " + reference);
}

// Keeps two outcomes apart: an empty list means iFood answered 204, while nullopt means the
// reasons are unknown.
std::optional<std::vector<TMotivoCancelamento>> TMerchantIfood::MotivosCancelamento(
    const std::string& reference) {
    const std::string resposta = RequisitarPedido(TMethod::GET, Pedidos, reference, "/cancellationReasons");
    // Handled before the parsing, as a 204 answer has no body to read.
    if (FAPI.resposeCode == 204) return std::vector<TMotivoCancelamento>();
    try {
        // Raised here so that an error status and an unreadable list share the log line and the
        // nullopt below.
        if (FAPI.resposeCode != 200) throw std::runtime_error(DescricaoStatus(FAPI.resposeCode));
        return LerMotivosCancelamento(resposta);
    } catch (const std::exception& e) {
        GravarLog("TMerchantIfood.MotivosCancelamento: pedido " + reference + ": " + e.what(), AreaLogIfood);
        return std::nullopt;
    }
}

// Both texts pass through TextoJson because the body is put together by hand and a quote in the
// reason would otherwise end the string early.
int32_t TMerchantIfood::CancelarPedido(const std::string& reference, const std::string& codigo,
                                       const std::string& descricao) {
    RequisitarPedido(
        TMethod::POST, Pedidos, reference, "/requestCancellation",
        {"{\"cancellationCode\":" + TextoJson(codigo) + ", \"reason\":" + TextoJson(descricao) + "}"});
    ExibirLog("Solicitação de cancelamento no IFOOD referencia: " + reference);
    return FAPI.resposeCode;
}

// An answer with an empty list gives empty text and still reports the search as concluded; an
// error status or unreadable content gives empty text and a log line.
std::string TMerchantIfood::Statusloja() {
    auto progresso = [this](const std::string& msg) {
        ExibirLog(msg);
        GravarLog(msg, AreaLogIfood);
    };
    progresso("INICIANDO BUSCA DO STATUS DA LOJA");
    std::string resposta =
        Requisitar(TMethod::GET, "merchant/v1.0/merchants/" + FConfiguracao.MerchantID + "/status");
    // Without an answer the cycle tells that iFood cannot be reached; a check that failed is not
    // reported as concluded.
    if (FAPI.resposeCode == -1) return "";
    std::string resultado;
    try {
        if (FAPI.resposeCode < 200 || FAPI.resposeCode >= 300)
            throw std::runtime_error("o iFood respondeu " + std::to_string(FAPI.resposeCode));
        if (!resposta.empty()) {
            // The service writes absent texts as null; blanked, they read as empty texts.
            for (size_t p = resposta.find("null"); p != std::string::npos; p = resposta.find("null", p + 2))
                resposta.replace(p, 4, "\"\"");
            // The answer is a bare array and the record reads an object, so the array is wrapped
            // under the name Items.
            auto status = TMerchantStatus::FromJsonString("{\"Items\":" + resposta + "}");
            if (status && !status->FItems.empty()) {
                const merchant::TItem& item = *status->FItems.front();
                if (!item.FMessage) throw std::runtime_error("a situação da loja não traz mensagem");
                const merchant::TMessage& mensagem = *item.FMessage;
                // A title "Aberta" with no subtitle and the description "Até 22h" gives "Aberta,
                // Até 22h".
                resultado = mensagem.FTitle;
                if (!mensagem.FSubtitle.empty()) resultado += ", " + mensagem.FSubtitle;
                if (!mensagem.FDescription.empty()) resultado += ", " + mensagem.FDescription;
            }
        }
    } catch (const std::exception& e) {
        GravarLog(std::string("TMerchantIfood.Statusloja: a busca do status da loja falhou: ") + e.what(),
                  AreaLogIfood);
        return "";
    }
    progresso("CONCLUSÃO DA BUSCA DO STATUS DA LOJA");
    return resultado;
}

// The previous order is released first, so that when LerPedidoMerchant raises, no older order
// stays loaded to be taken for this one. Empty text also leaves FPedido null.
void TMerchantIfood::LerPedido(std::string_view texto) {
    LiberarPedido();
    FPedidoLido = LerPedidoMerchant(texto);
    FPedido = FPedidoLido.get();
}

// The pointer is cleared before the record is destroyed. An order a caller put into FPedido itself
// is forgotten here, not deleted.
void TMerchantIfood::LiberarPedido() {
    FPedido = nullptr;
    FPedidoLido.reset();
}

std::string TMerchantIfood::IdPedido() const {
    return FPedido ? FPedido->FId : "";
}

std::string TMerchantIfood::NumeroPedido() const {
    return FPedido ? FPedido->FDisplayId : "";
}

bool TMerchantIfood::PedidoTemItens() const {
    return FPedido && !FPedido->FItems.empty();
}

// Fconfirmado has to be set before Integrar, because CabecalhoPedido copies it into the sale. On
// success motivo keeps the caller's text.
bool TMerchantIfood::IntegrarPedido(bool confirmado, std::string& motivo) {
    Fconfirmado = confirmado;
    const bool integrado = Integrar();
    if (!integrado) motivo = FJustificativa;
    return integrado;
}

// The casts are unchecked, so these jobs must be run with a TMerchantIfood.
std::vector<TClienteIfood::TAcompanhamento> TMerchantIfood::Acompanhamentos() const {
    // The cycle hands each job the client of its own generation.
    return {[](TClienteIfood& c) { c.BuscarDespacho(); },
            [](TClienteIfood& c) { static_cast<TMerchantIfood&>(c).BuscarProntoPraRetirar(); },
            [](TClienteIfood& c) { static_cast<TMerchantIfood&>(c).BuscarVendasCanceladas(); },
            [](TClienteIfood& c) { static_cast<TMerchantIfood&>(c).BuscarConfirmacoes(); }};
}

}  // namespace pedivia
