// The import of one iFood order into the point of sale (TMerchantIfood.Integrar and its steps).
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "common/data_hora.h"
#include "common/formato_regional.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/fracao_pizza.h"
#include "db/query.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {

using namespace merchant;

namespace {

// Turns a missing part of the order into an exception that names it, so the caller can use the
// result without a null test. The reference is valid as long as the order keeps that part.
template <class T>
const T& Exigir(const std::unique_ptr<T>& registro, const char* oQue) {
    if (!registro) throw std::runtime_error(std::string("o pedido não traz ") + oQue);
    return *registro;
}

// Ignores ASCII case, so "cash" and "CASH" both count as cash.
bool Dinheiro(const TMethods& metodo) {
    return MaiusculasAscii(metodo.FMethod) == "CASH";
}

// iFood sends one sponsorship value per sponsor; only the first two of a benefit count.
template <class F>
void ParaCadaPatrocinio(const TBenefits& beneficio, F&& fazer) {
    // A benefit with no values calls nothing, and with three the third is ignored. The range check
    // and both discount sums go through here, so they agree on which values count.
    const size_t quantos = std::min<size_t>(2, beneficio.FSponsorshipValues.size());
    for (size_t i = 0; i < quantos; ++i) fazer(*beneficio.FSponsorshipValues[i]);
}

Currency TaxasAdicionais(const TMerchantPedido& pedido) {
    Currency soma;
    for (const auto& taxa : pedido.FadditionalFees) soma += taxa->Fvalue;
    return soma;
}

// Lets callers loop without testing FPayments. The empty list is static because a reference to it
// is returned and has to outlive the call.
const Lista<TMethods>& MetodosPagamento(const TMerchantPedido& pedido) {
    static const Lista<TMethods> nenhum;
    return pedido.FPayments ? pedido.FPayments->FMethods : nenhum;
}

// The iFood code a payment method's form is looked up by.
std::string CodigoPagamento(const TMethods& metodo) {
    // The type is tested first, so an ONLINE payment gives IFOOD_ONLINE whatever its method.
    // Otherwise cash keeps its method as sent and the rest get the prefix: CREDIT becomes
    // IFOOD_CREDIT.
    return metodo.FType == "ONLINE" ? "IFOOD_ONLINE"
           : Dinheiro(metodo)       ? metodo.FMethod
                                    : "IFOOD_" + metodo.FMethod;
}

// The quantity and unit price of an option's row: a pizza fraction counts its part of the option's
// quantity at the price of the whole pizza.
struct TValoresOpcao {
    Currency quantidade, valor_unitario;
};
// The line's quantity enters once in either case: into the price for a fraction, into the quantity
// otherwise. With parte 0,5 and inteiro 2, one option at 20,00 on a line of 3 gives 0,5 at 120,00,
// which is 60,00 or 3 times 20,00. An ordinary option of quantity 2 on that line gives 6 at its
// own price.
TValoresOpcao ValoresOpcao(const TOptions& opcao, const TItems& linha) {
    const Currency preco = opcao.FUnitPrice + opcao.Faddition;
    if (const auto fracao = FracaoPizza(opcao.FName))
        return {opcao.FQuantity * fracao->parte, preco * fracao->inteiro * linha.FQuantity};
    return {opcao.FQuantity * linha.FQuantity, preco};
}

// A line's or an option's product, as it is looked for and created.
TProdutoPedido Produto(const TItems& linha) {
    return {linha.FexternalCode, linha.Fid, linha.FName, linha.FPrice};
}
// The product carries FPrice as sent; the price of the sale's row is worked out apart, in
// ValoresOpcao, from FUnitPrice and Faddition.
TProdutoPedido Produto(const TOptions& opcao) {
    return {opcao.FexternalCode, opcao.FId, opcao.FName, opcao.FPrice};
}

}  // namespace

