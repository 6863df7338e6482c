#pragma once
// The client of iFood's older POS API generation: the same services as the Merchant client under the
// same operation names, against the older paths under the same base address ([ifood] api), with a
// password grant (the store's login and password) instead of the app linking, and orders of its own
// record (TPosAPIPedido). The program window creates the Merchant client; this one is created for an
// installation whose iFood settings name the "pos-api" generation. Its settings copy is of that
// generation, so a new token saves only the token and its validity. It writes to the main daily log.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ifood/cliente_ifood.h"
#include "ifood/pos_api_pedido.h"

namespace pedivia {

class TPosAPIIFood : public TClienteIfood {
public:
    // Loads the settings copy. Raises when the settings cannot be loaded.
    explicit TPosAPIIFood(TDM& dm, IPainelLog* memo = nullptr);

    // Stores a token answer ("access_token", "expires_in"): the token is renewed ten minutes before
    // iFood lets it expire. True when a token was stored; an empty answer does nothing. Never raises.
    bool GravarToken(const std::string& retorno);

    // POS API requests; each renews the token when due. `reference` is the order's Reference.
    //
    // The pending events: the JSON array of the answer; empty when there are none (404).
    std::string Polling() override;
    bool SemEventos() const override;
    void ACK(const std::string& reference) override;
    std::string BuscarPedido(const std::string& reference) override;
    // Tells iFood the order is in the point of sale.
    void ConfirmarIntegracao(const std::string& reference);
    void ConfimarPedido(const std::string& reference);
    // The answer's body when iFood answered 200, else empty.
    std::string ConfirmarDispacho(const std::string& reference) override;
    // The answer's HTTP status code, −1 without an answer.
    int32_t PedidoProntoParaRetirar(const std::string& reference);
    void ConfirmarCancelamento(const std::string& reference) override;
    void ConfirmarCancelamentoNegado(const std::string& reference);
    // Asks iFood to cancel the order with a cancellation code and its details.
    void CancelarPedido(const std::string& reference, const std::string& codigo,
                        const std::string& descricao);

    // Imports FPedido into the point of sale as one unit of work: its customer, created products,
    // sale, lines, options, payments and the sale's own updates are kept together or not at all. True
    // when the order became a sale, or needs none (no lines, or the first line is "Sem itens
    // selecionados"); false without an order. Any failure, the header's first, undoes the order and
    // raises with the reason. iFood hears that the order is integrated (and confirmed, with automatic
    // acceptance) only once the sale is committed.
    bool Integrar();
    // The steps of Integrar, in its order, on FPedido and the sale writer. A line bears its share of
    // the store-paid discount; an option is written at its price (a pizza fraction counts its part at
    // the whole pizza's price), and under a line without a price its note loses its last character
    // and gains a leading comma.
    std::vector<TProdutoPedido> ProdutosPedido() const override;
    std::vector<TLinhaPedido> LinhasPedido() const override;
    void PreencherCliente(TPedidoCliente& cliente) override;
    // A header that cannot be built or written makes Integrar raise.
    TCabecalhoPedido CabecalhoPedido() override;
    std::vector<TPagamentoVenda> PagamentosVenda() override;
    // The store's share of the discounts; also sets FTotalDescontoIFood and FDescontoIFOOD.
    Currency DescontoPedido();
    // Refuses the current order on iFood (integration first, then the cancellation request) and files
    // its order text of today's day folder under "Canceledos".
    void Rejeitar(const std::string& codigo, const std::string& descricao);

    posapi::TPosAPIPedido* FPedido = nullptr;  // the order being handled; the caller's

    // What the iFood cycle drives.
    void LerPedido(std::string_view texto) override;
    bool TemPedido() const override { return FPedido != nullptr; }
    std::string IdPedido() const override;
    std::string NumeroPedido() const override;
    bool PedidoTemItens() const override;
    void LiberarPedido() override;
    bool IntegrarPedido(bool confirmado, std::string& motivo) override;
    // The dispatch notices only: this generation has no ready-for-pickup or operator-cancellation run.
    std::vector<TAcompanhamento> Acompanhamentos() const override;

protected:
    std::string SolicitarToken() override;
    const char* NomeClasse() const override { return "TPosAPIIFood"; }
    // Records the failure in the panel and the daily log, and raises with it.
    void FalharIntegracao(const std::string& motivo, int64_t idVenda) override;
    // Tells iFood the order is integrated, then confirms it with automatic acceptance.
    void VendaIntegrada(bool aceitaAutomatico) override;

private:
    // RequisitarPedido to "<versao>/orders/<reference>[/statuses/<estado>]".
    std::string RequisitarNaVersao(TMethod metodo, std::string_view versao, const std::string& reference,
                                   std::string_view estado = {}, std::vector<std::string> corpo = {});
    // Whether the order is delivered by iFood's couriers.
    bool EntregaPeloIfood() const;

    std::unique_ptr<posapi::TPosAPIPedido> FPedidoLido;  // the order LerPedido read
    Currency FTotalDesconto;                             // the store-paid discount of the current order
    Currency FTotalDescontoIFood;                        // the iFood-paid discount of the current order
    std::string FDescontoIFOOD;                          // "1" when iFood pays part of the discount, else "0"
    std::string FRetorno;                                // emptied by each import
};

}  // namespace pedivia
