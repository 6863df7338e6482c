/*
 * Builds one order document at a time: Gerar settles the shape and the id, picks a buyer and an
 * address, collects lines, and derives subtotal, discounts, fee, total and payments from them.
 * Random choices come from one sequence, so the order of the draws is part of the result: a draw
 * added, removed or moved changes what the same seed gives afterwards. That sequence and the next
 * id are the state Exportar and Importar carry over. No lock is taken here, so calls on one
 * generator must not overlap.
 */
#include "gerador_pedidos_vitrinet.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "dados_ficticios.h"
#include "sequencia_aleatoria.h"
#include "tipos_pedido.h"

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;

namespace {

// "aleatorio" has to stay last: its draw takes an index from 0 to 10, so a new shape goes before
// it and the count below grows by one.
constexpr std::array<std::string_view, 12> kTipos = {
    "entrega", "retirada",        "entrega_maiuscula", "quadra_lote",         "pizza",   "adicionais",
    "troco",   "dois_pagamentos", "descontos",         "metodo_desconhecido", "acentos", "aleatorio"};
// The shapes "aleatorio" picks from.
constexpr size_t kTiposSorteaveis = 11;

// The methods of the partner's own list, and names it sends that are not on it.
constexpr std::array<std::string_view, 8> kMetodos = {
    "money", "credit_card", "debit_card", "pix", "pix_auto", "meal_voucher", "online_credit_card", "ifood"};
constexpr std::array<std::string_view, 3> kMetodosDesconhecidos = {"gift_card", "crypto", "Money"};

// Items only the partner's menu has: importing them creates the product.
constexpr std::array kSoDoParceiro = {
    TProduto{"TW01", "Pão de Queijo (6 unidades)", 1500, CategoriaProduto::Salgado},
    TProduto{"TW02", "Açaí na Tigela 500ml", 2200, CategoriaProduto::Sobremesa},
};

// The drawn number, 0 to 29, fixes the buyer's id (500 to 529), e-mail and phone, so the same
// buyer comes back in later orders.
constexpr int kClientes = 30;

// Turns cents into the decimal amount of the JSON, 2850 into 28.5. Sums are done before this, on
// integers, so no rounding builds up.
Json Dinheiro(int64_t centavos) {
    return static_cast<double>(centavos) / 100.0;
}

std::string Iso(TDateTime momento) {
    return EscreverISO8601(momento);
}

}  // namespace

struct TGeradorPedidosVitrinet::TLinha {
    struct TOpcao {
        std::string nome, codigo;
        int quantidade = 1;
        int64_t centavos = 0;
        bool fracao = false;  // a part of the line's pizza: priced once per pizza
    };
    std::string nome, codigo;
    int quantidade = 1;
    int64_t centavos = 0;
    Json observacao;
    std::vector<TOpcao> opcoes;

    // Option quantities are per unit of the line, and the line's quantity multiplies the whole: 3
    // burgers at 2800 with 2 extras of 500 each give 3 * (2800 + 1000) = 11400.
    int64_t Total() const {
        int64_t unidade = centavos;
        for (const TOpcao& o : opcoes) unidade += o.fracao ? o.centavos : o.quantidade * o.centavos;
        return quantidade * unidade;
    }
};

TGeradorPedidosVitrinet::TGeradorPedidosVitrinet(uint64_t semente)
    : FAleatorio(semente ^ 0x7461767577656221ULL) {}

std::span<const std::string_view> TGeradorPedidosVitrinet::Tipos() {
    return kTipos;
}

// Only moves the counter forward: with 50 next, id 80 makes it 81 and id 10 leaves it at 50, so a
// number asked for explicitly is not handed out again later.
void TGeradorPedidosVitrinet::Reservar(int64_t id) {
    FProximoId = std::max(FProximoId, id + 1);
}

// The text forms of a missing value; three of them are the word null as a string, unlike the JSON
// null that Gerar may put in their place.
std::string TGeradorPedidosVitrinet::Vazio() {
    static constexpr std::array<std::string_view, 4> kVazios = {"", "NULL", "Null", "null"};
    return std::string(kVazios[Sortear(kVazios.size())]);
}