// A rehearsal whose results are thrown away: it matters just for the exception it may raise. onde
// is set ahead of each computation so that the handler can name the part at fault. An amount newly
// computed in the import needs its counterpart here, or its overflow would surface in the middle
// of the import.
void ConferirValoresPedido(const TMerchantPedido& pedido) {
    // Every amount the import computes from the order is computed here first; money arithmetic whose
    // result leaves the type's range raises, and the order is refused before anything is written.
    std::string onde;
    try {
        onde = "os totais";
        if (pedido.FTotal) {
            const TTotal& t = *pedido.FTotal;
            (void)(t.FOrderAmount + t.FBenefits);
            (void)(t.FSubTotal + t.FDeliveryFee + t.FAdditionalFees);
        }
        // Sums the sponsors together, whatever their names, while DescontoPedido separates them.
        onde = "os descontos";
        Currency descontos;
        for (const auto& beneficio : pedido.Fbenefits)
            ParaCadaPatrocinio(*beneficio,
                               [&descontos](const TSponsorshipValues& p) { descontos += p.Fvalue; });
        onde = "as taxas adicionais";
        const Currency taxas = TaxasAdicionais(pedido);
        for (const auto& linha : pedido.FItems) {
            onde = "o item " + linha->FName;
            (void)(linha->FUnitPrice * linha->FQuantity);
            for (const auto& opcao : linha->FOptions) {
                onde = "o complemento " + opcao->FName + " do item " + linha->FName;
                // LinhasPedido takes its values from the same function, so the figures checked are
                // the ones written, including the products formed inside it.
                const TValoresOpcao v = ValoresOpcao(*opcao, *linha);
                (void)(v.valor_unitario * v.quantidade);
            }
        }
        // Missing totals count as a zero fee here; they are refused later, when CabecalhoPedido or
        // PagamentosVenda asks for them.
        const Currency taxaEntrega = pedido.FTotal ? pedido.FTotal->FDeliveryFee : Currency();
        for (const auto& metodo : MetodosPagamento(pedido)) {
            onde = "o pagamento " + metodo->FMethod;
            const Currency trocoPara = metodo->Fcash ? metodo->Fcash->FchangeFor : Currency();
            (void)(metodo->FValue - taxaEntrega + descontos + taxas);
            (void)(trocoPara - metodo->FValue);
            (void)(trocoPara - taxaEntrega);
        }
    } catch (const EValorForaDoLimite&) {
        // Just the range error is reworded with the place; other exceptions pass through
        // unchanged.
        throw std::runtime_error("o pedido traz valores fora do limite em " + onde);
    }
}

// The check is tied to the reading, so an order loaded through LerPedido has passed it before
// Integrar starts. An order put into FPedido by other means has not been checked by this route.
std::unique_ptr<TMerchantPedido> LerPedidoMerchant(std::string_view texto) {
    auto pedido = TMerchantPedido::FromJsonString(texto);
    if (pedido) ConferirValoresPedido(*pedido);
    return pedido;
}

// Both texts are emptied first, so a reason left by the previous order is not taken for this one.
// FalharIntegracao also relies on it: an empty FJustificativa tells it that no reason has been
// shown yet.
bool TMerchantIfood::Integrar() {
    FJustificativa.clear();
    FRetorno.clear();
    if (!FPedido) {
        FJustificativa = "Nenhum pedido para integrar";
        return false;
    }
    return ImportarPedido();
}

// Sends the confirmation first and marks the sale after a 202. Marked before the answer, a
// confirmation iFood did not take would look sent and the follow-up would have no cause to repeat
// it.
void TMerchantIfood::VendaIntegrada(bool aceitaAutomatico) {
    if (!aceitaAutomatico) return;
    // One iFood did not take is sent again by the confirmation follow-up (BuscarConfirmacoes).
    if (ConfimarPedido(FPedido->FId) != 202) return;
    try {
        TQuery enviada(FDM.conexao);
        enviada.SQL(FSQL.AtualizarConfirmacaoEnviada());
        enviada.ParamByName("pedido_ifood").AsString(FPedido->FId);
        enviada.ExecSQL();
    } catch (const std::exception& e) {
        // The sale stands; its confirmation is only sent once more.
        GravarLog(std::string("TMerchantIfood.Integrar: ") + e.what(), AreaLogIfood);
    }
}

void TMerchantIfood::FalharIntegracao(const std::string& motivo, int64_t idVenda) {
    // A header that could not be built has said why already.
    const bool mostrar = FJustificativa.empty();
    // The first reason stands. When PreencherVenda has already set one, motivo is not used and
    // mostrar is false, the panel having had the text.
    if (mostrar) FJustificativa = "venda NÃO gerada: " + motivo;
    RegistrarImportacaoDesfeita(FJustificativa, idVenda, FPedido->FDisplayId, mostrar);
}

// Lists each line followed by its own options, in the order's sequence. A product found in two
// lines is listed twice.
std::vector<TProdutoPedido> TMerchantIfood::ProdutosPedido() const {
    std::vector<TProdutoPedido> produtos;
    for (const auto& linha : FPedido->FItems) {
        produtos.push_back(Produto(*linha));
        for (const auto& opcao : linha->FOptions) produtos.push_back(Produto(*opcao));
    }
    return produtos;
}

