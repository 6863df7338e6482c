// The older iFood POS API over the orders and events of the simulated iFood: the same pending events
// (no pending event answers 404), the orders as that generation shows them, and its order state
// changes, which produce the same events as the Merchant API's.
#include <httplib.h>

#include <string_view>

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
        RotaAutorizada(servidor, metodo, padrao, tratador);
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
    const TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    ResponderDocumento(res, pedido->texto, DocumentoPosApi(pedido->documento));
    TServidorSandbox::Anotar("pedido " + pedido->displayId + " (API POS)");
}

void TServicoIfood::MudarEstadoPosApi(const httplib::Request& req, httplib::Response& res) {
    const std::string estado = req.matches[2];
    MudarEstadoPedido(req, res, estado, std::string(AcaoDe(estado)), "details", false);
}

}  // namespace pedivia::sandbox
