/*
 * Rebuilds a Merchant API order as the document of the older POS API. DocumentoPosApi picks the
 * parts out of the source, hands each order line, payment and benefit to its own converter, and
 * then adds the members that depend on the kind of order. Reading goes mostly through Membro,
 * Texto and Numero, which give null, "" or 0 for something absent, so an incomplete order still
 * yields a document. The source is only read, and nothing is kept between calls.
 */
#include "pedido_pos_api.h"

#include <cmath>
#include <string>

#include "gerador_pedidos_ifood.h"

namespace pedivia::sandbox {

namespace {

// Gives a copy of the member, or null when it is missing or objeto is not an object. Because null
// is itself accepted as objeto, calls can be nested: without "schedule", reading its
// "deliveryDateTimeStart" just gives null.
Json Membro(const Json& objeto, const char* chave) {
    // The key is tested first because indexing a const object requires it to be present.
    return objeto.is_object() && objeto.contains(chave) ? objeto[chave] : Json();
}

// A member of another type counts as absent: a number under this key gives "", not its digits.
std::string Texto(const Json& objeto, const char* chave) {
    const Json valor = Membro(objeto, chave);
    return valor.is_string() ? valor.get<std::string>() : "";
}

double Numero(const Json& objeto, const char* chave) {
    const Json valor = Membro(objeto, chave);
    return valor.is_number() ? valor.get<double>() : 0;
}

// The POS API's names of the payment methods; the codes are those the point of sale links to its
// payment forms.
struct TMetodoPosApi {
    const char* metodo;
    const char* nome;
};
// Used for payments made to the store; an online payment does not consult it.
constexpr TMetodoPosApi kMetodos[] = {
    {"CASH", "DINHEIRO"},
    {"CREDIT", "CARTAO DE CREDITO"},
    {"DEBIT", "CARTAO DE DEBITO"},
    {"MEAL_VOUCHER", "VALE REFEICAO"},
    {"FOOD_VOUCHER", "VALE ALIMENTACAO"},
    {"GIFT_CARD", "CARTAO PRESENTE"},
    {"WALLET", "CARTEIRA DIGITAL"},
    {"OTHER", "OUTROS"},
};

// An ONLINE payment is prepaid, collected by IFOOD and coded IFOOD_ONLINE whatever its method.
// Otherwise the store collects and the method decides: CREDIT becomes "CARTAO DE CREDITO" with
// code IFOOD_CREDIT, while CASH keeps its bare code without the prefix.
Json Pagamento(const Json& metodo) {
    const std::string tipo = Texto(metodo, "method");
    const bool online = Texto(metodo, "type") == "ONLINE";
    std::string nome = "PAGAMENTO ONLINE";
    if (!online)
        for (const auto& m : kMetodos)
            if (tipo == m.metodo) nome = m.nome;
    const Json cartao = Membro(metodo, "card");
    return {{"name", nome},
            {"code", online           ? "IFOOD_ONLINE"
                     : tipo == "CASH" ? "CASH"
                                      : "IFOOD_" + tipo},
            {"value", Membro(metodo, "value")},
            {"prepaid", online},
            {"changeFor", Numero(Membro(metodo, "cash"), "changeFor")},
            {"collector", online ? "IFOOD" : "MERCHANT"},
            {"issuer", cartao.is_object() ? Membro(cartao, "brand") : Json()},
            {"transaction", nullptr}};
}

// The price names shift between the two documents: the source's unitPrice becomes price, and its
// price becomes totalPrice. An option with unitPrice 3 and price 6 comes out with price 3 and
// totalPrice 6.
Json SubItem(const Json& opcao) {
    return {{"id", Membro(opcao, "id")},
            {"name", Membro(opcao, "name")},
            {"externalCode", Membro(opcao, "externalCode")},
            {"quantity", Membro(opcao, "quantity")},
            {"price", Membro(opcao, "unitPrice")},
            {"totalPrice", Membro(opcao, "price")},
            {"addition", Membro(opcao, "addition")},
            {"discount", 0},
            {"observations", nullptr},
            {"subItems", Json::array()}};
}

Json Item(const Json& linha) {
    Json opcoes = Json::array();
    // Missing options, or options that are not an array, are replaced by an empty array, so
    // "subItems" is an array in every case. The lists in DocumentoPosApi are read the same way.
    for (const Json& opcao : Membro(linha, "options").is_array() ? linha["options"] : Json::array())
        opcoes.push_back(SubItem(opcao));
    // The line's id fills both id and externalId; externalCode is copied separately and may be
    // null.
    return {{"id", Membro(linha, "id")},
            {"name", Membro(linha, "name")},
            {"externalCode", Membro(linha, "externalCode")},
            {"externalId", Membro(linha, "id")},
            {"quantity", Membro(linha, "quantity")},
            {"price", Membro(linha, "unitPrice")},
            {"subItemsPrice", Membro(linha, "optionsPrice")},
            {"totalPrice", Membro(linha, "totalPrice")},
            {"discount", 0},
            {"addition", 0},
            {"observations", Membro(linha, "observations")},
            {"subItems", std::move(opcoes)}};
}

// Turns the list of sponsors into one object with a sum for each side. Parts of IFOOD 5, MERCHANT
// 3 and IFOOD 2 give IFOOD 7 and MERCHANT 3; a side without parts stays 0, and other sponsor names
// are not counted.
Json Beneficio(const Json& beneficio) {
    double ifood = 0, loja = 0;
    for (const Json& parte :
         Membro(beneficio, "sponsorshipValues").is_array() ? beneficio["sponsorshipValues"] : Json::array()) {
        if (Texto(parte, "name") == "IFOOD") ifood += Numero(parte, "value");
        if (Texto(parte, "name") == "MERCHANT") loja += Numero(parte, "value");
    }
    return {{"value", Membro(beneficio, "value")},
            {"target", Membro(beneficio, "target")},
            {"targetId", Membro(beneficio, "targetId")},
            {"sponsorshipValues", {{"IFOOD", ifood}, {"MERCHANT", loja}}}};
}

}  // namespace

Json DocumentoPosApi(const Json& m) {
    const Json delivery = Membro(m, "delivery");
    const Json cliente = Membro(m, "customer");
    const Json total = Membro(m, "total");
    const Json telefone = Membro(cliente, "phone");
    const bool agendado = Texto(m, "orderTiming") == "SCHEDULED";
    const std::string tipo = Texto(m, "orderType");

    // The order of the tests matters: a scheduled order takes the start of its booked window even
    // when it also has a delivery with a time of its own. After that, the presence of a delivery
    // object decides, before orderType is looked at.
    Json entregaEm;
    if (agendado)
        entregaEm = Membro(Membro(m, "schedule"), "deliveryDateTimeStart");
    else if (delivery.is_object())
        entregaEm = Membro(delivery, "deliveryDateTime");
    else if (tipo == "TAKEOUT")
        entregaEm = Membro(Membro(m, "takeout"), "takeoutDateTime");
    else
        entregaEm = Membro(Membro(m, "indoor"), "deliveryDateTime");

    Json itens = Json::array();
    for (const Json& linha : Membro(m, "items").is_array() ? m["items"] : Json::array())
        itens.push_back(Item(linha));
    Json pagamentos = Json::array();
    for (const Json& metodo :
         Membro(Membro(m, "payments"), "methods").is_array() ? m["payments"]["methods"] : Json::array())
        pagamentos.push_back(Pagamento(metodo));
    Json beneficios = Json::array();
    for (const Json& b : Membro(m, "benefits").is_array() ? m["benefits"] : Json::array())
        beneficios.push_back(Beneficio(b));

    // reference carries the Merchant id unchanged and so links the two documents, while id is made
    // from that same id behind a "pos-api:" prefix. The preparation time is a fixed 1200 seconds,
    // that is 20 minutes, not read from the order.
    Json p = {{"id", UuidEstavel("pos-api:" + Texto(m, "id"))},
              {"reference", Membro(m, "id")},
              {"shortReference", Membro(m, "displayId")},
              {"createdAt", Membro(m, "createdAt")},
              {"type", Membro(m, "orderType")},
              {"isTest", Membro(m, "isTest")},
              {"scheduled", agendado},
              {"preparationStartDateTime", Membro(m, "preparationStartDateTime")},
              {"preparationTimeInSeconds", 1200},
              {"deliveryDateTime", entregaEm},
              {"merchant", Membro(m, "merchant")},
              {"customer",
               {{"id", Membro(cliente, "id")},
                {"name", Membro(cliente, "name")},
                {"phone", Membro(telefone, "number")},
                {"taxPayerIdentificationNumber", Membro(cliente, "documentNumber")},
                {"ordersCountOnRestaurant", Membro(cliente, "ordersCountOnRestaurant")}}},
              {"items", std::move(itens)},
              {"subTotal", Membro(total, "subTotal")},
              {"deliveryFee", Membro(total, "deliveryFee")},
              {"totalPrice", Membro(total, "orderAmount")},
              {"payments", std::move(pagamentos)},
              {"benefits", std::move(beneficios)}};
    // The member is left out, not written as null, when the phone has no localizer. The test also
    // guarantees the key exists before it is indexed.
    if (!Membro(telefone, "localizer").is_null()) p["localizer"] = {{"id", telefone["localizer"]}};
    if (delivery.is_object()) p["deliveryAddress"] = Membro(delivery, "deliveryAddress");
    // The mode follows the same choice as the delivery time: a delivery object first, then
    // orderType. value is the fee rounded to a whole number, halves away from zero, so 7.5 gives 8
    // here while deliveryFee above keeps 7.5.
    p["deliveryMethod"] = {
        {"id", "DEFAULT"},
        {"mode", delivery.is_object() ? "DELIVERY"
                 : tipo == "TAKEOUT"  ? "TAKEOUT"
                                      : "INDOOR"},
        {"deliveredBy", delivery.is_object() ? Membro(delivery, "deliveredBy") : Json("MERCHANT")},
        {"minTime", 30},
        {"maxTime", 50},
        {"value", static_cast<int>(std::lround(Numero(total, "deliveryFee")))}};
    // An order without a fee list gets no "additionalFees" at all, while an empty list gives empty
    // values. The total is copied from the order's totals and not summed from the entries.
    if (Membro(m, "additionalFees").is_array()) {
        Json valores = Json::array();
        for (const Json& taxa : m["additionalFees"])
            valores.push_back({{"type", Membro(taxa, "type")}, {"value", Membro(taxa, "value")}});
        p["additionalFees"] = {{"values", std::move(valores)}, {"total", Membro(total, "additionalFees")}};
    }
    return p;
}

}  // namespace pedivia::sandbox
