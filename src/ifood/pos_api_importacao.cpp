// The import of one POS API order into the point of sale (TPosAPIIFood.Integrar and its steps).
#include <exception>
#include <stdexcept>
#include <string>

#include "common/funcoes_ifood.h"
#include "common/texto.h"
#include "db/fracao_pizza.h"
#include "ifood/pos_api_ifood.h"

namespace pedivia {

using namespace posapi;

namespace {

// An order without a delivery address is written with an empty one.
const TDeliveryAddress& EnderecoVazio() {
    static const TDeliveryAddress vazio;
    return vazio;
}

// The code a line's product is known by on iFood, the same when it is looked for and when it is
// created: the line's external id, or its id when iFood sends none.
const std::string& IdentificadorExterno(const TItems& linha) {
    return linha.FExternalId.empty() ? linha.FId : linha.FExternalId;
}

// A line's or an option's product, as it is looked for and created.
TProdutoPedido Produto(const TItems& linha) {
    return {linha.FExternalCode, IdentificadorExterno(linha), linha.FName, linha.FPrice};
}
TProdutoPedido Produto(const TSubItems& opcao) {
    return {opcao.FExternalCode, opcao.FId, opcao.FName, opcao.FPrice};
}

bool Dinheiro(const TPayments& pagamento) {
    return MaiusculasAscii(pagamento.FName) == "DINHEIRO";
}

Currency TaxasAdicionais(const TPosAPIPedido& pedido) {
    return pedido.FadditionalFees ? pedido.FadditionalFees->Ftotal : Currency();
}

}  // namespace

bool TPosAPIIFood::Integrar() {
    FRetorno.clear();
    if (!FPedido) return false;
    return ImportarPedido();
}

void TPosAPIIFood::FalharIntegracao(const std::string& motivo, int64_t idVenda) {
    // Unlike the Merchant road, the failure leaves the import: the caller decides.
    const std::string justificativa = "venda NÃO gerada: " + motivo;
    RegistrarImportacaoDesfeita(justificativa, idVenda, FPedido->FShortReference);
    throw std::runtime_error(justificativa);
}

void TPosAPIIFood::VendaIntegrada(bool aceitaAutomatico) {
    // iFood hears that the order is in the point of sale before it is confirmed.
    ConfirmarIntegracao(FPedido->FReference);
    if (aceitaAutomatico) ConfimarPedido(FPedido->FReference);
}

std::vector<TProdutoPedido> TPosAPIIFood::ProdutosPedido() const {
    std::vector<TProdutoPedido> produtos;
    for (const auto& linha : FPedido->FItems) {
        produtos.push_back(Produto(*linha));
        for (const auto& opcao : linha->FSubItems) produtos.push_back(Produto(*opcao));
    }
    return produtos;
}

void TPosAPIIFood::PreencherCliente(TPedidoCliente& cliente) {
    if (!FPedido->FCustomer) throw std::runtime_error("o pedido não traz o cliente");
    const TCustomer& comprador = *FPedido->FCustomer;
    cliente.id_empresa = 1;
    cliente.nome_fantasia = comprador.FName;
    cliente.razao = comprador.FName;
    cliente.telefone = comprador.FPhone;
    cliente.cpf = comprador.FTaxPayerIdentificationNumber;
    const TDeliveryAddress& endereco =
        FPedido->FDeliveryAddress ? *FPedido->FDeliveryAddress : EnderecoVazio();
    cliente.complemento = endereco.Fcomplement;
    cliente.logradouro = endereco.FStreetName;
    cliente.id_bairro = -1;
    cliente.bairro = endereco.FNeighborhood;
    cliente.id_cidade = -1;  // found from the postal code
    cliente.cep = endereco.FPostalCode;
    cliente.cidade_desc = endereco.FCity;
    cliente.uf = endereco.FState;
    cliente.numero = endereco.FStreetNumber;
    cliente.referencia = endereco.FReference;
    cliente.id_ifood = NumeroInteiro(comprador.FId);
    if (FPedido->FMerchant && FPedido->FMerchant->FAddress)
        cliente.Cep_Restaurante = FPedido->FMerchant->FAddress->FPostalCode;
}

bool TPosAPIIFood::EntregaPeloIfood() const {
    return FPedido->FdeliveryMethod && FPedido->FdeliveryMethod->FdeliveredBy == "IFOOD";
}

TClienteIfood::TCabecalhoPedido TPosAPIIFood::CabecalhoPedido() {
    const TPosAPIPedido& pedido = *FPedido;
    TCabecalhoPedido cabecalho;
    const Currency desconto = DescontoPedido();

    if (!EntregaPeloIfood()) {
        const bool entrega = pedido.FdeliveryMethod && pedido.FdeliveryMethod->Fmode == "DELIVERY";
        cabecalho.entrega = pedido.FDeliveryFee;
        cabecalho.total = pedido.FTotalPrice;
        cabecalho.taxaEntrega = entrega;
        cabecalho.retiradaBalcao = !entrega;
    } else {
        // iFood's courier collects the order at the counter.
        cabecalho.total = pedido.FSubTotal;
        cabecalho.retiradaBalcao = true;
    }

    cabecalho.cpfCliente = pedido.FCustomer ? pedido.FCustomer->FTaxPayerIdentificationNumber : "";
    cabecalho.desconto = desconto;
    cabecalho.descontoIfood = FDescontoIFOOD;
    cabecalho.totalDescontoIfood = FTotalDescontoIFood;
    cabecalho.taxasAdicionais = TaxasAdicionais(pedido);
    cabecalho.observacao = pedido.FCustomer ? pedido.FCustomer->FPhone : "";
    if (pedido.FScheduled) cabecalho.agendamento = pedido.FDeliveryDateTime;
    return cabecalho;
}

Currency TPosAPIIFood::DescontoPedido() {
    FTotalDesconto = Currency();
    FTotalDescontoIFood = Currency();
    FDescontoIFOOD = "0";
    for (const auto& beneficio : FPedido->FBenefits) {
        if (!beneficio->FSponsorshipValues) continue;
        const TSponsorshipValues& patrocinio = *beneficio->FSponsorshipValues;
        FTotalDescontoIFood += patrocinio.FIFOOD;
        if (patrocinio.FIFOOD > Currency()) FDescontoIFOOD = "1";
        FTotalDesconto += patrocinio.FMERCHANT;
    }
    return FTotalDesconto;
}

std::vector<TClienteIfood::TLinhaPedido> TPosAPIIFood::LinhasPedido() const {
    const TFuncoesIFood funcoes;
    std::vector<TLinhaPedido> linhas;
    for (const auto& item : FPedido->FItems) {
        TLinhaPedido& linha = linhas.emplace_back();
        linha.produto = Produto(*item);
        linha.quantidade = item->FQuantity;
        linha.valor_unitario = item->FPrice;
        linha.obs = item->Fobservations;
        // The line's share of the store-paid discount; an order whose lines cost nothing has none.
        if (!FTotalDesconto.Zero() && !FPedido->FSubTotal.Zero())
            linha.desconto = funcoes.CalcularDescontoProporcional(item->FPrice * item->FQuantity,
                                                                  FTotalDesconto, FPedido->FSubTotal);
        for (const auto& subitem : item->FSubItems) {
            TItemPedido& opcao = linha.opcoes.emplace_back();
            opcao.produto = Produto(*subitem);
            if (const auto fracao = FracaoPizza(subitem->FName)) {
                opcao.quantidade = subitem->FQuantity * fracao->parte;
                opcao.valor_unitario = subitem->FTotalPrice * fracao->inteiro;
            } else {
                opcao.quantidade = subitem->FQuantity * item->FQuantity;
                opcao.valor_unitario = subitem->FPrice;
            }
            opcao.obs = subitem->Fobservations;
            if (item->FPrice.Zero()) {
                if (!opcao.obs.empty()) opcao.obs.pop_back();
                opcao.obs = "," + opcao.obs;
            }
        }
    }
    return linhas;
}

std::vector<TPagamentoVenda> TPosAPIIFood::PagamentosVenda() {
    const Currency taxaEntrega = FPedido->FDeliveryFee;
    const bool peloIfood = EntregaPeloIfood();
    std::vector<TPagamentoPedido> pagamentos;
    for (const auto& forma : FPedido->FPayments) {
        // The courier's fee belongs to the order once: the first payment bears it, as it bears the
        // additional fees.
        const bool descontaTaxa = peloIfood && pagamentos.empty();
        TPagamentoPedido& pagamento = pagamentos.emplace_back();
        pagamento.codigo = forma->FPrepaid ? "IFOOD_ONLINE" : forma->FCode;
        // Cash is the note the buyer pays with; without change asked for, the amount itself.
        const Currency valor =
            Dinheiro(*forma) && forma->FChangeFor > Currency() ? forma->FChangeFor : forma->FValue;
        pagamento.valor = descontaTaxa ? valor - taxaEntrega : valor;
        pagamento.code = forma->FCode;
        pagamento.descricao = forma->FName;
    }
    return PagamentosComFormas(pagamentos, TaxasAdicionais(*FPedido));
}

}  // namespace pedivia
