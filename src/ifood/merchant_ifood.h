#pragma once
// The one client of the iFood Merchant API: it keeps its own copy of the iFood settings with the
// access token and renews that token before every operation (GerarToken). The program makes it once at
// start and keeps it for the whole run; everything runs on the engine thread, one call at a time.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/api.h"
#include "common/currency.h"
#include "common/painel_log.h"
#include "db/dm.h"
#include "db/integracao_pedido.h"
#include "db/sql.h"
#include "ifood/ifood_config.h"
#include "ifood/merchant_pedido.h"

namespace pedivia {

class TDM;

class TMerchantIfood {
  public:
    // Loads the settings copy and prunes the "IFOOD" daily logs older than ten days. Raises when the
    // settings cannot be loaded.
    explicit TMerchantIfood(TDM& dm, IPainelLog* memo = nullptr);
    TMerchantIfood(const TMerchantIfood&) = delete;
    TMerchantIfood& operator=(const TMerchantIfood&) = delete;

    // Makes sure the settings copy holds a valid access token: when `validade` has passed, or iFood
    // answered the last request with 401 (the token was revoked), asks iFood for one (refresh token
    // grant when there is a refresh token, else the authorization code) and stores it. Failures are
    // logged and leave the stored token as it was; a renewal after a 401 that fails says so in the
    // panel. Never raises.
    void GerarToken();
    // Stores a token answer in the settings copy and the company row; the token is renewed ten minutes
    // before iFood lets it expire. An empty answer does nothing. True when a token was stored. Never
    // raises.
    bool GravarToken(const std::string& retorno);

    // Merchant API requests. Each renews the token when due, then sends one request; an HTTP error
    // status is an answer like any other (its code in the HTTP client's resposeCode), and a request
    // that gets no answer gives the empty text or −1. `reference` is the iFood order identifier.
    //
    // The pending events: the JSON array of the answer, empty when there are none (204).
    std::string Polling();
    // The HTTP status of the last Merchant API request (204: no pending events); −1 without an answer.
    int32_t UltimoStatus() const { return FAPI.resposeCode; }
    // Acknowledges one event by its identifier; the answer is not looked at.
    void ACK(const std::string& reference);
    // The order's JSON text (or the error answer's body).
    std::string BuscarPedido(const std::string& reference);
    void ConfimarPedido(const std::string& reference);
    // The answer's body when iFood answered 200, else empty.
    std::string ConfirmarDispacho(const std::string& reference);
    // The answer's HTTP status code, −1 without an answer.
    int32_t PedidoProntoParaRetirar(const std::string& reference);
    void ProntoParaRetirar(const std::string& reference);
    void ConfirmarCancelamento(const std::string& reference);
    void ConfirmarCancelamentoNegado(const std::string& reference);
    // Asks iFood to cancel the order with a cancellation code and reason; the answer's HTTP status
    // code, −1 without an answer.
    int32_t CancelarPedido(const std::string& reference, const std::string& codigo,
                           const std::string& descricao);
    // The store status as the status line shows it: the first entry's title, then ", " and the
    // subtitle and ", " and the description when they are not empty; empty when it cannot be read.
    std::string Statusloja();

    // True when imported orders are confirmed on iFood at once: [GERAL] INTEGRACAO_ACEITA_AUTOMATICO=1
    // of "configuracao.ini" in the program folder.
    bool ConfigAceitaAutomaticamenteIntegracao() const;

    // Follow-ups between the point of sale and iFood for the iFood sales of the current day. The three
    // notices each walk a selection of their own and store iFood's acceptance (202) through another
    // query, so a sale iFood did not accept is sent again by the next run. Database failures reach the
    // caller.
    //
    // Tells iFood that the finished sales left; stores the answer's status line in retorno_despachar.
    void BuscarDespacho();
    // The same for the finished sales the store does not deliver itself: ready for pickup.
    void BuscarProntoPraRetirar();
    // Asks iFood to cancel the sales the operator cancelled (code "501", the operator's reason) and
    // marks those iFood accepted (IFOOD_STATUS 1).
    void BuscarVendasCanceladas();
    // Marks the sale of an order that iFood cancelled; false, writing nothing, when there is none.
    bool CancelarPedidoNoBanco(const std::string& reference);
    // Refuses the current order (FPedido) on iFood and files its order text of today's day folder
    // under "Canceledos".
    void Rejeitar(const std::string& codigo, const std::string& descricao);
    // Accepts iFood's cancellation request of an order: an order text still waiting in today's day
    // folder is filed under "Canceledos"; otherwise an existing sale is accepted on iFood and, once
    // iFood answers 202, deleted. Always true.
    bool VerificarSolicitacaoCancelamento(const std::string& reference, const std::string& ShortReference);
    // Deletes the sale of an order with its advance payments and lines, all of it or nothing.
    void ExcluirVendaDB(const std::string& reference);
    // Whether a sale for this iFood order identifier exists.
    bool VerificarPedidoIntegrado(const std::string& reference);

    merchant::TMerchantPedido* FPedido = nullptr;  // the order being handled; the caller's

