#pragma once
// The client of the iFood Merchant API, the generation the program window uses: the app linking's
// tokens (authorization code, then refresh token), the Merchant paths, the store status, the
// Merchant order record and its import, and the three follow-ups. The program makes it once at start
// and keeps it for the whole run; everything runs on the engine thread, one call at a time.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ifood/cliente_ifood.h"
#include "ifood/merchant_pedido.h"
#include "ifood/motivo_cancelamento.h"
#include "ifood/negociacao_ifood.h"

namespace pedivia {

class TMerchantIfood : public TClienteIfood {
public:
    // Loads the settings copy and prunes the "IFOOD" daily logs older than ten days. Raises when the
    // settings cannot be loaded.
    explicit TMerchantIfood(TDM& dm, IPainelLog* memo = nullptr);

    // Stores a token answer in the settings copy and the company row; the token is renewed ten minutes
    // before iFood lets it expire. An empty answer does nothing. True when a token was stored. Never
    // raises.
    bool GravarToken(const std::string& retorno);
    // A new link: exchanges its authorization code for a first token and, only when iFood grants one,
    // stores the link with that token. Why nothing was stored (iFood's refusal, or no answer), empty
    // when the link was stored; otherwise the settings copy and the company row keep the old link.
    std::string Vincular(const std::string& userCode, const std::string& verificador,
                         const std::string& autorizacao);

    // Merchant API requests. Each renews the token when due, then sends one request; an HTTP error
    // status is an answer like any other (its code in the HTTP client's resposeCode), and a request
    // that gets no answer gives the empty text or −1. `reference` is the iFood order identifier.
    //
    // The pending events: the JSON array of the answer, empty when there are none (204).
    std::string Polling() override;
    bool SemEventos() const override { return FAPI.resposeCode == 204; }
    // Acknowledges one event by its identifier; the answer is not looked at.
    void ACK(const std::string& reference) override;
    // Many events in each request, an event at most once in a request (one acknowledged twice goes
    // again in the next); the answers are not looked at.
    void ACKs(const std::vector<std::string>& references) override;
    // The most events one acknowledgement carries.
    static constexpr size_t ReconhecimentosPorRequisicao = 1000;
    // The order's JSON text (or the error answer's body).
    std::string BuscarPedido(const std::string& reference) override;
    // The answer's HTTP status code (202: iFood took it), −1 without an answer.
    int32_t ConfimarPedido(const std::string& reference);
    // The answer's body when iFood answered 200, else empty.
    std::string ConfirmarDispacho(const std::string& reference) override;
    // The answer's HTTP status code, −1 without an answer.
    int32_t PedidoProntoParaRetirar(const std::string& reference);
    void ProntoParaRetirar(const std::string& reference);
    void ConfirmarCancelamento(const std::string& reference) override;
    void ConfirmarCancelamentoNegado(const std::string& reference);
    // The reasons iFood lets the store cancel the order with now; nothing when iFood did not answer
    // with a readable list (the reason in the "IFOOD" daily log).
    std::optional<std::vector<TMotivoCancelamento>> MotivosCancelamento(const std::string& reference);
    // Asks iFood to cancel the order with a cancellation code and reason; the answer's HTTP status
    // code, −1 without an answer. A 202 only says the request was received: CANCELLED or
    // CANCELLATION_REQUEST_FAILED follows among the events.
    int32_t CancelarPedido(const std::string& reference, const std::string& codigo,
                           const std::string& descricao);
    // The store's answers to a negotiation (negociacao_ifood.h), one per negotiation; each answers the
    // HTTP status code, −1 without an answer. The outcome comes later, as a HANDSHAKE_SETTLEMENT event.
    int32_t AceitarNegociacao(const TNegociacaoIfood& negociacao);
    int32_t RecusarNegociacao(const TNegociacaoIfood& negociacao, const std::string& motivo);
    int32_t ProporAlternativa(const TNegociacaoIfood& negociacao, const TAlternativaNegociacao& alternativa);
    // Applies a settled negotiation to the order's sale: cancelled, or the partial refund noted in its
    // iFood notes. False, changing nothing, when the order is not a sale.
    bool AplicarDesfecho(const TDesfechoNegociacao& desfecho, TEfeitoDesfecho efeito);

    // The store status as the status line shows it: the first entry's title, then ", " and the
    // subtitle and ", " and the description when they are not empty; empty when it cannot be read.
    std::string Statusloja();

    // Follow-ups of this generation beside the dispatch notices (BuscarDespacho): each walks a
    // selection of its own and stores iFood's acceptance (202) through another query, so a sale iFood
    // did not accept is sent again by the next run. Database failures reach the caller.
    //
    // Tells iFood that the finished sales the store does not deliver itself are ready for pickup.
    void BuscarProntoPraRetirar();
    // Asks iFood to cancel the sales the operator cancelled, with the code of the allowed reason that
    // stands for the operator's (the panel says which when the operator's is not among them) and the
    // operator's words (the reason's description when there are none), and marks those iFood
    // received as requested (IFOOD_STATUS 2) until the CANCELLED event ends them. A sale iFood has no
    // reason for any more is shown and marked refused (3).
    void BuscarVendasCanceladas();
    // Sends again the automatic confirmations iFood did not take, and shows, once, each order whose
    // CONFIRMED event has not come five minutes after its sale was written (iFood cancels it at eight).
    void BuscarConfirmacoes();
    // Refuses the current order (FPedido) on iFood and files its order text of today's day folder
    // under "Canceledos".
    void Rejeitar(const std::string& codigo, const std::string& descricao);

