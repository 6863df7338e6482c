#pragma once
// The catalogue of SQL statements shared by the sale writer, the integrations and the reports. Each
// operation returns the text of one statement; the caller puts it into a query, binds its `:NAME`
// parameters and runs it. Where a statement takes a piece of text (an extra condition, the day of the
// database), the piece is a fixed text of the calling code, never an outside value: outside values are
// always parameters. Only InserirMaterial and QtdeCompraCliente touch the database.
#include <cstdint>
#include <string>
#include <string_view>

namespace pedivia {

class TConexao;

// The day range of the dashboard statements: the database's own today in both places, or the
// parameters :DATA_INICIAL and :DATA_FINAL bound by the caller.
enum class TPeriodo { Hoje, Parametros };

class TSQL {
public:
    explicit TSQL(TConexao& conexao) : FConexao(conexao) {}

    // Sales header, lines and payments.
    std::string InserirVenda() const;
    // Counts one more imported purchase for the customer (a NULL counter counts as 1 before it);
    // nothing for a key of 0 or less. Database errors reach the caller.
    void QtdeCompraCliente(int64_t pIdCliente) const;
    // The counter's statement (:CLI), for a writer that sends it together with the header.
    std::string AtualizarQtdeCompra() const;
    // The lines or payments of a whole order in one statement: each parameter of the single statement
    // becomes an array of the same name, one element per row.
    std::string InserirVendaItens() const;
    // The same with the sale's parent rows (vendatouchpai) inserted first, in their order, and each
    // line with :PAI above 0 under the parent of that number.
    std::string InserirVendaItensComPais() const;
    std::string InserirVendaPagamentos() const;
    // The default payment form (FOR_001), the one described "NAO IDENTIFICADA".
    std::string FormaPagamentoPadrao() const;

    // Customers and cities.
    std::string BuscarCliente() const;
    // `comCompra`: the write counts the purchase of the order's sale too (AtualizarQtdeCompra's count).
    std::string InserirCliente(bool comCompra = false) const;
    std::string UpdateClienteCliente(bool comCompra = false) const;
    std::string BuscarCidade() const;

    // Products: BuscarProduto matches :CODIGO1 or :CODIGO2 against the product code, an empty code none.
    // InserirMaterial creates one in the first stock sector (1 when there is none).
    std::string BuscarProduto() const;
    std::string InserirMaterial() const;
    // The products of a whole order: for each pair of :CODIGOS1 and :CODIGOS2, ORDEM (from 1) and the
    // ID of the product BuscarProduto would find first (NULL when none). InserirMateriais creates
    // :DESCRICOES, :CODIGOS and :PRECOS under the next free keys, in order, as InserirMaterial does one
    // by one, and answers each new row's ID and CODIGO; InserirMateriaisComChaves does so under the
    // keys :IDS, answering nothing.
    std::string BuscarProdutosDoPedido() const;
    std::string InserirMateriais() const;
    std::string InserirMateriaisComChaves() const;
    std::string BuscarProdutos() const;
    std::string BuscarCategorias() const;

    // iFood follow-up; the order is the parameter :PEDIDO_IFOOD where no other name is given.
    std::string BuscarPedido() const;
    std::string UpdatePedidoConnfirmado() const;
    std::string UpdateCancelamentoPedido() const;
    std::string BuscarDespacho() const;
    std::string BuscarProntoParaRetirar() const;
    std::string AtualizarBuscarDespacho() const;
    // The operator's cancellations: IFOOD_STATUS 0 not sent yet, 2 requested (iFood answered 202 and
    // the end is awaited), 1 cancelled on iFood, 3 refused by iFood (the order goes on there).
    std::string BuscarVendaIFoodCanceladoOperador() const;
    std::string AtualizarVendaIFoodCanceladoOperador() const;
    std::string AtualizarVendaIFoodCancelamentoSolicitado() const;
    std::string AtualizarVendaIFoodCancelamentoRecusado() const;
    // The automatic confirmations (IFOOD_CONFIRMACAO 1 to send, 2 sent and taken, 3 confirmed by iFood):
    // the iFood sales since yesterday (one written just before midnight is still followed) waiting for
    // iFood's confirmation, with their number, when they were written and whether the confirmation was
    // taken; and the mark of one that was taken.
    std::string BuscarConfirmacoesPendentes() const;
    std::string AtualizarConfirmacaoEnviada() const;

    // E-commerce site: the dispatch selection of channel 2 (the web-ordering partner's sales too).
    std::string BuscarDespachoSite() const;

    // Cash sessions closed on the day :DATA, with the caller's extra condition.
    std::string SelectCaixaFechado(std::string_view condicao) const;
    std::string UpdateCaixa() const;

    // Dashboard reporting.
    std::string BuscarVenda(TPeriodo periodo, std::string_view condicao) const;
    std::string BuscarVendaItensNaoIntegrados(TPeriodo periodo, std::string_view condicao) const;
    std::string BuscarVendaItens(int64_t idVenda, std::string_view condicao) const;
    std::string UpdateVenda() const;
    std::string UpdateVendaItens() const;

private:
    TConexao& FConexao;
};

// The inter-store synchronisation switch of the company row.
std::string Configuracao();
std::string AtualizarConfiguracaoSincronizacao();

}  // namespace pedivia
