#pragma once
// What the two generations of iFood's API clients (TMerchantIfood, and TPosAPIIFood of the older POS
// API) have in common: their own copy of the iFood settings with the access token, renewed before every
// request when due or after iFood refused it; the request preparation; the sale writer and the pieces
// of an order's import that do not depend on the order's record; the follow-ups that go from the
// point-of-sale's sales to iFood; and what the iFood cycle drives, whichever generation it was given.
// Everything runs on the engine thread, one call at a time.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/api.h"
#include "common/currency.h"
#include "common/data_hora.h"
#include "common/painel_log.h"
#include "db/dm.h"
#include "db/integracao_pedido.h"
#include "db/pedido_item.h"
#include "db/sql.h"
#include "ifood/busca_pedidos.h"
#include "ifood/ifood_config.h"

namespace pedivia {

class TClienteIfood {
public:
    // `areaLog` is the daily log area of the client, its HTTP helper and its writers ("IFOOD\"; empty
    // for the main log). Raises when the settings cannot be loaded.
    TClienteIfood(TDM& dm, IPainelLog* memo, std::string areaLog);
    virtual ~TClienteIfood() = default;
    TClienteIfood(const TClienteIfood&) = delete;
    TClienteIfood& operator=(const TClienteIfood&) = delete;

    // Makes sure the settings copy holds a valid access token: when `validade` has passed, or iFood
    // answered the last request with 401 (the token was revoked), asks iFood for one and stores it.
    // Failures are logged and leave the stored token as it was; a renewal after a 401 that fails says
    // so in the panel. Never raises.
    void GerarToken();

    // The HTTP status of the last request; −1 without an answer.
    int32_t UltimoStatus() const { return FAPI.resposeCode; }
    // Why the last request got no answer; empty when it got one.
    const std::string& FalhaUltimaRequisicao() const { return FAPI.Falha; }

    // True when imported orders are confirmed on iFood at once: [GERAL] INTEGRACAO_ACEITA_AUTOMATICO=1
    // of "configuracao.ini" in the program folder.
    bool ConfigAceitaAutomaticamenteIntegracao() const;

    // Whether a sale for this iFood order exists.
    bool VerificarPedidoIntegrado(const std::string& reference);
    // Marks the sales of this iFood order as confirmed; false, changing nothing, when there is none.
    bool ConfirmarNaBase(const std::string& reference);
    // Marks the sale of an order that iFood cancelled, and ends the operator's cancellation request of
    // it; false, writing nothing, when there is none.
    bool CancelarPedidoNoBanco(const std::string& reference);
    // The short number of the sale of this iFood order; nothing when there is no sale.
    std::optional<std::string> NumeroDaVenda(const std::string& reference);
    // Records that iFood refused the cancellation of the order: its sale, when the operator cancelled it,
    // is no longer asked to be cancelled (IFOOD_STATUS 3); any other sale is left as it is.
    void CancelamentoRecusado(const std::string& reference);
    // Tells iFood that today's finished sales left; stores the answer's status line in
    // retorno_despachar of each one iFood accepted (202), so the others are sent again next time.
    // Database failures reach the caller.
    void BuscarDespacho();
    // Accepts iFood's cancellation request of an order: an order text still waiting in today's day
    // folder under `ShortReference` is filed under "Canceledos" (named after the current order's
    // number); otherwise an existing sale is accepted on iFood and, once iFood answers 202, deleted.
    // Always true.
    bool VerificarSolicitacaoCancelamento(const std::string& reference, const std::string& ShortReference);
    // Deletes the sale of an order with its advance payments and lines, all of it or nothing.
    void ExcluirVendaDB(const std::string& reference);
    // A progress line in the client's log panel, when there is one. It only hands the line on.
    void ExibirLog(std::string_view msg);

    TIFoodConfig& Configuracao() { return FConfiguracao; }

    // The calendar day of the moment, and the moment without its milliseconds (as a time of day).
    static TDateTime GetTimeInDate(TDateTime Data);
    static TDateTime GetTimeInDateTime(TDateTime Data);

    IPainelLog* memo;  // the iFood log panel of the window; may be absent

    // --- What the iFood cycle drives ---------------------------------------------------------------