TGeradorPedidosVitrinet::TLinha TGeradorPedidosVitrinet::LinhaSimples() {
    std::vector<TProduto> produtos;
    for (const TProduto& p : Cardapio())
        if (p.categoria != CategoriaProduto::Adicional) produtos.push_back(p);
    produtos.insert(produtos.end(), kSoDoParceiro.begin(), kSoDoParceiro.end());
    const TProduto& p = produtos[Sortear(produtos.size())];
    TLinha linha{std::string(p.nome),
                 std::string(p.codigo),
                 1 + static_cast<int>(Sortear(3)),
                 p.centavos,
                 nullptr,
                 {}};
    // A drink's quantity is drawn again, 1 to 4; the first draw has been spent by then and still
    // counts in the sequence.
    if (p.categoria == CategoriaProduto::Bebida) linha.quantidade = 1 + static_cast<int>(Sortear(4));
    if (Chance(30)) linha.observacao = Chance(50) ? "Sem cebola" : "Bem passado, por favor";
    if ((p.categoria == CategoriaProduto::Pizza || p.categoria == CategoriaProduto::Lanche) && Chance(40)) {
        for (const TProduto& a : Cardapio())
            if (a.categoria == CategoriaProduto::Adicional && Chance(50))
                linha.opcoes.push_back({std::string(a.nome), std::string(a.codigo), 1, a.centavos, false});
    }
    return linha;
}

// The line itself costs 0 and the flavours carry the price. The menu must have a pizza, because
// the shuffle starts at size() - 1 and the flavours are taken modulo the size.
TGeradorPedidosVitrinet::TLinha TGeradorPedidosVitrinet::LinhaPizza(int sabores) {
    std::vector<TProduto> pizzas;
    for (const TProduto& p : Cardapio())
        if (p.categoria == CategoriaProduto::Pizza) pizzas.push_back(p);
    TLinha linha{
        fmt::format("Pizza Grande {} Sabores", sabores), fmt::format("TW-PZ{}", sabores), 1, 0, nullptr, {}};
    if (Chance(25)) linha.quantidade = 2;
    // Different flavours, each its part of the pizza.
    for (size_t i = pizzas.size() - 1; i > 0; --i) std::swap(pizzas[i], pizzas[Sortear(i + 1)]);
    for (int i = 0; i < sabores; ++i) {
        const TProduto& sabor = pizzas[static_cast<size_t>(i) % pizzas.size()];
        // Integer division drops the leftover cents: in thirds, a flavour of 5000 counts 1666, and
        // three of them make a pizza of 4998.
        linha.opcoes.push_back({fmt::format("1/{} {}", sabores, sabor.nome), std::string(sabor.codigo), 1,
                                sabor.centavos / sabores, true});
    }
    return linha;
}