// Raises when the order has no customer. Without a delivery address, the address fields keep what
// the caller's record held.
void TMerchantIfood::PreencherCliente(TPedidoCliente& cliente) {
    const TCustomer& comprador = Exigir(FPedido->FCustomer, "o cliente");
    cliente.id_empresa = 1;
    cliente.nome_fantasia = comprador.FName;
    cliente.razao = comprador.FName;
    if (comprador.FPhone) cliente.telefone = comprador.FPhone->FNumber + " " + comprador.FPhone->FLocalizer;
    cliente.cpf = comprador.FDocumentNumber;
    if (FPedido->FDelivery && FPedido->FDelivery->FDeliveryAddress) {
        const TDeliveryAddress& endereco = *FPedido->FDelivery->FDeliveryAddress;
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
    }
    cliente.id_ifood = NumeroInteiro(comprador.FId);
}

// Turns an exception, such as Exigir's for a missing part, into false. Keeping the reason in
// FJustificativa here is what stops FalharIntegracao from showing it a second time.
bool TMerchantIfood::PreencherVenda(TIntegracaoPedido& venda) {
    try {
        return TClienteIfood::PreencherVenda(venda);
    } catch (const std::exception& e) {
        FJustificativa = std::string("venda NÃO gerada: ") + e.what();
        ExibirLog(FJustificativa);
        return false;
    }
}

// The total depends on who delivers. Take a subtotal of 50,00, a fee of 8,00, benefits of 5,00 and
// an order amount of 53,00: delivered by the store, the total is 58,00 with 8,00 as delivery;
// collected by iFood's courier, it is 50,00 with no delivery value. Other order types take the
// order amount as it is.
TClienteIfood::TCabecalhoPedido TMerchantIfood::CabecalhoPedido() {
    const TMerchantPedido& pedido = *FPedido;
    TCabecalhoPedido cabecalho;
    // Has to come before the fields below are filled: it also sets FDescontoIFOOD,
    // FTotalDescontoIFood and FOBSBenefits, which would otherwise still describe the previous
    // order.
    const Currency desconto = DescontoPedido();
    const TTotal& totais = Exigir(pedido.FTotal, "os totais");
    const TCustomer& comprador = Exigir(pedido.FCustomer, "o cliente");

    std::string notaMesa;
    if (pedido.FOrderType == "DELIVERY") {
        const TDelivery& entrega = Exigir(pedido.FDelivery, "os dados de entrega");
        cabecalho.DeliveryDateTime = entrega.FDeliveryDateTime;
        if (entrega.FDeliveredBy != "IFOOD") {
            cabecalho.entrega = totais.FDeliveryFee;
            // Adding the benefits back gives the amount before discounts; the discount goes
            // separately, in descontoTotal.
            cabecalho.total = totais.FOrderAmount + totais.FBenefits;
            cabecalho.taxaEntrega = true;
        } else {
            // iFood's courier collects the order at the counter.
            cabecalho.total = totais.FSubTotal;
            cabecalho.retiradaBalcao = true;
        }
    } else {
        cabecalho.entrega = totais.FDeliveryFee;
        cabecalho.total = totais.FOrderAmount;
        cabecalho.retiradaBalcao = true;
        // The extra information serves as a table note just for orders that are neither delivery
        // nor takeout and are tied to a table or to dining in.
        if (pedido.FOrderType != "TAKEOUT" &&
            ((pedido.Findoor && pedido.Findoor->FMode == "TABLE") || pedido.FdineIn))
            notaMesa = " ," + pedido.FExtraInfo;
    }

    cabecalho.cpfCliente = comprador.FDocumentNumber;
    // With iFood's courier the total leaves the fee out, so the store's discount on that fee has
    // nothing to lower and is taken off again. A store discount of 10,00 with 3,00 of it on the
    // fee leaves 7,00. When the store delivers, zero is subtracted.
    cabecalho.descontoTotal = desconto - DescontoTaxaEntregaRestaurante();
    cabecalho.descontoIfood = FDescontoIFOOD;
    cabecalho.totalDescontoIfood = FTotalDescontoIFood;
    cabecalho.taxasAdicionais = TaxasAdicionais(pedido);

    // The parts follow a fixed order: phone, card or wallet brand with the payment type, table
    // note and discount summary. A phone 0800 and a VISA card paid online start it as "0800, PGTO
    // Bandeira: VISA ONLINE".
    std::string observacao = comprador.FPhone ? comprador.FPhone->FNumber : "";
    for (const auto& metodo : MetodosPagamento(pedido)) {
        if (metodo->FCard) observacao += ", PGTO Bandeira: " + metodo->FCard->FBrand + " " + metodo->FType;
        if (metodo->Fwallet) observacao += ", PGTO Bandeira: " + metodo->Fwallet->Fname + " " + metodo->FType;
    }
    observacao += " " + notaMesa;
    if (!FOBSBenefits.empty()) observacao += " Desconto: " + FOBSBenefits;
    cabecalho.observacao = observacao;

    cabecalho.confirmado = Fconfirmado;
    // The schedule is required just for a scheduled order; for others agendamento keeps its
    // initial value.
    if (pedido.FOrderTiming == "SCHEDULED")
        cabecalho.agendamento = Exigir(pedido.Fschedule, "o agendamento").FdeliveryDateTimeStart;
    const TMerchant& loja = Exigir(pedido.FMerchant, "a loja");
    cabecalho.nomeLoja = loja.FName;
    cabecalho.merchantId = loja.FId;
    return cabecalho;
}