    // The requests of either generation. `reference` is the order in the order addresses; an HTTP error
    // status is an answer like any other.
    //
    // The pending events: the JSON array of the answer, empty when there are none.
    virtual std::string Polling() = 0;
    // Whether the last Polling's answer said that iFood has no pending event at all.
    virtual bool SemEventos() const = 0;
    // Acknowledges one event by its identifier.
    virtual void ACK(const std::string& reference) = 0;
    // Acknowledges the events, as few requests as the generation allows (one event each unless it
    // takes many at once).
    virtual void ACKs(const std::vector<std::string>& references);
    // The order's JSON text (or the error answer's body).
    virtual std::string BuscarPedido(const std::string& reference) = 0;

    // The orders of a poll, fetched ahead of their events' handling (TBuscaPedidos, [ifood]
    // concurrent_fetches at once) when the generation can; the token is renewed first when due.
    // Replaces the orders named before.
    void BuscarPedidosAntes(const std::vector<std::string>& references);
    // The order's text as BuscarPedido answers it, UltimoStatus and FalhaUltimaRequisicao telling of
    // its request: the one fetched ahead when the order was named to BuscarPedidosAntes, else fetched
    // now.
    std::string PedidoBuscado(const std::string& reference);
    // Drops the orders fetched ahead and the fetches not started.
    void EncerrarBuscas();
    virtual std::string ConfirmarDispacho(const std::string& reference) = 0;
    virtual void ConfirmarCancelamento(const std::string& reference) = 0;

    // The store status for the status line; nothing for a generation without one.
    virtual std::optional<std::string> StatusDaLoja() { return std::nullopt; }

    // The order of the event being handled: read from its text into a record of this generation, which
    // the client keeps until LiberarPedido or the next reading. An empty text gives no order; a text
    // that cannot be read raises and leaves none.
    virtual void LerPedido(std::string_view texto) = 0;
    virtual bool TemPedido() const = 0;
    // The order's identifier (as in the order addresses and PEDIDO_IFOOD) and its short number (as
    // people and the order files know it).
    virtual std::string IdPedido() const = 0;
    virtual std::string NumeroPedido() const = 0;
    virtual bool PedidoTemItens() const = 0;
    virtual void LiberarPedido() = 0;
    // Imports the current order as one unit of work. True when it is a sale now (or needs none); false
    // with the reason in `motivo`, and then nothing of it was kept. Never raises.
    virtual bool IntegrarPedido(bool confirmado, std::string& motivo) = 0;

    // The follow-ups the cycle starts as deferred jobs, each handed the client when it runs.
    using TAcompanhamento = std::function<void(TClienteIfood&)>;
    virtual std::vector<TAcompanhamento> Acompanhamentos() const = 0;

protected:
    // The path of an order's fetch (after the base address), for the generations whose orders are
    // fetched ahead; nothing for the others.
    virtual std::optional<std::string> CaminhoPedido(const std::string&) const { return std::nullopt; }
    // How the postal code of an order's delivery is read from its text, to look it up ahead (empty
    // when none); run on the fetching threads, so it is no member. Nothing: none is looked up ahead.
    using TCepDoPedido = std::string (*)(const std::string& texto);
    virtual TCepDoPedido CepDoPedido() const { return nullptr; }
    // The headers of every request of the generation, with the access token.
    TRequisicaoHTTP CabecalhosRequisicao() const;

    // The token request of the generation; stores the token it gets (GuardarToken). Answers why no
    // token was stored, empty when one was. Raises on a failure to reach iFood.
    virtual std::string SolicitarToken() = 0;
    // Stores a new access token, valid for `expiraEm` seconds less ten minutes, in the settings copy and
    // the company row, and says so in the panel. Raises when it cannot be saved.
    void GuardarToken(const std::string& token, int32_t expiraEm);
    // A token request that iFood refused: its address and WWW-Authenticate lines to the log, and the
    // answer in the panel.
    void RegistrarRecusaToken(const std::string& url, const TResultadoHTTP& resposta);
    // The name of the client in its log lines ("TMerchantIfood").
    virtual const char* NomeClasse() const = 0;

