// The Merchant API's own follow-ups of iFood sales: ready for pickup, the operator's cancellation and
// the automatic confirmations carried to iFood, and the refusal of an order. The dispatch notices and iFood's
// cancellations are TClienteIfood's, shared with the older generation.
#include <stdexcept>
#include <string>

#include "common/log_diario.h"
#include "db/dm.h"
#include "db/query.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {

namespace {

// The one status that counts as taken here: after any other, such as 500 or −1, the sale is not
// marked as sent.
constexpr int32_t Aceito = 202;
// iFood cancels an order left unconfirmed for eight minutes: it is shown with three to spare.
constexpr int64_t MinutosSemConfirmacao = 5;

}  // namespace

void TMerchantIfood::BuscarProntoPraRetirar() {
    NotificarVendas(FSQL.BuscarProntoParaRetirar(),
                    [this](const std::string& pedido) { return PedidoProntoParaRetirar(pedido); });
}

// Asks iFood to cancel the sales the operator cancelled, and marks each one only after iFood takes
// the request. The marking has a query object of its own because the list of sales is still being
// walked while it runs.
void TMerchantIfood::BuscarVendasCanceladas() {
    TQuery vendas(FDM.conexao);
    vendas.SQL(FSQL.BuscarVendaIFoodCanceladoOperador());
    vendas.Open();
    TQuery solicitada(FDM.conexao);
    solicitada.SQL(FSQL.AtualizarVendaIFoodCancelamentoSolicitado());
    auto falhou = [this](const std::string& pedido, const std::string& motivo) {
        ExibirLog("Pedido " + pedido + ": " + motivo);
        GravarLog("TMerchantIfood.BuscarVendasCanceladas: pedido " + pedido + ": " + motivo, AreaLogIfood);
    };
    for (; !vendas.Eof(); vendas.Next()) {
        const std::string pedido = vendas.FieldByName("pedido_ifood").AsString();
        if (pedido.empty()) continue;
        // Only the messages use numero, which falls back to the order id; requests and updates go
        // by pedido.
        std::string numero = vendas.FieldByName("id_ifood_novo").AsString();
        if (numero.empty()) numero = pedido;
        const std::string motivoPdv = vendas.FieldByName("ven_027").AsString();

        const auto motivos = MotivosCancelamento(pedido);
        // No result means the search itself failed, so the sale is left as it is for the next
        // cycle. A list from which no reason can be chosen is handled separately below, by
        // CancelamentoRecusado.
        if (!motivos) {
            falhou(numero,
                   "a busca dos motivos de cancelamento no IFOOD falhou; nova tentativa no próximo ciclo");
            continue;
        }
        bool exato = false;
        const auto motivo = EscolherMotivoCancelamento(motivoPdv, *motivos, exato);
        if (!motivo) {
            falhou(numero, "o IFOOD não permite mais cancelar o pedido, que continua ativo no IFOOD");
            CancelamentoRecusado(pedido);
            continue;
        }
        // EscolherMotivoCancelamento reports through exato whether the operator's reason was
        // matched or replaced by a near one; the user is told of a replacement.
        if (!exato)
            ExibirLog("Pedido " + numero + ": o motivo \"" + motivoPdv +
                      "\" não está entre os aceitos pelo IFOOD; enviado o mais próximo: " + motivo->codigo +
                      " - " + motivo->descricao);
        // The code is iFood's; the operator's own words go with it as the reason.
        const int32_t status =
            CancelarPedido(pedido, motivo->codigo, motivoPdv.empty() ? motivo->descricao : motivoPdv);
        // A status of 500 shows as "status 500" and −1 as "sem resposta"; either way the update
        // below is skipped.
        if (status != Aceito) {
            falhou(numero, "a solicitação de cancelamento ao IFOOD falhou (" + DescricaoStatus(status) +
                               "); nova tentativa no próximo ciclo");
            continue;
        }
        solicitada.ParamByName("pedido_ifood").AsString(pedido);
        solicitada.ExecSQL();
        ExibirLog("Pedido " + numero + ": cancelamento solicitado");
    }
}

// Does two things for each pending sale: sends the confirmation if it is still due, then warns if
// the sale has waited too long. The second step does not depend on the first, since a 202 says
// only that the request was accepted for processing.
void TMerchantIfood::BuscarConfirmacoes() {
    TQuery vendas(FDM.conexao);
    vendas.SQL(FSQL.BuscarConfirmacoesPendentes());
    vendas.Open();
    TQuery enviada(FDM.conexao);
    enviada.SQL(FSQL.AtualizarConfirmacaoEnviada());
    const TDateTime agora = TDateTime::Agora();
    for (; !vendas.Eof(); vendas.Next()) {
        const std::string pedido = vendas.FieldByName("pedido_ifood").AsString();
        if (pedido.empty()) continue;
        // The request goes out only while IFOOD_CONFIRMACAO is 1; other rows go straight to the
        // delay check.
        if (vendas.FieldByName("IFOOD_CONFIRMACAO").AsInteger() == 1 && ConfimarPedido(pedido) == Aceito) {
            enviada.ParamByName("pedido_ifood").AsString(pedido);
            enviada.ExecSQL();
        }
        const TDateTime gravada = vendas.FieldByName("ven_004").AsDateTime();
        // A sale recorded at 12:00 is first warned about at 12:05, the limit itself included. The
        // set then keeps later passes from repeating the warning for that order.
        if (agora < gravada.SomarMinutos(MinutosSemConfirmacao) || FConfirmacaoAtrasadaMostrada.count(pedido))
            continue;
        FConfirmacaoAtrasadaMostrada.insert(pedido);
        std::string numero = vendas.FieldByName("id_ifood_novo").AsString();
        if (numero.empty()) numero = pedido;
        const std::string aviso = "Pedido " + numero + " sem confirmação do IFOOD há " +
                                  std::to_string(MinutosSemConfirmacao) +
                                  " minutos: o IFOOD cancela o pedido não confirmado em 8 minutos";
        ExibirLog(aviso);
        GravarLog("TMerchantIfood.BuscarConfirmacoes: confirmação falhou: " + aviso, AreaLogIfood);
    }
}

// Works on the order in hand and raises when there is none. The request to iFood goes by FId,
// while the archiving goes by FDisplayId.
void TMerchantIfood::Rejeitar(const std::string& codigo, const std::string& descricao) {
    if (!FPedido) throw std::logic_error("TMerchantIfood.Rejeitar: nenhum pedido em andamento");
    CancelarPedido(FPedido->FId, codigo, descricao);
    ArquivarPedidoRecusado(FPedido->FDisplayId);
}

}  // namespace pedivia