    // A progress line in the iFood log panel, when there is one. It only hands the line on: nothing
    // else runs meanwhile.
    void ExibirLog(std::string_view msg);

    TIFoodConfig& Configuracao() { return FConfiguracao; }

    IPainelLog* memo;  // the iFood log panel of the window; may be absent

  private:
    // Prepares FAPI for a Merchant API request: no body, JSON content in UTF-8, the three fixed extra
    // headers, and error statuses returned as answers.
    void Cabecalho();
    // GerarToken, then one request to the base address + `caminho` with the bearer token and the body
    // lines `corpo`; the text Consumir answers.
    std::string Requisitar(TMethod metodo, const std::string& caminho, std::vector<std::string> corpo = {});

    // Sends `notificar` for each order of the selection and stores the status line of each one iFood
    // accepted (the code `notificar` answers is 202).
    void NotificarVendas(const std::string& selecao,
                         const std::function<int32_t(const std::string&)>& notificar);

    TDM& FDM;
    TSQL FSQL{FDM.conexao};
    TAPI FAPI{true};  // every Merchant API call but the token request
    TIFoodConfig FConfiguracao;
    bool FTokenRecusado = false;  // the last request was answered 401: renew before the next one

    // The import of one iFood order into the point of sale: the caller puts the order into FPedido
    // (and Fconfirmado) and calls Integrar. The order is one unit of work: its customer, created
    // products, sale, lines, options, payments and the sale's own updates are kept together or not at
    // all, so an order that failed can be imported again later without leaving a duplicate.
  public:
    // True when the order became a sale, or needs none (no lines, or the first line is "Sem itens
    // selecionados"). False when it failed: nothing of it was kept, and the reason is in
    // Justificativa() and the log panel. The confirmation on iFood (automatic acceptance), the order
    // file move and the signal file follow only a committed sale. Database failures do not escape.
    bool Integrar();
    // Marks the sales of this iFood order as confirmed; false, changing nothing, when there is none.
    bool ConfirmarNaBase(const std::string& reference);

    // The steps of Integrar, in its order, on FPedido and the sale writer.
    bool ConsistirProdutos();
    int32_t BuscarCliente();
    // The new sale's key; −1 when the header could not be written (the reason in Justificativa() when
    // building it raised).
    int64_t GerarPedido(int64_t idCliente);
    void GerarPedidoItens(int32_t idVenda);
    // Raises when a payment cannot be written.
    void GerarPedidoPagamento(int64_t idVenda);
    void ConfirmarPedidoIntegrado(int32_t pIdVenda);
    // The store's share of the discounts; also sets FTotalDescontoIFood, FDescontoIFOOD and the
    // summary FOBSBenefits.
    Currency DescontoPedido();
    // The store's share of a delivery-fee discount on an order the store does not deliver itself.
    Currency DescontoTaxaEntregaRestaurante();
    void AtualizarTrocoDaVenda(int32_t pidVenda, Currency AValue);
    // The calendar day of the moment, and the moment without its milliseconds (as a time of day).
    static TDateTime GetTimeInDate(TDateTime Data);
    static TDateTime GetTimeInDateTime(TDateTime Data);

    const std::string& Justificativa() const { return FJustificativa; }
    const std::string& Retorno() const { return FRetorno; }

    bool Fconfirmado = false;  // set before Integrar: the order is confirmed on iFood already

  private:
    // Undoes the order and records why it failed, in the panel and the "IFOOD" daily log; `idVenda`
    // is the key of the header written before the failure, −1 when there was none.
    void FalharIntegracao(const std::string& motivo, int64_t idVenda);
    // The payment form for an iFood payment code: PGTOS_IFOOD, else "NAO IDENTIFICADA".
    int32_t FormaPagamentoIfood(const std::string& codigo);
    // Whether the order is delivered by iFood's couriers.
    bool EntregaPeloIfood() const;

    TIntegracaoPedido FPedidoInsert{FDM};
    Currency FTotalDesconto;       // the store-paid discount of the current order
    Currency FTotalDescontoIFood;  // the iFood-paid discount of the current order
    std::string FDescontoIFOOD;    // "1" when iFood pays part of the discount, else "0"
    std::string FOBSBenefits;      // the discount summary, "IFOOD 5,00, MERCHANT 3,00, "
    std::string FJustificativa;    // why the last import failed
    std::string FRetorno;          // emptied by each import
};

// Checks that every amount the import computes from the order (line and option totals with the pizza
// fractions, discounts, fees, payments) stays within the money type's range; raises std::runtime_error
// naming the part of the order that does not fit.
void ConferirValoresPedido(const merchant::TMerchantPedido& pedido);
// An order text read as the iFood cycle takes it: the record (nullptr for an empty text), whose amounts
// ConferirValoresPedido has checked. Raises when either fails.
std::unique_ptr<merchant::TMerchantPedido> LerPedidoMerchant(std::string_view texto);

// True when a token valid until `validade` must be renewed at `agora`: only once `agora` is later.
inline bool TokenVencido(TDateTime validade, TDateTime agora) {
    return agora > validade;
}

}  // namespace pedivia
