// The follow-ups of iFood sales: dispatch, ready for pickup and the operator's cancellation carried
// to iFood, and iFood's cancellations and refusals carried into the point of sale.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "common/data_hora.h"
#include "common/log_diario.h"
#include "db/dm.h"
#include "db/query.h"
#include "db/unidade_pedido.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"
#include "ifood/pedidos_pendentes.h"
#include "platform/pastas.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

constexpr int32_t Aceito = 202;
constexpr const char* CodigoCancelamento = "501";
// Where refused and cancelled orders' files go; not the "Cancelados" of orders left waiting.
constexpr const char* Canceledos = "Canceledos";

}  // namespace

void TMerchantIfood::NotificarVendas(const std::string& selecao,
                                     const std::function<int32_t(const std::string&)>& notificar) {
    TQuery vendas(FDM.conexao);
    vendas.SQL(selecao);
    vendas.Open();
    TQuery retorno(FDM.conexao);
    retorno.SQL(FSQL.AtualizarBuscarDespacho());
    for (; !vendas.Eof(); vendas.Next()) {
        const std::string pedido = vendas.FieldByName("pedido_ifood").AsString();
        if (pedido.empty()) continue;
        if (notificar(pedido) != Aceito) continue;
        retorno.ParamByName("RETORNO").AsString(FAPI.LinhaStatus);
        retorno.ParamByName("REFERENCE").AsString(pedido);
        retorno.ExecSQL();
    }
}

void TMerchantIfood::BuscarDespacho() {
    NotificarVendas(FSQL.BuscarDespacho(), [this](const std::string& pedido) {
        ConfirmarDispacho(pedido);
        return FAPI.resposeCode;
    });
}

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

bool TMerchantIfood::VerificarPedidoIntegrado(const std::string& reference) {
    TQuery& venda = FDM.venda;
    venda.SQL(FSQL.BuscarPedido());
    venda.ParamByName("PEDIDO_IFOOD").AsString(reference);
    venda.Open();
    return !venda.Eof();
}

bool TMerchantIfood::CancelarPedidoNoBanco(const std::string& reference) {
    if (!VerificarPedidoIntegrado(reference)) return false;
    TQuery cancelar(FDM.conexao);
    cancelar.SQL(FSQL.UpdateCancelamentoPedido());
    cancelar.ParamByName("PEDIDO_IFOOD").AsString(reference);
    cancelar.ExecSQL();
    return true;
}

void TMerchantIfood::Rejeitar(const std::string& codigo, const std::string& descricao) {
    if (!FPedido) throw std::logic_error("TMerchantIfood.Rejeitar: nenhum pedido em andamento");
    CancelarPedido(FPedido->FId, codigo, descricao);
    try {
        MoverArquivoPedido(FPedido->FDisplayId, Canceledos);
    } catch (const std::exception& e) {
        // The refusal is sent; a file that cannot be moved stays where it is.
        GravarLog(std::string("TMerchantIfood.Rejeitar: ") + e.what(), AreaLogIfood);
    }
}

bool TMerchantIfood::VerificarSolicitacaoCancelamento(const std::string& reference,
                                                      const std::string& ShortReference) {
    const std::string destino = FPedido ? FPedido->FDisplayId : ShortReference;
    if (NomeArquivoSimples(ShortReference) && NomeArquivoSimples(destino) &&
        MoverArquivoPedido(ShortReference, Canceledos, TDateTime::Agora(), destino))
        return true;
    if (VerificarPedidoIntegrado(reference)) {
        ConfirmarCancelamento(reference);
        if (FAPI.resposeCode == Aceito) ExcluirVendaDB(reference);
    }
    return true;
}

void TMerchantIfood::ExcluirVendaDB(const std::string& reference) {
    TQuery venda(FDM.conexao);
    venda.SQL(FSQL.BuscarPedido());
    venda.ParamByName("PEDIDO_IFOOD").AsString(reference);
    venda.Open();
    if (venda.Eof()) return;
    const int64_t id = venda.FieldByName("VEN_001").AsLargeInt();

    // A sale is never left without its lines or payments: the three deletes go together.
    TUnidadePedido unidade(FDM.conexao);
    unidade.Iniciar();
    for (const char* exclusao :
         {"DELETE FROM VENDA_PAG_ANTECIPADO WHERE ID_VENDA = :ID",
          "DELETE FROM VENDAITEM WHERE VEN_001 = :ID", "DELETE FROM VENDA WHERE VEN_001 = :ID"}) {
        TQuery excluir(FDM.conexao);
        excluir.SQL(exclusao);
        excluir.ParamByName("ID").AsLargeInt(id);
        excluir.ExecSQL();
    }
    unidade.Confirmar();
}

}  // namespace pedivia