    merchant::TMerchantPedido* FPedido = nullptr;  // the order being handled; the caller's

    // The import of one iFood order into the point of sale: the caller puts the order into FPedido
    // (and Fconfirmado) and calls Integrar. The order is one unit of work: its customer, created
    // products, sale, lines, options, payments and the sale's own updates are kept together or not at
    // all, so an order that failed can be imported again later without leaving a duplicate.
    //
    // True when the order became a sale, or needs none (no lines, or the first line is "Sem itens
    // selecionados"). False when it failed: nothing of it was kept, and the reason is in
    // Justificativa() and the log panel. The confirmation on iFood (automatic acceptance), the order
    // file move and the signal file follow only a committed sale. Database failures do not escape.
    bool Integrar();

    // The steps of Integrar, in its order, on FPedido and the sale writer. A line is written at its
    // unit price, an option at its unit price plus its addition (a pizza fraction counts its part at
    // the whole pizza's price).
    std::vector<TProdutoPedido> ProdutosPedido() const override;
    std::vector<TLinhaPedido> LinhasPedido() const override;
    void PreencherCliente(TPedidoCliente& cliente) override;
    // False when the header could not be built (the reason in Justificativa() and the panel).
    bool PreencherVenda(TIntegracaoPedido& venda) override;
    TCabecalhoPedido CabecalhoPedido() override;
    // A cash payment with change asked for sets the sale's change.
    std::vector<TPagamentoVenda> PagamentosVenda() override;
    std::vector<std::string> CodigosPagamento() const override;
    // The store's share of the discounts; also sets FTotalDescontoIFood, FDescontoIFOOD and the
    // summary FOBSBenefits.
    Currency DescontoPedido();
    // The store's share of a delivery-fee discount on an order the store does not deliver itself.
    Currency DescontoTaxaEntregaRestaurante();

    const std::string& Justificativa() const { return FJustificativa; }
    const std::string& Retorno() const { return FRetorno; }

    bool Fconfirmado = false;  // set before Integrar: the order is confirmed on iFood already

    // What the iFood cycle drives.
    std::optional<std::string> StatusDaLoja() override { return Statusloja(); }
    // Reads the order as LerPedidoMerchant does.
    void LerPedido(std::string_view texto) override;
    bool TemPedido() const override { return FPedido != nullptr; }
    std::string IdPedido() const override;
    std::string NumeroPedido() const override;
    bool PedidoTemItens() const override;
    void LiberarPedido() override;
    bool IntegrarPedido(bool confirmado, std::string& motivo) override;
    // Dispatch, ready for pickup and the operator's cancellations.
    std::vector<TAcompanhamento> Acompanhamentos() const override;

protected:
    std::optional<std::string> CaminhoPedido(const std::string& reference) const override;
    TCepDoPedido CepDoPedido() const override;
    std::string SolicitarToken() override;
    const char* NomeClasse() const override { return "TMerchantIfood"; }
    // Records why the undone order failed in Justificativa(), the panel and the "IFOOD" daily log.
    void FalharIntegracao(const std::string& motivo, int64_t idVenda) override;
    // Confirms the order on iFood with automatic acceptance.
    void VendaIntegrada(bool aceitaAutomatico) override;

private:
    // Whether the order is delivered by iFood's couriers.
    bool EntregaPeloIfood() const;
    // What the kitchen and the courier need beside the lines: the pickup code, the order's notes and a
    // scheduled order's preparation start and window end in the store's time, " | " between them.
    std::string NotasDoPedido() const;

    std::unique_ptr<merchant::TMerchantPedido> FPedidoLido;  // the order LerPedido read
    Currency FTotalDesconto;                                 // the store-paid discount of the current order
    Currency FTotalDescontoIFood;                            // the iFood-paid discount of the current order
    std::string FDescontoIFOOD;  // "1" when iFood pays part of the discount, else "0"
    std::string FOBSBenefits;    // the discount summary, "IFOOD 5,00, MERCHANT 3,00, "
    std::string FJustificativa;  // why the last import failed
    std::string FRetorno;        // emptied by each import
    std::set<std::string> FConfirmacaoAtrasadaMostrada;  // orders shown waiting for their confirmation
};

// Checks that every amount the import computes from the order (line and option totals with the pizza
// fractions, discounts, fees, payments) stays within the money type's range; raises std::runtime_error
// naming the part of the order that does not fit.
void ConferirValoresPedido(const merchant::TMerchantPedido& pedido);
// An order text read as the iFood cycle takes it: the record (nullptr for an empty text), whose amounts
// ConferirValoresPedido has checked. Raises when either fails.
std::unique_ptr<merchant::TMerchantPedido> LerPedidoMerchant(std::string_view texto);

}  // namespace pedivia
