#pragma once
// The control routes over the orders a simulated service has placed, under the service's prefix
// ("/_sandbox" for iFood, the first; "/_sandbox/vitrinet", "/_sandbox/site"):
//   GET  tipos         what the service places (its order shapes)
//   POST pedidos       places an order: 201 with its summary
//   GET  pedidos       the summaries, oldest first
//   GET  pedidos/<id>  the whole order; 404 for an unknown one
//   POST pedidos/<id>  changes the order and saves the state: 200 with its summary
// Beside `Chave` and `Resumo`, the order type gives its whole record (`Completo`) and applies a control
// request's change (`Alterar`, raising ERequisicaoInvalida for a bad one).
#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "pedidos_sandbox.h"
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

// What differs between the services' control routes.
struct TControlePedidos {
    std::string prefixo;
    Json tipos;  // what GET tipos answers
    // POST pedidos/<id> refuses a body that is not a JSON object, before it looks the order up (the
    // partner's); otherwise such a body changes nothing.
    bool alteracaoSoObjeto = false;
    std::function<Json(const Json&)> criar;  // POST pedidos, with the body; takes the lock itself
    std::function<void()> salvar;            // after a change, with the lock held
};

// Every route but POST pedidos holds `trava`, the service's lock over `pedidos`.
template <class TPedido>
void RegistrarControlePedidos(TServidorSandbox& servidor, std::mutex& trava,
                              TPedidosSandbox<TPedido>& pedidos, TControlePedidos controle) {
    const std::string& prefixo = controle.prefixo;
    servidor.Controle(Metodo::Get, prefixo + "/tipos",
                      [tipos = controle.tipos](const httplib::Request&, httplib::Response& res) {
                          ResponderJson(res, 200, tipos);
                      });
    servidor.Controle(Metodo::Post, prefixo + "/pedidos",
                      [criar = controle.criar](const httplib::Request& req, httplib::Response& res) {
                          ResponderJson(res, 201, criar(CorpoJson(req)));
                      });
    servidor.Controle(Metodo::Get, prefixo + "/pedidos",
                      [&trava, &pedidos](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard bloqueio(trava);
                          ResponderJson(res, 200, pedidos.Resumos());
                      });
    servidor.Controle(Metodo::Get, prefixo + R"(/pedidos/([^/]+))",
                      [&trava, &pedidos](const httplib::Request& req, httplib::Response& res) {
                          std::lock_guard bloqueio(trava);
                          const TPedido* pedido = pedidos.Buscar(req.matches[1]);
                          if (!pedido) return ResponderErro(res, 404, "NotFound", "pedido desconhecido");
                          ResponderJson(res, 200, pedido->Completo());
                      });
    servidor.Controle(
        Metodo::Post, prefixo + R"(/pedidos/([^/]+))",
        [&trava, &pedidos, soObjeto = controle.alteracaoSoObjeto, salvar = std::move(controle.salvar)](
            const httplib::Request& req, httplib::Response& res) {
            const Json alteracao = CorpoJson(req);
            if (soObjeto && !alteracao.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
            std::lock_guard bloqueio(trava);
            TPedido* pedido = pedidos.Buscar(req.matches[1]);
            if (!pedido) return ResponderErro(res, 404, "NotFound", "pedido desconhecido");
            pedido->Alterar(alteracao);
            salvar();
            ResponderJson(res, 200, pedido->Resumo());
        });
}

}  // namespace pedivia::sandbox