    // Prepares FAPI for a request: no body, JSON content in UTF-8, the three fixed extra headers, and
    // error statuses returned as answers.
    void Cabecalho();
    // GerarToken, then one request to the base address + `caminho` with the bearer token, the extra
    // headers `cabecalhos` and the body lines `corpo`; the text Consumir answers. A 401 makes the next
    // request renew the token.
    std::string Requisitar(TMethod metodo, const std::string& caminho, std::vector<std::string> corpo = {},
                           const std::vector<std::pair<std::string, std::string>>& cabecalhos = {});
    // The reference as one path segment of an order's address, encoded ("/", "?", "#" and blanks stay
    // inside it); nothing for one that cannot be a segment (empty, "." or "..").
    static std::optional<std::string> SegmentoPedido(const std::string& reference);
    // Requisitar to an order's address, `antes` + the reference's segment + `depois`. A reference that
    // cannot be a segment sends nothing: the empty text and status −1, the reason logged.
    std::string RequisitarPedido(TMethod metodo, std::string_view antes, const std::string& reference,
                                 std::string_view depois = {}, std::vector<std::string> corpo = {});

    // Sends `notificar` for each order of the selection and stores the status line of each one iFood
    // accepted (the code `notificar` answers is 202).
    void NotificarVendas(const std::string& selecao,
                         const std::function<int32_t(const std::string&)>& notificar);

    // An order's line or option as the sale writer takes it from the generation's record.
    struct TItemPedido {
        TProdutoPedido produto;  // its codes and name, and the price of a product created for it
        Currency quantidade, valor_unitario;
        std::string obs;  // an option's note; a line's own note, to which the writer adds its free options
    };
    struct TLinhaPedido : TItemPedido {
        Currency desconto;  // the line's share of the order's discount
        std::vector<TItemPedido> opcoes;
    };
    // The current order's products: each line's, then its options', line after line.
    virtual std::vector<TProdutoPedido> ProdutosPedido() const = 0;
    // The current order's lines with their options, in the order of ProdutosPedido. Asked for when they
    // are written, so a line's values may depend on the sale header.
    virtual std::vector<TLinhaPedido> LinhasPedido() const = 0;

    // An order's import: the parts of the order the sale writer takes (GravarVenda), as the steps of the
    // writer ask for them.
    //
    // Whether the order's first line (the first of its products) is "Sem itens selecionados": no sale
    // is written for it.
    static bool PedidoSemItensSelecionados(const std::vector<TProdutoPedido>& produtos);
    // Fills the buyer of the current order; raises when the order lacks what it needs.
    virtual void PreencherCliente(TPedidoCliente& cliente) = 0;
    // Fills the sale header: the values every iFood sale bears (a delivery sale of the iFood channel,
    // status 8, the order's identifier and number, confirmed at once with automatic acceptance) and
    // what CabecalhoPedido takes from the order. True; what raises while the header is built reaches
    // the caller.
    virtual bool PreencherVenda(TIntegracaoPedido& venda);

    // What a sale header takes from the generation's order record.
    struct TCabecalhoPedido {
        Currency entrega, total;  // the delivery fee and the total the sale is stored with
        bool taxaEntrega = false, retiradaBalcao = false;
        std::string DeliveryDateTime;
        std::string cpfCliente;
        Currency desconto, descontoTotal;
        std::string descontoIfood;  // "1" when iFood pays part of the discount, else "0"
        Currency totalDescontoIfood, taxasAdicionais;
        std::string observacao;
        bool confirmado = false;  // the order is confirmed on iFood already
        // A scheduled order's start, in iFood's time (UTC); stored as the store's day and time of day.
        std::optional<TDateTime> agendamento;
        std::string nomeLoja, merchantId;
    };
    // The current order's part of its sale header; raises when the order lacks what it needs.
    virtual TCabecalhoPedido CabecalhoPedido() = 0;
    // The sale lines: LinhasPedido, a line before its options, each with its panel line; a product
    // the writer created (`produtos`, in the order of ProdutosPedido) marks its rows not linked.
    std::vector<TLinhaVenda> LinhasVenda(const std::vector<TProdutoPedido>& produtos) const;
    // The current order's payments, through PagamentosComFormas.
    virtual std::vector<TPagamentoVenda> PagamentosVenda() = 0;
    // The codes of the payments PagamentosVenda will hand over, in their order, known before the sale
    // is written: their forms are then looked up with the customer. Empty: looked up when written.
    virtual std::vector<std::string> CodigosPagamento() const { return {}; }

