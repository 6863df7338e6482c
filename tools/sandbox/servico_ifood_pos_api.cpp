// The older iFood POS API over the orders and events of the simulated iFood: the same pending events
// (no pending event answers 404), the orders as that generation shows them, and its order state
// changes, which produce the same events as the Merchant API's.
#include <fmt/format.h>
#include <httplib.h>

#include <string_view>

#include "common/data_hora.h"
#include "documento_pedido.h"
#include "pedido_pos_api.h"
#include "servico_ifood.h"

namespace pedivia::sandbox {

namespace {

// The POS API's state changes and the Merchant API's action that does the same.
struct TMudancaPosApi {
    std::string_view estado;
    std::string_view acao;
};
constexpr TMudancaPosApi kMudancas[] = {
    {"integration", "integration"},
    {"confirmation", "confirm"},
    {"dispatch", "dispatch"},
    {"readyToDeliver", "readyToDeliver"},
    {"consumerCancellationAccepted", "acceptCancellation"},
    {"consumerCancellationDenied", "denyCancellation"},
    {"cancellationRequested", "requestCancellation"},
};

std::string_view AcaoDe(std::string_view estado) {
    for (const auto& m : kMudancas)
        if (m.estado == estado) return m.acao;
    return {};
}

}  // namespace

void TServicoIfood::RegistrarPosApi(TServidorSandbox& servidor) {
    const auto rota = [&](Metodo metodo, const char* padrao,
                          void (TServicoIfood::*tratador)(const httplib::Request&, httplib::Response&)) {
        servidor.Rota(metodo, padrao, [this, tratador](const httplib::Request& req, httplib::Response& res) {
            if (FAutenticacao.Autorizado(req, res)) (this->*tratador)(req, res);
        });
    };
    rota(Metodo::Get, R"(/v3\.0/events(:|%3A|%3a)polling)", &TServicoIfood::PollingPosApi);
    rota(Metodo::Post, R"(/v1\.0/events/acknowledgment)", &TServicoIfood::Reconhecer);
    rota(Metodo::Get, R"(/v3\.0/orders/([^/]+))", &TServicoIfood::BuscarPedidoPosApi);
    rota(Metodo::Post, R"(/v1\.0/orders/([^/]+)/statuses/(integration|confirmation|dispatch))",
         &TServicoIfood::MudarEstadoPosApi);
    rota(
        Metodo::Post,
        R"(/v2\.0/orders/([^/]+)/statuses/(readyToDeliver|consumerCancellationAccepted|consumerCancellationDenied|cancellationRequested))",
        &TServicoIfood::MudarEstadoPosApi);
}

void TServicoIfood::PollingPosApi(const httplib::Request& req, httplib::Response& res) {
    {
        std::lock_guard trava(FTrava);
        if (FPendentes.empty()) {
            res.status = 404;
            TServidorSandbox::Anotar("sem eventos");
            return;
        }
    }
    Polling(req, res);
}

void TServicoIfood::BuscarPedidoPosApi(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(FTrava);
    const TPedidoSandbox* pedido = Pedido(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    ResponderDocumento(res, pedido->texto, DocumentoPosApi(pedido->documento));
    TServidorSandbox::Anotar("pedido " + pedido->displayId + " (API POS)");
}

void TServicoIfood::MudarEstadoPosApi(const httplib::Request& req, httplib::Response& res) {
    const std::string estado = req.matches[2];
    Json corpo;
    if (estado == "cancellationRequested") {
        corpo = CorpoJson(req);
        if (!corpo.is_object() || !corpo.contains("cancellationCode") ||
            !corpo["cancellationCode"].is_string() || !corpo.contains("details") ||
            !corpo["details"].is_string())
            throw ERequisicaoInvalida("o corpo deve ser {\"cancellationCode\": texto, \"details\": texto}");
    } else if (!req.body.empty()) {
        corpo = Json::parse(req.body, nullptr, false);
        if (corpo.is_discarded()) corpo = req.body;
    }
    std::lock_guard trava(FTrava);
    TPedidoSandbox* pedido = Pedido(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    const std::string anterior = pedido->estado;
    pedido->acoes.push_back({{"acao", estado},
                             {"momento", EscreverISO8601(TDateTime::AgoraUTC())},
                             {"corpo", corpo},
                             {"estadoAnterior", anterior}});
    AplicarMudanca(*pedido, std::string(AcaoDe(estado)), anterior,
                   corpo.is_object() ? corpo.value("cancellationCode", "") : "",
                   corpo.is_object() ? corpo.value("details", "") : "");
    Salvar();
    res.status = 202;
    TServidorSandbox::Anotar(fmt::format("pedido {}: {} -> {}", pedido->displayId, anterior, pedido->estado));
}

}  // namespace pedivia::sandbox