// Starts from zero because the same object handles one order after another. With IFOOD 5,00 and
// MERCHANT 3,00 it returns 3,00 and leaves 5,00 in FTotalDescontoIFood. A sponsor with another
// name appears in the summary but in neither total, and values of zero or less stay out of the
// summary.
Currency TMerchantIfood::DescontoPedido() {
    FTotalDesconto = Currency();
    FTotalDescontoIFood = Currency();
    FDescontoIFOOD = "0";
    std::string resumo;
    for (const auto& beneficio : FPedido->Fbenefits) {
        ParaCadaPatrocinio(*beneficio, [&](const TSponsorshipValues& patrocinio) {
            if (patrocinio.Fname == "IFOOD") {
                FTotalDescontoIFood += patrocinio.Fvalue;
                FDescontoIFOOD = "1";
            }
            if (patrocinio.Fname == "MERCHANT") FTotalDesconto += patrocinio.Fvalue;
            if (patrocinio.Fvalue > Currency())
                resumo += patrocinio.Fname + " " + regional::Numero(patrocinio.Fvalue, 2) + ", ";
        });
    }
    FOBSBenefits = resumo;
    return FTotalDesconto;
}

// Zero when the store delivers, since the fee is then part of the sale and its discount stays with
// the others. It changes no field, so CabecalhoPedido and PagamentosVenda can both call it, in
// whatever order.
Currency TMerchantIfood::DescontoTaxaEntregaRestaurante() {
    if (FPedido->FDelivery && FPedido->FDelivery->FDeliveredBy == "MERCHANT") return Currency();
    Currency soma;
    for (const auto& beneficio : FPedido->Fbenefits) {
        if (beneficio->FTarget != "DELIVERY_FEE") continue;
        ParaCadaPatrocinio(*beneficio, [&soma](const TSponsorshipValues& patrocinio) {
            if (patrocinio.Fname == "MERCHANT") soma += patrocinio.Fvalue;
        });
    }
    return soma;
}

std::string TMerchantIfood::NotasDoPedido() const {
    const TMerchantPedido& pedido = *FPedido;
    std::vector<std::string> notas;
    // Drops a note without text, so the result has no bare labels: a pickup code 1234 and the
    // extra information "sem cebola" give "Código de retirada: 1234 | Obs: sem cebola".
    auto nota = [&notas](const std::string& rotulo, const std::string& texto) {
        if (!texto.empty()) notas.push_back(rotulo + texto);
    };
    if (pedido.FDelivery) nota("Código de retirada: ", pedido.FDelivery->FpickupCode);
    nota("Obs: ", pedido.FExtraInfo);
    if (pedido.FDelivery) nota("Obs entrega: ", pedido.FDelivery->Fobservations);
    if (pedido.Ftakeout) nota("Obs retirada: ", pedido.Ftakeout->Fobservations);
    for (const Tindoor* mesa : {pedido.Findoor.get(), pedido.FdineIn.get()})
        if (mesa) nota("Obs mesa: ", mesa->FObservations);
    if (pedido.FOrderTiming == "SCHEDULED") {
        // Times go through HoraDaLoja before formatting, or the kitchen would read them in UTC. In
        // the pattern mm is the month and nn the minutes.
        auto hora = [](TDateTime utc) { return FormatarDataHora("dd/mm hh:nn", HoraDaLoja(utc)); };
        nota("Iniciar preparo: ", hora(pedido.FPreparationStartDateTime));
        if (pedido.Fschedule) nota("Entregar até: ", hora(pedido.Fschedule->FdeliveryDateTimeEnd));
    }
    std::string texto;
    for (const std::string& n : notas) texto += (texto.empty() ? "" : " | ") + n;
    return texto;
}

