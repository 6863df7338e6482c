// Merchant API answers read into their records: a full order, the event list and the store status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ifood/merchant_credencial.h"
#include "ifood/merchant_pedido.h"
#include "ifood/merchant_polling.h"
#include "ifood/merchant_status.h"
#include "ifood/pos_api_credencial.h"
#include "ifood/user_code.h"

namespace pedivia {
namespace {

using namespace merchant;

// Checks that JSON answers from iFood's Merchant API become the program's records with the values,
// blanks and nulls the rest of the code relies on. The order tests share one stored order, read
// afresh before each test; the others build short JSON texts in place. Single records go through a
// static reader that either returns an owned object or throws EJsonRegistro. LerEventosPolling
// works one level up: it splits an event list into records it could read and entries it could not,
// so one bad entry does not lose the rest. Credentials and the store status are checked the same
// way, down to what a blank or missing member becomes.
std::string LerFixture(const std::string& nome) {
    // Binary mode keeps the bytes as stored, with no newline translation. A file that cannot be
    // opened raises nothing here: the function then returns an empty text, and the trouble first
    // shows where that text is parsed.
    std::ifstream arquivo(std::string(PEDIVIA_FIXTURES) + "/ifood/" + nome, std::ios::binary);
    std::stringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

// Amounts are built from decimal text instead of a double, so a value such as 34.95 never passes
// through binary floating point before being compared.
Currency M(const char* texto) {
    return Currency::DeTexto(texto).value();
}

// Seconds and milliseconds default to zero, so a time known only to the minute can be written with
// five arguments.
TDateTime Utc(int ano, int mes, int dia, int hora, int minuto, int segundo = 0, int ms = 0) {
    return TDateTime::Codificar(ano, mes, dia, hora, minuto, segundo, ms);
}

// GoogleTest builds a new fixture object for each TEST_F, so every test gets its own parsed order
// and cannot disturb another one.
class PedidoCompleto : public ::testing::Test {
protected:
    void SetUp() override {
        texto = LerFixture("pedido_completo.json");
        pedido = TMerchantPedido::FromJsonString(texto);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests below
        // can dereference pedido without checking it again.
        ASSERT_NE(pedido, nullptr);
    }
    std::string texto;
    std::unique_ptr<TMerchantPedido> pedido;
};

TEST_F(PedidoCompleto, Cabecalho) {
    EXPECT_EQ(pedido->FId, "6f1c3a52-8f0e-4a4b-9c1e-2d7b5e9a0c11");
    EXPECT_EQ(pedido->FDisplayId, "4821");
    // The milliseconds must survive the reading: 33.512 seconds is expected as 33 and 512, not
    // rounded to a whole second.
    EXPECT_EQ(pedido->FCreatedAt, Utc(2024, 5, 10, 1, 12, 33, 512));
    EXPECT_EQ(pedido->FOrderType, "DELIVERY");
    EXPECT_EQ(pedido->FOrderTiming, "SCHEDULED");
    EXPECT_EQ(pedido->FSalesChannel, "IFOOD");
    EXPECT_TRUE(pedido->FIsTest);
    EXPECT_EQ(pedido->FPreparationStartDateTime, Utc(2024, 5, 10, 1, 15));
    EXPECT_EQ(pedido->FExtraInfo, "Sem cebola, por favor");

    // Nested blocks may be null, so each one is asserted before it is dereferenced. ASSERT leaves
    // the test at that point, where EXPECT would go on into a null dereference.
    ASSERT_TRUE(pedido->Fschedule);
    EXPECT_EQ(pedido->Fschedule->FdeliveryDateTimeStart, Utc(2024, 5, 10, 1, 30));
    EXPECT_EQ(pedido->Fschedule->FdeliveryDateTimeEnd, Utc(2024, 5, 10, 2, 0)) << "the zone converts to UTC";

    ASSERT_TRUE(pedido->FMerchant);
    EXPECT_EQ(pedido->FMerchant->FId, "b9f2e1d0-7c6b-4a59-8e3d-1f2a3b4c5d6e");
    EXPECT_EQ(pedido->FMerchant->FName, "Pizzaria Bom Sabor");
    EXPECT_EQ(pedido->FMerchant->FShortId, "98765");
    ASSERT_TRUE(pedido->FMerchant->FAddress);
    const TAddress& loja = *pedido->FMerchant->FAddress;
    EXPECT_EQ(loja.FStreetName, "Avenida Paulista");
    EXPECT_EQ(loja.FStreetNumber, "1000");
    EXPECT_EQ(loja.FFormattedAddress, "Avenida Paulista, 1000");
    EXPECT_EQ(loja.FNeighborhood, "Bela Vista");
    EXPECT_EQ(loja.FPostalCode, "01310100");
    EXPECT_EQ(loja.FCity, "São Paulo");
    EXPECT_EQ(loja.FState, "SP");
    EXPECT_EQ(loja.FCountry, "BR");
}

// The stored order carries delivery, takeout and indoor blocks together although its type is
// DELIVERY. The reader fills each block that is present and does not choose among them by order
// type, so one order covers all three.
TEST_F(PedidoCompleto, EntregaRetiradaEMesa) {
    ASSERT_TRUE(pedido->FDelivery);
    const TDelivery& entrega = *pedido->FDelivery;
    EXPECT_EQ(entrega.FMode, "DEFAULT");
    EXPECT_EQ(entrega.FDeliveredBy, "MERCHANT");
    EXPECT_EQ(entrega.FDeliveryDateTime, "2024-05-10T01:52:33.512Z") << "kept as received";
    ASSERT_TRUE(entrega.FDeliveryAddress);
    const TDeliveryAddress& endereco = *entrega.FDeliveryAddress;
    EXPECT_EQ(endereco.FStreetName, "Rua das Flores");
    EXPECT_EQ(endereco.FStreetNumber, "123");
    EXPECT_EQ(endereco.FFormattedAddress, "Rua das Flores, 123");
    EXPECT_EQ(endereco.FNeighborhood, "Centro");
    EXPECT_EQ(endereco.Fcomplement, "Apto 12");
    EXPECT_EQ(endereco.FReference, "Perto da praça");
    EXPECT_EQ(endereco.FPostalCode, "01001000");
    EXPECT_EQ(endereco.FCity, "São Paulo");
    EXPECT_EQ(endereco.FState, "SP");
    EXPECT_EQ(endereco.FCountry, "BR");
    ASSERT_TRUE(endereco.FCoordinates);
    // Coordinates are plain doubles, so they are compared with GoogleTest's tolerance of a few
    // units in the last place instead of bit for bit.
    EXPECT_DOUBLE_EQ(endereco.FCoordinates->FLatitude, -23.55052);
    EXPECT_DOUBLE_EQ(endereco.FCoordinates->FLongitude, -46.633308);

    ASSERT_TRUE(pedido->Ftakeout);
    EXPECT_EQ(pedido->Ftakeout->Fmode, "DEFAULT");
    EXPECT_EQ(pedido->Ftakeout->FtakeoutDateTime, "2024-05-10T01:40:00.000Z");
    EXPECT_EQ(pedido->Ftakeout->Fobservations, "Retirar no balcão");

    ASSERT_TRUE(pedido->Findoor);
    EXPECT_EQ(pedido->Findoor->FMode, "TABLE");
    EXPECT_EQ(pedido->Findoor->FTable, "12");
    // The indoor block holds a parsed TDateTime, while the member of the same name in the delivery
    // block is text. Code that handles both cannot treat them alike.
    EXPECT_EQ(pedido->Findoor->FDeliveryDateTime, Utc(2024, 5, 10, 1, 45));
    EXPECT_EQ(pedido->Findoor->FObservations, "Mesa da janela");
}

TEST_F(PedidoCompleto, Cliente) {
    ASSERT_TRUE(pedido->FCustomer);
    const TCustomer& cliente = *pedido->FCustomer;
    // The customer id is text even though it holds only digits, whereas the order count below is
    // compared as a number.
    EXPECT_EQ(cliente.FId, "3582674");
    EXPECT_EQ(cliente.FName, "João da Silva");
    EXPECT_EQ(cliente.FDocumentNumber, "12345678909");
    EXPECT_EQ(cliente.FOrdersCountOnRestaurant, 3);
    ASSERT_TRUE(cliente.FPhone);
    EXPECT_EQ(cliente.FPhone->FNumber, "0800 705 0500");
    EXPECT_EQ(cliente.FPhone->FLocalizer, "12345678");
    // The expiry of the phone localizer stays as text, like the delivery time, so whoever needs to
    // compare it with a clock must parse it first.
    EXPECT_EQ(cliente.FPhone->FLocalizerExpiration, "2024-05-10T04:12:33.512Z");
}

TEST_F(PedidoCompleto, ItensComOpcoes) {
    // The size is asserted before any indexing, since operator[] on a vector does no bounds check.
    ASSERT_EQ(pedido->FItems.size(), 2u);
    const TItems& pizza = *pedido->FItems[0];
    EXPECT_EQ(pizza.FIndex, 1);
    EXPECT_EQ(pizza.Fid, "a1b2c3d4-0001-4000-8000-000000000001");
    EXPECT_EQ(pizza.FName, "Pizza Grande Meio a Meio");
    EXPECT_EQ(pizza.FexternalCode, "101");
    EXPECT_EQ(pizza.FUnit, "UN");
    EXPECT_EQ(pizza.FQuantity, M("1"));
    // This item has no price of its own: the unit price is zero and the whole amount comes from
    // its options, 34.95 + 39.95 = 74.90. Code that reads only FUnitPrice or FPrice would sell the
    // pizza for nothing.
    EXPECT_EQ(pizza.FUnitPrice, Currency());
    EXPECT_EQ(pizza.FOptionsPrice, M("74.90"));
    EXPECT_EQ(pizza.FTotalPrice, M("74.90"));
    EXPECT_EQ(pizza.FPrice, Currency());
    EXPECT_EQ(pizza.Fobservations, "Bem assada");
    EXPECT_FALSE(pizza.Fitem_nao_vinculado);

    ASSERT_EQ(pizza.FOptions.size(), 2u);
    const TOptions& calabresa = *pizza.FOptions[0];
    EXPECT_EQ(calabresa.FIndex, 1);
    EXPECT_EQ(calabresa.FId, "a1b2c3d4-0002-4000-8000-000000000002");
    EXPECT_EQ(calabresa.FName, "1/2 Calabresa");
    EXPECT_EQ(calabresa.FexternalCode, "201");
    EXPECT_EQ(calabresa.FUnit, "UN");
    EXPECT_EQ(calabresa.FQuantity, M("1"));
    EXPECT_EQ(calabresa.FUnitPrice, M("34.95"));
    EXPECT_EQ(calabresa.Faddition, Currency());
    EXPECT_EQ(calabresa.FPrice, M("34.95"));
    EXPECT_FALSE(calabresa.Fitem_nao_vinculado);
    const TOptions& marguerita = *pizza.FOptions[1];
    EXPECT_EQ(marguerita.FIndex, 2);
    EXPECT_EQ(marguerita.FName, "1/2 Marguerita");
    EXPECT_EQ(marguerita.FUnitPrice, M("37.45"));
    // The addition is separate from the unit price and already included in the option's price:
    // 37.45 + 2.50 = 39.95.
    EXPECT_EQ(marguerita.Faddition, M("2.5"));
    EXPECT_EQ(marguerita.FPrice, M("39.95"));

    const TItems& refri = *pedido->FItems[1];
    EXPECT_EQ(refri.FIndex, 2);
    EXPECT_EQ(refri.FName, "Refrigerante Lata");
    EXPECT_EQ(refri.FexternalCode, "");
    EXPECT_EQ(refri.FQuantity, M("2"));
    EXPECT_EQ(refri.FUnitPrice, M("6"));
    // For an item without options the total is quantity times unit price, 2 x 6 = 12, and here
    // FPrice carries that same amount, unlike in the pizza above.
    EXPECT_EQ(refri.FTotalPrice, M("12"));
    EXPECT_EQ(refri.FPrice, M("12"));
    EXPECT_EQ(refri.Fobservations, "") << "a null member stays empty";
    EXPECT_TRUE(refri.FOptions.empty()) << "a null list stays empty";
}

TEST_F(PedidoCompleto, DescontosTaxasETotais) {
    ASSERT_EQ(pedido->Fbenefits.size(), 2u);
    const TBenefits& cupom = *pedido->Fbenefits[0];
    EXPECT_EQ(cupom.FValue, M("10"));
    EXPECT_EQ(cupom.FTarget, "CART");
    EXPECT_EQ(cupom.FTargetId, "");
    // The sponsors' shares add up to the benefit: 7.50 from IFOOD and 2.50 from MERCHANT make the
    // 10.00 of this coupon.
    ASSERT_EQ(cupom.FSponsorshipValues.size(), 2u);
    EXPECT_EQ(cupom.FSponsorshipValues[0]->Fname, "IFOOD");
    EXPECT_EQ(cupom.FSponsorshipValues[0]->Fvalue, M("7.5"));
    EXPECT_EQ(cupom.FSponsorshipValues[1]->Fname, "MERCHANT");
    EXPECT_EQ(cupom.FSponsorshipValues[1]->Fvalue, M("2.5"));
    const TBenefits& taxa = *pedido->Fbenefits[1];
    EXPECT_EQ(taxa.FTarget, "DELIVERY_FEE");
    EXPECT_EQ(taxa.FTargetId, "taxa");
    EXPECT_EQ(taxa.FValue, M("5"));
    ASSERT_EQ(taxa.FSponsorshipValues.size(), 2u);
    // A sponsor that pays nothing still has its entry, with a zero value, so the list must not be
    // read as naming only those who pay.
    EXPECT_EQ(taxa.FSponsorshipValues[0]->Fvalue, Currency());
    EXPECT_EQ(taxa.FSponsorshipValues[1]->Fvalue, M("5"));

    ASSERT_EQ(pedido->FadditionalFees.size(), 1u);
    EXPECT_EQ(pedido->FadditionalFees[0]->Ftype, "SMALL_ORDER_FEE");
    EXPECT_EQ(pedido->FadditionalFees[0]->Fvalue, M("0.99"));

    ASSERT_TRUE(pedido->FTotal);
    EXPECT_EQ(pedido->FTotal->FSubTotal, M("86.9"));
    EXPECT_EQ(pedido->FTotal->FDeliveryFee, M("8"));
    // The total of the benefits is positive, 10.00 + 5.00 = 15.00, so it has to be subtracted when
    // the order amount is worked out.
    EXPECT_EQ(pedido->FTotal->FBenefits, M("15"));
    EXPECT_EQ(pedido->FTotal->FOrderAmount, M("80.89"));
    EXPECT_EQ(pedido->FTotal->FAdditionalFees, M("0.99"));
}

TEST_F(PedidoCompleto, Pagamentos) {
    ASSERT_TRUE(pedido->FPayments);
    const TPayments& pagamentos = *pedido->FPayments;
    EXPECT_TRUE(pagamentos.FPrepaid) << "iFood sends the prepaid amount";
    // The pending amount is what the two methods not prepaid add up to, 20.89 + 40.00 = 60.89.
    // With the 20.00 already paid online it makes the order amount of 80.89.
    EXPECT_EQ(pagamentos.Fpending, M("60.89"));
    ASSERT_EQ(pagamentos.FMethods.size(), 3u);

    const TMethods& carteira = *pagamentos.FMethods[0];
    EXPECT_EQ(carteira.FValue, M("20"));
    EXPECT_EQ(carteira.FCurrency, "BRL");
    EXPECT_EQ(carteira.FMethod, "DIGITAL_WALLET");
    EXPECT_EQ(carteira.FType, "ONLINE");
    EXPECT_TRUE(carteira.FPrepaid);
    ASSERT_TRUE(carteira.Fwallet);
    EXPECT_EQ(carteira.Fwallet->Fname, "APPLE_PAY");
    // Of wallet, card and cash, the blocks a method does not have stay null, so code must test the
    // one it wants before using it.
    EXPECT_FALSE(carteira.FCard);
    EXPECT_FALSE(carteira.Fcash);

    const TMethods& cartao = *pagamentos.FMethods[1];
    EXPECT_EQ(cartao.FValue, M("20.89"));
    EXPECT_EQ(cartao.FMethod, "CREDIT");
    EXPECT_EQ(cartao.FType, "OFFLINE");
    EXPECT_FALSE(cartao.FPrepaid);
    ASSERT_TRUE(cartao.FCard);
    EXPECT_EQ(cartao.FCard->FBrand, "VISA");

    const TMethods& dinheiro = *pagamentos.FMethods[2];
    EXPECT_EQ(dinheiro.FValue, M("40"));
    EXPECT_EQ(dinheiro.FMethod, "CASH");
    ASSERT_TRUE(dinheiro.Fcash);
    // FchangeFor is 50 for a payment of 40, so it is the amount the customer will hand over and
    // not the change itself, which would be 10.
    EXPECT_EQ(dinheiro.Fcash->FchangeFor, M("50"));
}

TEST_F(PedidoCompleto, EscritoELidoDeNovoFicaIgual) {
    const std::string escrito = pedido->ToJsonString();
    auto relido = TMerchantPedido::FromJsonString(escrito);
    ASSERT_NE(relido, nullptr);
    // The comparison is between two written texts, not with the stored file: the prepaid amount
    // becomes a boolean on reading and is written as true, so the first writing already differs
    // from what iFood sent. From then on reading and writing must change nothing.
    EXPECT_EQ(relido->ToJsonString(), escrito);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test. It fixes the order of the members and that the pending amount is written as a number,
    // 60.89, without quotes.
    EXPECT_EQ(escrito.rfind(R"({"payments":{"pending":60.89,"prepaid":true,"methods":[)", 0), 0u) << escrito;
}

// Members absent from the answer are no error: an absent object stays null and an absent list
// stays empty, so loops over benefits and fees need no extra check.
TEST(PedidoMerchant, SemEntregaDescontosETaxas) {
    auto pedido = TMerchantPedido::FromJsonString(
        R"({"id":"1","displayId":"7","orderType":"TAKEOUT","items":[{"name":"Pastel","quantity":1}]})");
    ASSERT_NE(pedido, nullptr);
    EXPECT_FALSE(pedido->FDelivery);
    EXPECT_TRUE(pedido->Fbenefits.empty());
    EXPECT_TRUE(pedido->FadditionalFees.empty());
    ASSERT_EQ(pedido->FItems.size(), 1u);
    EXPECT_EQ(pedido->FItems[0]->FName, "Pastel");
}

TEST(PedidoMerchant, PedidoIlegivelNaoDevolveRegistro) {
    std::string texto = LerFixture("pedido_completo.json");
    // 13 is the length of the text searched for, and the spacing must match the stored file
    // exactly. If it were not found, replace would throw std::out_of_range outside the
    // EXPECT_THROW below and the test would fail, instead of passing on an unchanged order.
    texto.replace(texto.find("\"quantity\": 2"), 13, "\"quantity\": \"duas\"");
    // One unreadable quantity rejects the whole order: an exception is thrown and no partly filled
    // record is returned.
    EXPECT_THROW(TMerchantPedido::FromJsonString(texto), EJsonRegistro);
}

TEST(PollingMerchant, EventosEmbrulhados) {
    const std::string lista =
        R"([{"id":"ev-1","code":"PLC","fullCode":"PLACED","orderId":"ord-1",)"
        R"("merchantId":"m-1","createdAt":"2024-05-10T01:12:40.120Z","salesChannel":"IFOOD"},)"
        R"({"id":"ev-2","code":"CAN","fullCode":"CANCELLED","orderId":"ord-2",)"
        R"("correlationId":"corr-2","createdAt":"2024-05-10T01:20:00Z",)"
        R"("metadata":{"CANCEL_STAGE":"[PREPARING]","ORIGIN":"IfoodGatewayAgent",)"
        R"("CANCEL_CODE":"506","TIMEOUT_EVENT":false,"CANCEL_ORIGIN":"RESTAURANT",)"
        R"("CANCEL_USER":"Loja","CANCEL_REASON":"Problemas de sistema",)"
        R"("CANCELLATION_REQUESTED_EVENT_ID":"ev-0","CANCELLATION_OCCURRENCE":)"
        R"({"RESTAURANT":{"FINANCIAL_OCCURRENCE":"CANCELED","PAYMENT_TYPE":"NONE"}}}}])";
    // The events come as a bare array while the record is read from an object, so the list is
    // wrapped under "items" first.
    auto polling = TMerchantPolling::FromJsonString("{\"items\":" + lista + "}");
    ASSERT_NE(polling, nullptr);
    ASSERT_EQ(polling->FItems.size(), 2u);
    const TItemPedidos& colocado = *polling->FItems[0];
    EXPECT_EQ(colocado.FId, "ev-1");
    EXPECT_EQ(colocado.FCode, "PLC");
    EXPECT_EQ(colocado.FfullCode, "PLACED");
    EXPECT_EQ(colocado.ForderId, "ord-1");
    EXPECT_EQ(colocado.FCreatedAt, Utc(2024, 5, 10, 1, 12, 40, 120));
    // The first event has no metadata, so the pointer is null; only an event that brings the block
    // gets one.
    EXPECT_FALSE(colocado.FMetaData);

    const TItemPedidos& cancelado = *polling->FItems[1];
    EXPECT_EQ(cancelado.FfullCode, "CANCELLED");
    EXPECT_EQ(cancelado.FCorrelationId, "corr-2");
    ASSERT_TRUE(cancelado.FMetaData);
    const TMetaData& meta = *cancelado.FMetaData;
    EXPECT_EQ(meta.FCANCEL_CODE, "506");
    EXPECT_EQ(meta.FCANCEL_STAGE, "[PREPARING]");
    EXPECT_EQ(meta.FCANCEL_ORIGIN, "RESTAURANT");
    EXPECT_EQ(meta.FCANCEL_USER, "Loja");
    EXPECT_EQ(meta.FCANCEL_REASON, "Problemas de sistema");
    EXPECT_EQ(meta.FCANCELLATION_REQUESTED_EVENT_ID, "ev-0");
    EXPECT_FALSE(meta.FTIMEOUT_EVENT);
    ASSERT_TRUE(meta.FCANCELLATION_OCCURRENCE);
    // The occurrence names only RESTAURANT, so the CONSUMER side is null and must be tested
    // separately.
    EXPECT_FALSE(meta.FCANCELLATION_OCCURRENCE->FCONSUMER);
    ASSERT_TRUE(meta.FCANCELLATION_OCCURRENCE->FRESTAURANT);
    EXPECT_EQ(meta.FCANCELLATION_OCCURRENCE->FRESTAURANT->FFINANCIAL_OCCURRENCE, "CANCELED");
    EXPECT_EQ(meta.FCANCELLATION_OCCURRENCE->FRESTAURANT->FPAYMENT_TYPE, "NONE");
}

// One event whose text cannot be read must not keep the others of the same answer from being handled.
TEST(PollingMerchant, EventoIlegivelFicaDeLadoEOsOutrosSaoLidos) {
    // The six entries part as follows: ev-2 and ev-3 are read; ev-1 (bad boolean), ev-4 (a date
    // out of range) and the loose text are set aside; the null is dropped and appears in neither
    // list. That makes two read and three unreadable.
    const std::string lista =
        R"([{"id":"ev-1","fullCode":"CANCELLED","orderId":"ord-1","metadata":{"TIMEOUT_EVENT":"talvez"}},)"
        R"(null,)"
        R"({"id":"ev-2","code":"PLC","fullCode":"PLACED","orderId":"ord-2"},)"
        R"({"id":"ev-3","fullCode":"CANCELLED","orderId":"ord-3","metadata":{"TIMEOUT_EVENT":"true"}},)"
        R"({"id":"ev-4","createdAt":1e300},)"
        R"("não é evento"])";
    const TEventosPolling lido = LerEventosPolling(lista);
    ASSERT_EQ(lido.lidos->FItems.size(), 2u);
    EXPECT_EQ(lido.lidos->FItems[0]->FId, "ev-2");
    EXPECT_EQ(lido.lidos->FItems[1]->FId, "ev-3");
    ASSERT_TRUE(lido.lidos->FItems[1]->FMetaData);
    EXPECT_TRUE(lido.lidos->FItems[1]->FMetaData->FTIMEOUT_EVENT) << "\"true\" as text is true";
    ASSERT_EQ(lido.ilegiveis.size(), 3u);
    // The text of a refused event is kept along with the reason, so it can still be identified
    // when no record exists.
    EXPECT_NE(lido.ilegiveis[0].texto.find("ev-1"), std::string::npos);
    EXPECT_NE(lido.ilegiveis[0].motivo.find("'talvez' is not a valid boolean value"), std::string::npos);
    EXPECT_NE(lido.ilegiveis[1].motivo.find("is not a valid date and time"), std::string::npos);
    EXPECT_EQ(lido.ilegiveis[2].motivo, "The input value is not a valid Object");

    // Here the answer itself is not a readable list: an object, a truncated array and bytes that
    // are not valid UTF-8. No single event can be set aside, so the call throws, and a caller must
    // handle this apart from ilegiveis.
    for (const char* naoLista : {"{\"id\":\"ev-1\"}", "[{\"id\":", "\xff\xfe[]"})
        EXPECT_THROW(LerEventosPolling(naoLista), EJsonRegistro) << naoLista;
    // An empty list is a normal answer with no events: lidos is still a valid object and nothing
    // is thrown.
    EXPECT_TRUE(LerEventosPolling("[]").lidos->FItems.empty());
}

// An order id that would change the request path is set aside as unreadable, not fetched.
TEST(PollingMerchant, OrderIdForaDoSegmentoFicaIlegivel) {
    const std::string lista = R"([{"id":"ev-1","fullCode":"PLACED","orderId":"../../merchant/v1.0/x"},)"
                              R"({"id":"ev-2","fullCode":"PLACED","orderId":"ord 2"},)"
                              R"({"id":"ev-3","fullCode":"PLACED","orderId":"ord-3_a"}])";
    // Slashes and dots in the first id and the space in the second get those events refused, while
    // letters, digits, a hyphen and an underscore pass, as in ord-3_a.
    const TEventosPolling lido = LerEventosPolling(lista);
    ASSERT_EQ(lido.lidos->FItems.size(), 1u);
    EXPECT_EQ(lido.lidos->FItems[0]->ForderId, "ord-3_a");
    ASSERT_EQ(lido.ilegiveis.size(), 2u);
    EXPECT_EQ(lido.ilegiveis[0].id, "ev-1");
    // The reason quotes the refused value as it came, and the event's own id is still available
    // beside it.
    EXPECT_EQ(lido.ilegiveis[0].motivo, "orderId inválido: ../../merchant/v1.0/x");
    EXPECT_EQ(lido.ilegiveis[1].id, "ev-2");
}

// iFood may list events out of order: they are handled oldest first, those of one moment as listed;
// an unreadable event keeps its id when that much can be read.
TEST(PollingMerchant, EventosOrdenadosPorCriacaoEmpatesComoVieram) {
    // The list arrives as c, b, b2, a and must come out as a, b, b2, c. Since b and b2 have the
    // same instant, only a stable order keeps CONFIRMED ahead of CONCLUDED.
    const TEventosPolling lido = LerEventosPolling(
        R"([{"id":"c","fullCode":"CANCELLED","createdAt":"2024-05-10T15:00:02.000Z"},)"
        R"({"id":"b","fullCode":"CONFIRMED","createdAt":"2024-05-10T15:00:01.000Z"},)"
        R"({"id":"b2","fullCode":"CONCLUDED","createdAt":"2024-05-10T15:00:01.000Z"},)"
        R"({"id":"a","fullCode":"PLACED","createdAt":"2024-05-10T15:00:00.500Z","merchantId":"loja-1"},)"
        R"({"id":"x","createdAt":"ontem"},{"id":7,"createdAt":"ontem"}])");
    std::vector<std::string> ids;
    for (const auto& e : lido.lidos->FItems) ids.push_back(e->FId);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_EQ(lido.lidos->FItems[0]->FmerchantId, "loja-1");
    // Each event that was read also keeps its own JSON text, so members can be looked up there
    // after parsing.
    EXPECT_NE(lido.lidos->FItems[0]->FTexto.find("\"loja-1\""), std::string::npos);
    ASSERT_EQ(lido.ilegiveis.size(), 2u);
    EXPECT_EQ(lido.ilegiveis[0].id, "x");
    // Both entries fail on the date, but the second has the number 7 as its id. Only a text id is
    // taken, so this one is left blank instead of being converted.
    EXPECT_EQ(lido.ilegiveis[1].id, "");
}

TEST(PollingMerchant, ListaVaziaEmbrulhada) {
    auto polling = TMerchantPolling::FromJsonString(R"({"items":[]})");
    ASSERT_NE(polling, nullptr);
    EXPECT_TRUE(polling->FItems.empty());
}

TEST(StatusMerchant, RespostaComNulosEmBranco) {
    // As the status query prepares it: every null already turned into "".
    const std::string resposta =
        R"([{"operation":"DELIVERY","salesChannel":"IFOOD","available":false,"state":"CLOSED",)"
        R"("reopenable":{"identifier":"","type":"","reopenable":true},)"
        R"("validations":[{"id":"opening-hours","code":"during.opening-hours","state":"CLOSED",)"
        R"("message":{"title":"Fora do horário","subtitle":"","description":"Abre às 18h"}}],)"
        R"("message":{"title":"Loja fechada","subtitle":"Fora do horário de funcionamento","description":"",)"
        R"("priority":1}}])";
    // The status list is wrapped as well, but under "Items" with a capital letter, unlike the
    // "items" of the polling record.
    auto status = TMerchantStatus::FromJsonString("{\"Items\":" + resposta + "}");
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->FItems.size(), 1u);
    const TItem& item = *status->FItems[0];
    EXPECT_EQ(item.FOperation, "DELIVERY");
    EXPECT_EQ(item.FSalesChannel, "IFOOD");
    EXPECT_FALSE(item.FAvailable);
    EXPECT_EQ(item.FState, "CLOSED");
    ASSERT_TRUE(item.FReopenable);
    EXPECT_TRUE(item.FReopenable->FReopenable);
    // A blank that stands for a null is read as ordinary empty text, so after this preparation the
    // two can no longer be told apart.
    EXPECT_EQ(item.FReopenable->FIdentifier, "");
    ASSERT_TRUE(item.FMessage);
    EXPECT_EQ(item.FMessage->FTitle, "Loja fechada");
    EXPECT_EQ(item.FMessage->FSubtitle, "Fora do horário de funcionamento");
    EXPECT_EQ(item.FMessage->FDescription, "");
    ASSERT_EQ(item.FValidations.size(), 1u);
    EXPECT_EQ(item.FValidations[0]->FId, "opening-hours");
    EXPECT_EQ(item.FValidations[0]->FCode, "during.opening-hours");
    EXPECT_EQ(item.FValidations[0]->FState, "CLOSED");
    ASSERT_TRUE(item.FValidations[0]->FMessage);
    EXPECT_EQ(item.FValidations[0]->FMessage->FDescription, "Abre às 18h");
}

// Blank text is accepted for a text member but not where an object is expected. A null message
// turned into "" therefore makes the whole status reading throw.
TEST(StatusMerchant, MensagemEmBrancoFalhaALeitura) {
    EXPECT_THROW(TMerchantStatus::FromJsonString(R"({"Items":[{"state":"OK","message":""}]})"),
                 EJsonRegistro);
}

TEST(CredenciaisIfood, RespostasDosServicosDeToken) {
    auto merchant = TMerchantCredencial::JsonToClasse(
        R"({"accessToken":"eyJ.a.b","type":"bearer","expiresIn":21600,"refreshToken":"eyJ.r.s"})");
    ASSERT_NE(merchant, nullptr);
    EXPECT_EQ(merchant->FAccessToken, "eyJ.a.b");
    EXPECT_EQ(merchant->FExpiresIn, 21600);
    EXPECT_EQ(merchant->FrefreshToken, "eyJ.r.s");
    // Members the answer did not bring are written as blank text instead of being left out: scope
    // is absent, and the token type came under "type", which does not fill token_Type. The
    // lifetime is written as a number.
    EXPECT_EQ(
        merchant->ClasseToString(),
        R"({"accessToken":"eyJ.a.b","expiresIn":21600,"scope":"","token_Type":"","refreshToken":"eyJ.r.s"})");

    // This service names its members with underscores, access_token and expires_in, while the
    // Merchant one uses accessToken and expiresIn, so the two answers need separate records.
    auto pos = TPosAPICredencial::JsonToClasse(
        R"({"access_token":"tok","token_type":"bearer","expires_in":3600,"scope":"merchant"})");
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->FAccess_Token, "tok");
    EXPECT_EQ(pos->FToken_Type, "bearer");
    EXPECT_EQ(pos->FExpires_In, 3600);
    EXPECT_EQ(pos->FScope, "merchant");

    // Empty text gives a null pointer and no exception, so callers have to check the result as
    // well as catch EJsonRegistro, which the wrong JSON shape raises.
    EXPECT_EQ(TMerchantCredencial::JsonToClasse(""), nullptr);
    EXPECT_THROW(TPosAPICredencial::JsonToClasse("[]"), EJsonRegistro);

    auto codigo = TUserCode::jsonToClass(
        R"({"userCode":"ABCD-EFGH","authorizationCodeVerifier":"v3r1f","verificationUrl":"https://portal/",)"
        R"("verificationUrlComplete":"https://portal/?c=ABCD-EFGH","expiresIn":600})");
    ASSERT_NE(codigo, nullptr);
    EXPECT_EQ(codigo->FUserCode, "ABCD-EFGH");
    EXPECT_EQ(codigo->FAuthorizationCodeVerifier, "v3r1f");
    EXPECT_EQ(codigo->FVerificationUrl, "https://portal/");
    EXPECT_EQ(codigo->FVerificationUrlComplete, "https://portal/?c=ABCD-EFGH");
    EXPECT_EQ(codigo->FExpiresIn, 600);
}

}  // namespace
}  // namespace pedivia
