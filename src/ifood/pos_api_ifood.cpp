#include "ifood/pos_api_ifood.h"

#include <exception>
#include <stdexcept>

#include "common/formulario_url.h"
#include "common/json_registro.h"
#include "common/log_diario.h"
#include "ifood/pos_api_credencial.h"

namespace pedivia {

namespace {

constexpr int32_t SemPedidos = 404;

}  // namespace

TPosAPIIFood::TPosAPIIFood(TDM& dm, IPainelLog* memo) : TClienteIfood(dm, memo, "") {
    FConfiguracao.Versao = "pos-api";
}

// An empty result means success; otherwise the text is the reason. A 200 whose body yields no
// token is a failure too.
std::string TPosAPIIFood::SolicitarToken() {
    TAPI api(true);
    const TIFoodConfig& c = FConfiguracao;
    api.URL = c.API + "oauth/token";
    api.IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
    const std::string formulario = FormularioURL({
        {"client_id", c.ClientID},
        {"client_secret", c.ClientSecret},
        {"grant_type", "password"},
        {"username", c.Login},
        {"password", c.Senha},
    });
    // The form carries the client secret and the store's password, the answer the token: neither is
    // logged.
    const TResultadoHTTP resposta = api.Postar(formulario);
    if (resposta.Status == 200)
        return GravarToken(resposta.Corpo) ? "" : "a resposta do IFOOD não trouxe um token";
    RegistrarRecusaToken(api.URL, resposta);
    return resposta.LinhaStatus;
}

bool TPosAPIIFood::GravarToken(const std::string& retorno) {
    if (retorno.empty()) return false;
    try {
        auto credencial = TPosAPICredencial::JsonToClasse(retorno);
        // Thrown inside the try on purpose: a missing token takes the same path as unreadable
        // JSON, one log line and false, and the stored token is not replaced.
        if (!credencial || credencial->FAccess_Token.empty())
            throw std::runtime_error("a resposta não traz um token");
        GuardarToken(credencial->FAccess_Token, credencial->FExpires_In);
        return true;
    } catch (const std::exception& e) {
        GravarLog(std::string("GravarToken: ") + e.what(), FAreaLog);
        return false;
    }
}

std::string TPosAPIIFood::Polling() {
    ExibirLog("Buscando pedidos IFOOD");
    // The colon of "events:polling" is sent percent-encoded as %3A.
    std::string eventos = Requisitar(TMethod::GET, "v3.0/events%3Apolling");
    if (FAPI.resposeCode == SemPedidos) {
        ExibirLog("sem pedidos novos");
        // No pending event, whatever the answer's body says: an error text is no event list.
        eventos.clear();
    }
    return eventos;
}

// Reads the status left by the latest request, so it must be asked right after Polling, before
// another call replaces the code. A 204 counts as no events as well, though Polling treats only
// 404 specially.
bool TPosAPIIFood::SemEventos() const {
    return FAPI.resposeCode == SemPedidos || FAPI.resposeCode == 204;
}

std::string TPosAPIIFood::RequisitarNaVersao(TMethod metodo, std::string_view versao,
                                             const std::string& reference, std::string_view estado,
                                             std::vector<std::string> corpo) {
    return RequisitarPedido(metodo, std::string(versao) + "/orders/", reference,
                            estado.empty() ? "" : "/statuses/" + std::string(estado), std::move(corpo));
}

void TPosAPIIFood::ACK(const std::string& reference) {
    // The service takes a list, so a single event goes as an array of one. TextoJson supplies the
    // quotes around the value.
    Requisitar(TMethod::POST, "v1.0/events/acknowledgment", {"[{\"id\":" + TextoJson(reference) + "}]"});
}

std::string TPosAPIIFood::BuscarPedido(const std::string& reference) {
    return RequisitarNaVersao(TMethod::GET, "v3.0", reference);
}

void TPosAPIIFood::ConfirmarIntegracao(const std::string& reference) {
    RequisitarNaVersao(TMethod::POST, "v1.0", reference, "integration");
    ExibirLog("Pedido integrado no IFOOD referencia: " + reference);
}

void TPosAPIIFood::ConfimarPedido(const std::string& reference) {
    RequisitarNaVersao(TMethod::POST, "v1.0", reference, "confirmation");
    ExibirLog("Pedido Confirmado no IFOOD referencia: " + reference);
}

std::string TPosAPIIFood::ConfirmarDispacho(const std::string& reference) {
    std::string resposta = RequisitarNaVersao(TMethod::POST, "v1.0", reference, "dispatch");
    ExibirLog("Pedido dispachado no IFOOD referencia: " + reference);
    return resposta;
}

int32_t TPosAPIIFood::PedidoProntoParaRetirar(const std::string& reference) {
    RequisitarNaVersao(TMethod::POST, "v2.0", reference, "readyToDeliver");
    return FAPI.resposeCode;
}

void TPosAPIIFood::ConfirmarCancelamento(const std::string& reference) {
    RequisitarNaVersao(TMethod::POST, "v2.0", reference, "consumerCancellationAccepted");
    ExibirLog("Pedido cancelado Confirmado no IFOOD referencia: " + reference);
}

void TPosAPIIFood::ConfirmarCancelamentoNegado(const std::string& reference) {
    RequisitarNaVersao(TMethod::POST, "v2.0", reference, "consumerCancellationDenied");
    ExibirLog("cancelamento do pedido negado no IFOOD referencia: " + reference);
}

void TPosAPIIFood::CancelarPedido(const std::string& reference, const std::string& codigo,
                                  const std::string& descricao) {
    RequisitarNaVersao(
        TMethod::POST, "v2.0", reference, "cancellationRequested",
        {"{\"cancellationCode\":" + TextoJson(codigo) + ", \"details\":" + TextoJson(descricao) + "}"});
    ExibirLog("Solicitação de cancelamento no IFOOD referencia: " + reference);
}

void TPosAPIIFood::Rejeitar(const std::string& codigo, const std::string& descricao) {
    // FPedido is dereferenced by each step below, so a call without an order stops here before
    // iFood is told anything. The order text is filed last, and stays in place if a request
    // raises.
    if (!FPedido) throw std::logic_error("TPosAPIIFood.Rejeitar: nenhum pedido em andamento");
    ConfirmarIntegracao(FPedido->FReference);
    CancelarPedido(FPedido->FReference, codigo, descricao);
    ArquivarPedidoRecusado(FPedido->FShortReference);
}

void TPosAPIIFood::LerPedido(std::string_view texto) {
    // The old order is dropped before parsing, so if the new text cannot be read FPedido is null
    // instead of pointing at the previous order.
    LiberarPedido();
    FPedidoLido = TPosAPIPedido::FromJsonString(texto);
    FPedido = FPedidoLido.get();
}

// FPedido only borrows: it is cleared together with the record it may point into, and an order set
// by a caller is let go without being deleted.
void TPosAPIIFood::LiberarPedido() {
    FPedido = nullptr;
    FPedidoLido.reset();
}

std::string TPosAPIIFood::IdPedido() const {
    return FPedido ? FPedido->FReference : "";
}

std::string TPosAPIIFood::NumeroPedido() const {
    return FPedido ? FPedido->FShortReference : "";
}

bool TPosAPIIFood::PedidoTemItens() const {
    return FPedido && !FPedido->FItems.empty();
}

// Import failures end here as text in motivo, so the caller gets false instead of an exception. On
// success motivo is left untouched.
bool TPosAPIIFood::IntegrarPedido(bool, std::string& motivo) {
    // This generation knows no confirmation before the import: only automatic acceptance confirms.
    try {
        if (Integrar()) return true;
        motivo = "Nenhum pedido para integrar";
    } catch (const std::exception& e) {
        motivo = e.what();
    }
    return false;
}

std::vector<TClienteIfood::TAcompanhamento> TPosAPIIFood::Acompanhamentos() const {
    return {[](TClienteIfood& cliente) { cliente.BuscarDespacho(); }};
}

}  // namespace pedivia
