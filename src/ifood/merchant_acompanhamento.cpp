// The Merchant API's own follow-ups of iFood sales: ready for pickup and the operator's cancellation
// carried to iFood, and the refusal of an order. The dispatch notices and iFood's cancellations are
// TClienteIfood's, shared with the older generation.
#include <stdexcept>
#include <string>

#include "db/dm.h"
#include "db/query.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {

namespace {

constexpr int32_t Aceito = 202;
constexpr const char* CodigoCancelamento = "501";

}  // namespace

void TMerchantIfood::BuscarProntoPraRetirar() {
    NotificarVendas(FSQL.BuscarProntoParaRetirar(),
                    [this](const std::string& pedido) { return PedidoProntoParaRetirar(pedido); });
}

void TMerchantIfood::BuscarVendasCanceladas() {
    TQuery vendas(FDM.conexao);
    vendas.SQL(FSQL.BuscarVendaIFoodCanceladoOperador());
    vendas.Open();
    TQuery aceita(FDM.conexao);
    aceita.SQL(FSQL.AtualizarVendaIFoodCanceladoOperador());
    for (; !vendas.Eof(); vendas.Next()) {
        const std::string pedido = vendas.FieldByName("pedido_ifood").AsString();
        if (pedido.empty()) continue;
        if (CancelarPedido(pedido, CodigoCancelamento, vendas.FieldByName("ven_027").AsString()) != Aceito)
            continue;
        aceita.ParamByName("pedido_ifood").AsString(pedido);
        aceita.ExecSQL();
    }
}

void TMerchantIfood::Rejeitar(const std::string& codigo, const std::string& descricao) {
    if (!FPedido) throw std::logic_error("TMerchantIfood.Rejeitar: nenhum pedido em andamento");
    CancelarPedido(FPedido->FId, codigo, descricao);
    ArquivarPedidoRecusado(FPedido->FDisplayId);
}

}  // namespace pedivia
