// The import of one POS API order into the point of sale (TPosAPIIFood.Integrar and its steps).
#include <exception>
#include <stdexcept>
#include <string>

#include "common/funcoes_ifood.h"
#include "common/texto.h"
#include "db/fracao_pizza.h"
#include "ifood/ifood_comum.h"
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
    const TPosAPIPedido& pedido = *FPedido;
    ExibirLog("Pedido encontrado referencia " + pedido.FShortReference);
    FAPI.memo = memo;
    if (pedido.FItems.empty()) {
        ExibirLog("Pedido " + pedido.FShortReference + " sem itens: nenhuma venda gerada");
        return true;
    }

    const bool aceitaAutomatico = ConfigAceitaAutomaticamenteIntegracao();
    try {
        if (GravarVenda(aceitaAutomatico) == 0) return true;
    } catch (const EImportacaoIfood& e) {
        // Unlike the Merchant road, the failure leaves the import: the caller decides.
        const std::string justificativa = std::string("venda NÃO gerada: ") + e.what();
        RegistrarImportacaoDesfeita(justificativa, e.idVenda, pedido.FShortReference);
        throw std::runtime_error(justificativa);
    }

    // The sale is kept from here on: iFood hears of it now, and what follows cannot undo it.
    ConfirmarIntegracao(pedido.FReference);
    if (aceitaAutomatico) ConfimarPedido(pedido.FReference);
    ArquivarPedidoIntegrado(pedido.FShortReference);
    ExibirLog("");
    return true;
}

bool TPosAPIIFood::PedidoSemItensSelecionados() const {
    return !FPedido->FItems.empty() && FPedido->FItems.front()->FName == SemItensSelecionados;
}

std::vector<TProdutoPedido> TPosAPIIFood::ProdutosPedido() const {
    std::vector<TProdutoPedido> produtos;
    for (const auto& linha : FPedido->FItems) {
        produtos.push_back(Produto(*linha));
        for (const auto& opcao : linha->FSubItems) produtos.push_back(Produto(*opcao));
    }
    return produtos;
}

int32_t TPosAPIIFood::BuscarCliente() {
    TPedidoCliente& cliente = FPedidoInsert.Cliente;
    cliente.Inicializar();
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
    return static_cast<int32_t>(cliente.BuscarCliente());
}

bool TPosAPIIFood::EntregaPeloIfood() const {
    return FPedido->FdeliveryMethod && FPedido->FdeliveryMethod->FdeliveredBy == "IFOOD";
}

int64_t TPosAPIIFood::GerarPedido(int64_t idCliente) {
    TIntegracaoPedido& venda = FPedidoInsert;
    const TPosAPIPedido& pedido = *FPedido;
    venda.Inicializar();
    venda.id_empresa = 1;
    venda.id_cliente = idCliente;
    venda.id_usuario = 3;
    const Currency desconto = DescontoPedido();

    if (!EntregaPeloIfood()) {
        const bool entrega = pedido.FdeliveryMethod && pedido.FdeliveryMethod->Fmode == "DELIVERY";
        venda.entrega = pedido.FDeliveryFee;
        venda.total = pedido.FTotalPrice;
        venda.b_taxa_entrega = entrega;
        venda.RETIRADA_BALCAO = !entrega;
    } else {
        // iFood's courier collects the order at the counter.
        venda.entrega = Currency();
        venda.total = pedido.FSubTotal;
        venda.b_taxa_entrega = false;
        venda.RETIRADA_BALCAO = true;
    }

    venda.tipo = "D";
    venda.data_hora = TDateTime::Agora();
    venda.data_hora2 = venda.data_hora;
    venda.ven_023 = "N";
    venda.cpf_cliente = pedido.FCustomer ? pedido.FCustomer->FTaxPayerIdentificationNumber : "";
    venda.pedido_ifood = pedido.FReference;
    venda.desconto = desconto;
    venda.desconto_ifood = FDescontoIFOOD;
    venda.total_desconto_ifood = FTotalDescontoIFood;
    venda.TAXA_ADICIONAL_IFOOD = TaxasAdicionais(pedido);
    venda.observacao_ifood = pedido.FCustomer ? pedido.FCustomer->FPhone : "";
    venda.ifood_status = 0;
    venda.canal = 1;
    venda.id_ifood_novo = pedido.FShortReference;
    if (pedido.FScheduled) {
        const TDateTime inicio = HoraDaLoja(pedido.FDeliveryDateTime);
        venda.data_agendamento = GetTimeInDate(inicio);
        venda.hora_agendamento = GetTimeInDateTime(inicio);
    }
    venda.status = 8;
    if (ConfigAceitaAutomaticamenteIntegracao()) venda.confirmou_ifood = true;

    const int64_t id = venda.GravarPedido();
    ExibirLog("venda gravado ID: " + std::to_string(id));
    return id;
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

void TPosAPIIFood::GerarPedidoPagamento(int64_t idVenda) {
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
        pagamento.valorPedido = forma->FValue;
    }
    GravarPagamentosPedido(idVenda, pagamentos, TaxasAdicionais(*FPedido));
}

}  // namespace pedivia