    // An order's payment as the generation's PagamentosVenda hands it to PagamentosComFormas.
    struct TPagamentoPedido {
        std::string codigo;  // the iFood code its payment form is looked up by
        Currency valor;      // the amount stored
        std::string code;    // stored with it
        // Its progress line: "Gravando pagamento: " descricao " - " valor.
        std::string descricao;
        std::optional<Currency> troco;  // the sale's change, when this payment sets it
    };
    // The order's payments with their forms, looked up in one call (FormasPagamentoIfood); the first
    // payment bears the additional fees.
    std::vector<TPagamentoVenda> PagamentosComFormas(const std::vector<TPagamentoPedido>& pagamentos,
                                                     Currency taxasAdicionais);

    // Writes the current order as one unit of work through the sale writer: its created products,
    // customer, sale, lines, options, payments and the sale's own updates (whole, and with automatic
    // acceptance to be printed and confirmed) are committed together, or undone with the reason.
    // The sale's key is 0 for an order that needs no sale.
    TResultadoPedido GravarVenda(bool aceitaAutomatico);
    // Imports the current order as both generations do: the progress lines, the order written as one
    // unit of work (GravarVenda, with automatic acceptance when configured) and, once it is committed,
    // what iFood hears of it (VendaIntegrada), the order file's move and the signal file. True when the
    // order is a sale now or needs none (no lines, or the first line is "Sem itens selecionados"). An
    // order that failed was undone and goes to FalharIntegracao: false, unless that raises.
    bool ImportarPedido();
    // Records an order whose import was undone: why, and the key of the sale header written before the
    // failure (−1 when none was).
    virtual void FalharIntegracao(const std::string& motivo, int64_t idVenda) = 0;
    // Tells iFood of a committed sale; confirms the order when `aceitaAutomatico`.
    virtual void VendaIntegrada(bool aceitaAutomatico) = 0;
    // Tells that the order was undone: the justification in the panel (when `noPainel`; after "venda ID:
    // N desfeita, " when its header had been written) and in the daily log.
    void RegistrarImportacaoDesfeita(const std::string& justificativa, int64_t idVenda,
                                     const std::string& numero, bool noPainel = true);

    // The payment form of each iFood payment code, in one statement: PGTOS_IFOOD, else "NAO
    // IDENTIFICADA".
    std::vector<int32_t> FormasPagamentoIfood(const std::vector<std::string>& codigos);
    // The lookup of FormasPagamentoIfood, ready to run on FFormas.
    void PrepararFormas(const std::vector<std::string>& codigos);
    // What follows a committed sale on the point of sale's side: the order file of today's day folder
    // goes to "Integrados" and the signal file "Ifood.txt" of the program folder is written. Failures
    // are only logged: the sale is kept whatever happens here.
    void ArquivarPedidoIntegrado(const std::string& numero);
    // The order file of today's day folder goes to "Canceledos"; a failure is only logged.
    void ArquivarPedidoRecusado(const std::string& numero);

    TDM& FDM;
    std::string FAreaLog;
    TSQL FSQL{FDM.conexao};
    TAPI FAPI{true};  // every call but the token request
    TIFoodConfig FConfiguracao;
    TIntegracaoPedido FPedidoInsert{FDM};
    bool FTokenRecusado = false;  // the last request was answered 401: renew before the next one
    // The payment forms of the current order, open when read with its customer, for the codes given.
    TQuery FFormas{FDM.conexao};
    std::vector<std::string> FCodigosFormas;

private:
    std::unique_ptr<TBuscaPedidos> FBusca;    // made at the first orders fetched ahead
    std::map<std::string, size_t> FBuscados;  // the orders fetched ahead, by their place in FBusca
};

// True when a token valid until `validade` must be renewed at `agora`: only once `agora` is later.
inline bool TokenVencido(TDateTime validade, TDateTime agora) {
    return agora > validade;
}

// The text as a whole number; 0 when it is not one.
int64_t NumeroInteiro(const std::string& texto);

// The first line's name of an order that brings no products, for which no sale is written.
inline constexpr const char* SemItensSelecionados = "Sem itens selecionados";

}  // namespace pedivia