TGeradorPedidosVitrinet::TPedidoGerado TGeradorPedidosVitrinet::Gerar(std::string_view pedido, int64_t id,
                                                                      TDateTime agoraUTC) {
    ConferirTipo(kTipos, pedido);
    std::string tipo(pedido);
    if (tipo == "aleatorio") tipo = std::string(kTipos[Sortear(kTiposSorteaveis)]);
    // Zero or a negative id takes the next number; Reservar then runs for either kind, which is
    // what advances the counter.
    if (id <= 0) id = FProximoId;
    Reservar(id);

    // "entrega" is always a delivery and "retirada" never; most other shapes become a pick-up a
    // quarter of the time. "entrega_maiuscula" sends "Delivery" with a capital but counts as no
    // delivery here, so its fee is 0.
    const bool entrega =
        tipo != "retirada" && tipo != "entrega_maiuscula" && !(tipo != "entrega" && Chance(25));
    const std::string tipoPedido = tipo == "entrega_maiuscula" ? "Delivery" : entrega ? "delivery" : "pickup";

    // The buyer and the address the partner has for them.
    const int cliente = static_cast<int>(Sortear(kClientes));
    const auto nomes = PrimeirosNomes();
    const auto sobrenomes = Sobrenomes();
    const auto ruas = LogradourosEntrega();
    std::string nome = fmt::format("{} {}", nomes[static_cast<size_t>(cliente * 7) % nomes.size()],
                                   sobrenomes[static_cast<size_t>(cliente * 3 + 2) % sobrenomes.size()]);
    const TLogradouro* rua = &ruas[static_cast<size_t>(cliente) % ruas.size()];
    // Like the real partner, an address part it has not got comes as "" or as null.
    Json complemento = cliente % 3 == 0 ? Json("Apto 41") : cliente % 3 == 1 ? Json("") : Json(nullptr);
    Json referencia = cliente % 4 == 1 ? Json("Portão verde") : cliente % 4 == 2 ? Json("") : Json(nullptr);
    // An absent block or lot can reach the document as empty text, as the word null in text, or,
    // in about 30% of cases, as a JSON null.
    Json quadra = Vazio(), lote = Vazio();
    if (Chance(30)) quadra = nullptr;
    if (Chance(30)) lote = nullptr;
    if (tipo == "quadra_lote") {
        quadra = std::to_string(1 + Sortear(9));
        lote = std::to_string(10 + Sortear(30));
    }
    // Only the name and address change; id, phone and e-mail stay those of the drawn buyer. The
    // drawn street remains if the named one is not in the list.
    if (tipo == "acentos") {
        nome = "Conceição Araújo d’Ávila";
        for (const TLogradouro& r : ruas)
            if (r.logradouro == "Rua Maria Antônia") rua = &r;
        complemento = "Apto 12 – fundos";
        referencia = "Em frente à padaria São Jorge";
    }
    const Json endereco = {
        {"street", rua->logradouro}, {"address_block", quadra},
        {"address_lot", lote},       {"number", std::to_string(20 + (cliente * 37) % 1400)},
        {"complement", complemento}, {"neighborhood", rua->bairro},
        {"postal_code", rua->cep},   {"city", rua->cidade},
        {"state", rua->uf},          {"reference", referencia}};

    // The lines.
    std::vector<TLinha> linhas;
    if (tipo == "pizza") {
        linhas.push_back(LinhaPizza(2));
        linhas.push_back(LinhaPizza(3));
        if (Chance(50)) linhas.push_back(LinhaPizza(4));
    } else if (tipo == "adicionais") {
        TLinha lanche{"X-Burguer", "401", 3, 2800, "Sem picles", {}};
        lanche.opcoes.push_back({"Bacon Extra", "502", 2, 500, false});
        linhas.push_back(std::move(lanche));
    } else if (tipo == "acentos") {
        linhas.push_back({std::string(kSoDoParceiro[0].nome),
                          std::string(kSoDoParceiro[0].codigo),
                          2,
                          kSoDoParceiro[0].centavos,
                          "Sem cebola, por favor — bem quentinho",
                          {}});
        linhas.push_back({"Água Mineral 500ml", "203", 1, 450, nullptr, {}});
    }
    // A shape without lines of its own gets 1 to 3 simple ones, the others 0 or 1 more, so an
    // order has at least one item.
    const size_t simples = linhas.empty() ? 1 + Sortear(3) : Sortear(2);
    for (size_t i = 0; i < simples; ++i) linhas.push_back(LinhaSimples());

    Json itens = Json::array();
    int64_t subtotal = 0;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const TLinha& l = linhas[i];
        Json opcoes = Json::array();
        for (size_t j = 0; j < l.opcoes.size(); ++j) {
            const auto& o = l.opcoes[j];
            opcoes.push_back({{"id", static_cast<int64_t>(j + 1)},
                              {"name", o.nome},
                              {"quantity", o.quantidade},
                              {"unit_price", Dinheiro(o.centavos)},
                              {"external_code", o.codigo}});
        }
        // For a pizza in parts, unit_price is 0 while total_price includes the options.
        itens.push_back({{"id", static_cast<int64_t>(i + 1)},
                         {"name", l.nome},
                         {"quantity", l.quantidade},
                         {"unit_price", Dinheiro(l.centavos)},
                         {"total_price", Dinheiro(l.Total())},
                         {"external_code", l.codigo},
                         {"observation", l.observacao},
                         {"options", std::move(opcoes)}});
        subtotal += l.Total();
    }

    // Discounts, fee and total.
    Json descontos = Json::array();
    int64_t totalDescontos = 0;
    // The 500 coupon may turn up on other shapes too, about one time in ten; the second discount,
    // 250, is for "descontos" alone.
    if (tipo == "descontos" || Chance(10)) {
        descontos.push_back({{"description", "Cupom BEMVINDO"}, {"total", Dinheiro(500)}});
        totalDescontos += 500;
        if (tipo == "descontos") {
            descontos.push_back({{"description", "Programa de fidelidade"}, {"total", Dinheiro(250)}});
            totalDescontos += 250;
        }
    }
    // From 500 to 900 in steps of 100. With a subtotal of 11400, a fee of 700 and discounts of
    // 750, the total is 11350.
    const int64_t taxa = entrega ? 500 + 100 * static_cast<int64_t>(Sortear(5)) : 0;
    const int64_t total = subtotal + taxa - totalDescontos;

    // The payments, which pay the total.
    const auto acima = [](int64_t centavos, int64_t passo) { return (centavos / passo + 1) * passo; };
    Json pagamentos = Json::array();
    // The lambda gives the next multiple strictly above the amount, so change is due even on a
    // round sum: 11400 and 10000 both give 15000.
    if (tipo == "troco") {
        pagamentos.push_back({{"payment_method", "money"},
                              {"total", Dinheiro(total)},
                              {"change_for", Dinheiro(acima(total, 5000))}});
    } else if (tipo == "dois_pagamentos") {
        // Cash covers 2000 or half the total, whichever is less, and the card takes the rest by
        // subtraction, so an odd cent is not lost: 3001 splits into 1500 and 1501.
        const int64_t dinheiro = std::min<int64_t>(2000, total / 2);
        pagamentos.push_back({{"payment_method", "money"},
                              {"total", Dinheiro(dinheiro)},
                              {"change_for", Dinheiro(acima(dinheiro, 5000))}});
        pagamentos.push_back({{"payment_method", "credit_card"},
                              {"total", Dinheiro(total - dinheiro)},
                              {"change_for", nullptr}});
    } else {
        const std::string_view metodo = tipo == "metodo_desconhecido"
                                            ? kMetodosDesconhecidos[Sortear(kMetodosDesconhecidos.size())]
                                            : kMetodos[Sortear(kMetodos.size())];
        pagamentos.push_back(
            {{"payment_method", metodo}, {"total", Dinheiro(total)}, {"change_for", nullptr}});
    }

    Json documento = {{"id", id},
                      {"code", fmt::format("TW-{}", id)},
                      {"status", "waiting_confirmation"},
                      {"order_type", tipoPedido},
                      {"created_at", Iso(agoraUTC)},
                      {"subtotal", Dinheiro(subtotal)},
                      {"delivery_fee", Dinheiro(taxa)},
                      {"total", Dinheiro(total)},
                      {"customer",
                       {{"id", 500 + cliente},
                        {"name", nome},
                        {"phone", fmt::format("(11) 9{:04}-{:04}", 7000 + cliente * 13 % 2999,
                                              1000 + cliente * 271 % 8999)},
                        {"email", fmt::format("cliente{}@exemplo.com.br", 500 + cliente)}}},
                      {"delivery_address", endereco},
                      {"items", std::move(itens)},
                      {"payments", std::move(pagamentos)},
                      {"discounts", std::move(descontos)},
                      {"notes", nullptr}};
    return {std::move(documento), tipo};
}

Json TGeradorPedidosVitrinet::Exportar() const {
    return {{"sequencia", GravarSequencia(FAleatorio)}, {"proximoId", FProximoId}};
}

// A state that is not an object, such as the null of a service with nothing saved, leaves the
// sequence and the next id as they are.
void TGeradorPedidosVitrinet::Importar(const Json& estado) {
    if (!estado.is_object()) return;
    LerSequencia(estado.value("sequencia", ""), FAleatorio);
    FProximoId = estado.value("proximoId", FProximoId);
}

}  // namespace pedivia::sandbox