std::vector<TClienteIfood::TLinhaPedido> TMerchantIfood::LinhasPedido() const {
    std::vector<TLinhaPedido> linhas;
    for (const auto& item : FPedido->FItems) {
        // The reference is used within this turn of the loop alone; the next emplace_back may move
        // the lines and leave it dangling.
        TLinhaPedido& linha = linhas.emplace_back();
        linha.produto = Produto(*item);
        linha.quantidade = item->FQuantity;
        linha.valor_unitario = item->FUnitPrice;
        linha.obs = item->Fobservations;
        for (const auto& opcao : item->FOptions) {
            // The line goes along because its quantity is part of the option's quantity or price.
            const TValoresOpcao valores = ValoresOpcao(*opcao, *item);
            linha.opcoes.push_back({Produto(*opcao), valores.quantidade, valores.valor_unitario, ""});
        }
    }
    // The kitchen ticket and the courier see the order's own notes with its first line, before the
    // line's note.
    if (const std::string notas = NotasDoPedido(); !notas.empty() && !linhas.empty())
        linhas.front().obs = notas + (linhas.front().obs.empty() ? "" : " | " + linhas.front().obs);
    return linhas;
}

// False without delivery data, and the payments then keep the fee.
bool TMerchantIfood::EntregaPeloIfood() const {
    return FPedido->FDelivery && FPedido->FDelivery->FDeliveredBy == "IFOOD";
}

// Brings the payments in line with the total of CabecalhoPedido. On a courier's order paid by card
// with 55,00, a fee of 8,00 and a store share of 3,00 in the fee's discount give 55,00 - 8,00 +
// 3,00 = 50,00, the subtotal. A second method keeps its full value.
std::vector<TPagamentoVenda> TMerchantIfood::PagamentosVenda() {
    const Currency taxaEntrega = Exigir(FPedido->FTotal, "os totais").FDeliveryFee;
    const bool peloIfood = EntregaPeloIfood();
    std::vector<TPagamentoPedido> pagamentos;
    for (const auto& metodo : MetodosPagamento(*FPedido)) {
        // The courier's fee belongs to the order once: the first method bears it, as it bears the
        // additional fees, so that two methods do not fall short of the sale by the fee.
        const bool descontaTaxa = peloIfood && pagamentos.empty();
        // descontaTaxa must be worked out before this line, since the list is no longer empty
        // afterwards.
        TPagamentoPedido& pagamento = pagamentos.emplace_back();
        pagamento.codigo = CodigoPagamento(*metodo);
        const Currency valor = metodo->FValue;
        const Currency trocoPara = metodo->Fcash ? metodo->Fcash->FchangeFor : Currency();
        if (!Dinheiro(*metodo)) {
            pagamento.valor = descontaTaxa ? valor - taxaEntrega + DescontoTaxaEntregaRestaurante() : valor;
        } else if (trocoPara > Currency()) {
            // The payment is recorded as the money handed over, with the change beside it: 58,00
            // to pay with change for 100,00 gives a value of 100,00 and a change of 42,00.
            pagamento.troco = trocoPara - valor;
            pagamento.valor = descontaTaxa ? trocoPara - taxaEntrega : trocoPara;
        } else {
            pagamento.valor = descontaTaxa ? valor - taxaEntrega : valor;
        }
        pagamento.code = metodo->FType;
        pagamento.descricao = metodo->FType;
    }
    return PagamentosComFormas(pagamentos, TaxasAdicionais(*FPedido));
}

// Uses the same code function and the same sequence as PagamentosVenda, so the codes listed here
// are those its payments carry. Two methods with one code list it twice.
std::vector<std::string> TMerchantIfood::CodigosPagamento() const {
    std::vector<std::string> codigos;
    for (const auto& metodo : MetodosPagamento(*FPedido)) codigos.push_back(CodigoPagamento(*metodo));
    return codigos;
}

}  // namespace pedivia
