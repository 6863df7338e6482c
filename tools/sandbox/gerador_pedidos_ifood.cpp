/*
 * Builds simulated iFood orders as JSON documents. Gerar has the requested shape turned into a
 * profile of flags, draws the lines, adds up items, delivery fee, discounts and fees, splits the
 * total into payments and then writes the document. These steps share FAleatorio, so the order and
 * number of draws are part of the result: adding, removing or moving one changes the later orders
 * of the same seed. What must repeat for a buyer or product comes from hashes of a key or from an
 * index instead. Amounts stay in Currency or whole cents until they are written.
 */
#include "gerador_pedidos_ifood.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "common/currency.h"
#include "dados_ficticios.h"
#include "sequencia_aleatoria.h"
#include "tipos_pedido.h"

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;

namespace {

// The order matters: "aleatorio" draws an index below kTiposSorteaveis, so the shapes it may pick
// come first. "sem_itens" and "aleatorio" itself stay last, out of its reach, which also keeps
// Perfil from recursing more than once.
constexpr std::array<std::string_view, 13> kTipos = {"entrega_loja",
                                                     "entrega_ifood",
                                                     "retirada",
                                                     "mesa",
                                                     "agendado",
                                                     "beneficios",
                                                     "desconto_taxa_entrega",
                                                     "dinheiro_troco",
                                                     "pizza",
                                                     "taxas_adicionais",
                                                     "dois_pagamentos",
                                                     "sem_itens",
                                                     "aleatorio"};
// The shapes "aleatorio" picks from.
constexpr size_t kTiposSorteaveis = 11;

// Paired by position with kPesosPagamento. Those weights must add up to 100, because the draw in
// Perfil runs from 0 to 99 and walks the table until a weight covers it.
constexpr std::array<std::string_view, 9> kPagamentos = {
    "ONLINE", "CASH", "CREDIT", "DEBIT", "MEAL_VOUCHER", "FOOD_VOUCHER", "GIFT_CARD", "WALLET", "OTHER"};
// How often each method above is chosen when the order does not ask for one, in percent.
constexpr std::array<int, 9> kPesosPagamento = {40, 15, 15, 10, 8, 4, 3, 3, 2};

// A buyer is just a number from 0 to 39, from which Cliente and Endereco derive the name,
// identifier and address.
constexpr int kClientes = 40;

// Currency keeps a whole raw value with Escala units to 1.00, so one cent is Escala / 100 of them
// and no floating point is involved.
Currency Centavos(int64_t centavos) {
    return Currency::DeBruto(centavos * (Currency::Escala / 100));
}
Json Valor(Currency c) {
    return c.Arredondar(2).ComoDouble();
}
// A default-constructed Json is null, so an empty text is written as a null member rather than as
// "".
Json TextoOuNulo(std::string_view texto) {
    return texto.empty() ? Json() : Json(texto);
}

// FNV-1a: stable identifiers for what iFood keeps from order to order (catalogue items, buyers).
uint64_t Espalhar(std::string_view texto, uint64_t base) {
    // The starting value is a parameter so that one text can give two unrelated 64-bit results.
    uint64_t h = base;
    // Read as unsigned char because a negative char would be sign-extended in the xor and change
    // the identifiers of accented names between platforms.
    for (unsigned char c : texto) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Lays 128 bits out as five groups: 32, 16 and 16 bits from `alto`, 16 and 48 from `baixo`. Six of
// the bits are overwritten first, so 122 of the given ones survive.
std::string FormatarUuid(uint64_t alto, uint64_t baixo) {
    alto = (alto & ~0xF000ULL) | 0x4000ULL;                // version 4
    baixo = (baixo & ~(0xC0ULL << 56)) | (0x80ULL << 56);  // RFC 4122 variant
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", alto >> 32, (alto >> 16) & 0xFFFF,
                       alto & 0xFFFF, baixo >> 48, baixo & 0xFFFFFFFFFFFFULL);
}

// Nine digits and the two check digits of a CPF.
std::string Cpf(uint64_t semente) {
    std::array<int, 11> d{};
    // Takes the decimal digits from the lowest up: 987654321 gives 1, 2, 3 and so on up to 9.
    for (int i = 0; i < 9; ++i) {
        d[i] = static_cast<int>(semente % 10);
        semente /= 10;
    }
    // The weights fall to 2 at the last digit, starting from 10 for the first check digit and from
    // 11 for the second, which also covers the first. For 123456789 the sums are 210 and 255; 2100
    // % 11 is 10, which the final % 10 turns into 0, and 2550 % 11 is 9, giving 12345678909.
    for (int verificador = 9; verificador < 11; ++verificador) {
        int soma = 0;
        for (int i = 0; i < verificador; ++i) soma += d[i] * (verificador + 1 - i);
        d[verificador] = (soma * 10) % 11 % 10;
    }
    std::string cpf;
    for (int x : d) cpf += static_cast<char>('0' + x);
    return cpf;
}

const TProduto& Produto(std::string_view codigo) {
    for (const auto& p : Cardapio())
        if (p.codigo == codigo) return p;
    // The codes asked for are literals in this file, so getting here means they and the catalogue
    // disagree.
    throw std::logic_error("produto fora do cardápio: " + std::string(codigo));
}

// Gives pointers to the catalogue's entries, so a caller may remove some from its own list.
// Callers draw an index modulo the list's size, so the category needs at least one product.
std::vector<const TProduto*> DaCategoria(CategoriaProduto categoria) {
    std::vector<const TProduto*> lista;
    for (const auto& p : Cardapio())
        if (p.categoria == categoria) lista.push_back(&p);
    return lista;
}

// Smallest note the buyer would hand over for the amount.
Currency NotaParaTroco(Currency valor) {
    // The comparison is strict, so there is change to give even when the amount equals a note:
    // 37.90 gives 50.00, and 50.00 gives 100.00.
    for (int64_t nota : {2000, 5000, 10000, 20000})
        if (Centavos(nota) > valor) return Centavos(nota);
    // From 200.00 up, the next multiple of 50.00 above the amount: 230.00 holds four whole
    // fifties, plus one makes 250.00.
    return Centavos((valor.Bruto() / (Currency::Escala * 50) + 1) * 5000);
}

std::string Iso(TDateTime t) {
    return EscreverISO8601(t);
}

}  // namespace

// Hashes the key with two starting values to fill both halves, without taking a draw from the
// random sequence.
std::string UuidEstavel(std::string_view chave) {
    return FormatarUuid(Espalhar(chave, 0xcbf29ce484222325ULL), Espalhar(chave, 0x84222325cbf29ce4ULL));
}

// The decisions for one order, settled by Perfil before any line is drawn. The defaults describe a
// delivery by the store; `entregador` is empty for other order types, and `pagamento` is filled by
// the time Perfil returns.
struct TGeradorPedidosIfood::TPerfil {
    std::string tipo;
    std::string orderType = "DELIVERY";
    std::string entregador = "MERCHANT";
    std::string pagamento;
    bool agendado = false, beneficios = false, descontoTaxa = false, pizza = false, taxas = false,
         doisPagamentos = false, semItens = false, troco = false;
};

// One choice inside a line. Its price and quantity are per unit of the line, so Gerar multiplies
// them by the line's quantity as well.
struct TGeradorPedidosIfood::TOpcao {
    std::string nome, codigo, grupo, tipo;
    int quantidade = 1;
    Currency precoUnitario;
};

// One item before it becomes JSON. `precoUnitario` leaves out the options and is zero for split
// pizzas, whose price lies in the flavours.
struct TGeradorPedidosIfood::TLinha {
    std::string nome, codigo, observacao;
    int quantidade = 1;
    Currency precoUnitario;
    std::vector<TOpcao> opcoes;
};

// Both sequences derive from the one seed; the fixed mask gives the events a different starting
// point, so the two do not run in step.
TGeradorPedidosIfood::TGeradorPedidosIfood(uint64_t semente, std::string merchantId, std::string nomeLoja)
    : FAleatorio(semente),
      FAleatorioEventos(semente ^ 0x5eed5eed5eed5eedULL),
      FMerchantId(std::move(merchantId)),
      FNomeLoja(std::move(nomeLoja)) {
    // Already the first draw of the sequence. It starts the display numbers between 1000 and 8999,
    // so they have four digits.
    FProximoNumero = 1000 + static_cast<int>(Sortear(8000));
}

std::span<const std::string_view> TGeradorPedidosIfood::Tipos() {
    return kTipos;
}
std::span<const std::string_view> TGeradorPedidosIfood::Pagamentos() {
    return kPagamentos;
}

std::string TGeradorPedidosIfood::NovoUuid() {
    // Drawn in a statement of its own because C++ does not fix the order in which arguments are
    // evaluated; with both draws in the call, the halves could swap between compilers.
    const uint64_t alto = FAleatorio();
    return FormatarUuid(alto, FAleatorio());
}

std::string TGeradorPedidosIfood::NovoIdEvento() {
    const uint64_t alto = FAleatorioEventos();
    return FormatarUuid(alto, FAleatorioEventos());
}

Json TGeradorPedidosIfood::Exportar() const {
    return {{"sequencia", GravarSequencia(FAleatorio)},
            {"sequenciaEventos", GravarSequencia(FAleatorioEventos)},
            {"proximoNumero", FProximoNumero}};
}

// Reads back the keys written by Exportar. Anything but an object leaves the state that came from
// the seed, and a missing number keeps the current one.
void TGeradorPedidosIfood::Importar(const Json& estado) {
    if (!estado.is_object()) return;
    LerSequencia(estado.value("sequencia", ""), FAleatorio);
    LerSequencia(estado.value("sequenciaEventos", ""), FAleatorioEventos);
    FProximoNumero = estado.value("proximoNumero", FProximoNumero);
}

// Validates both arguments, sets the flags of the shape, applies the requested payment over the
// shape's own and draws a method only if there is still none.
TGeradorPedidosIfood::TPerfil TGeradorPedidosIfood::Perfil(std::string_view tipo,
                                                           std::string_view pagamento) {
    ConferirTipo(kTipos, tipo);
    if (!pagamento.empty() &&
        std::find(kPagamentos.begin(), kPagamentos.end(), pagamento) == kPagamentos.end())
        throw std::invalid_argument(fmt::format("pagamento desconhecido: \"{}\" (pagamentos: {})", pagamento,
                                                fmt::join(kPagamentos, ", ")));
    if (tipo == "aleatorio") {
        // The profile keeps the name of the shape drawn, so the order reports for instance "mesa"
        // and not "aleatorio". The extras below are then laid over it, which allows mixes such as
        // a table order with pizzas and two payments.
        TPerfil p = Perfil(kTipos[Sortear(kTiposSorteaveis)], pagamento);
        // The short circuit skips the draw when the flag is already set, so the number of draws
        // depends on the shape.
        p.beneficios = p.beneficios || Chance(20);
        p.taxas = p.taxas || Chance(15);
        p.pizza = p.pizza || Chance(25);
        p.doisPagamentos = p.doisPagamentos || Chance(10);
        return p;
    }
    TPerfil p;
    p.tipo = tipo;
    if (tipo == "entrega_ifood" || tipo == "desconto_taxa_entrega" || tipo == "taxas_adicionais")
        p.entregador = "IFOOD";
    if (tipo == "retirada" || tipo == "sem_itens") p.orderType = "TAKEOUT";
    if (tipo == "mesa") p.orderType = "INDOOR";
    if (tipo == "dinheiro_troco") p.pagamento = "CASH";
    if (tipo == "sem_itens") p.pagamento = "ONLINE";
    p.agendado = tipo == "agendado";
    p.beneficios = tipo == "beneficios";
    p.descontoTaxa = tipo == "desconto_taxa_entrega";
    p.troco = tipo == "dinheiro_troco";
    p.pizza = tipo == "pizza";
    p.taxas = tipo == "taxas_adicionais";
    p.doisPagamentos = tipo == "dois_pagamentos" || tipo == "taxas_adicionais";
    p.semItens = tipo == "sem_itens";
    // Nobody delivers a takeout or table order, so the default "MERCHANT" is removed.
    if (p.orderType != "DELIVERY") p.entregador.clear();
    if (!pagamento.empty()) p.pagamento = pagamento;
    if (p.pagamento.empty()) {
        // Weighted draw: each weight is subtracted until the rest falls inside one. A draw of 58
        // loses 40 for ONLINE and 15 for CASH, and the remaining 3 is below 15, so it lands on
        // CREDIT.
        int sorteio = static_cast<int>(Sortear(100));
        size_t i = 0;
        while (sorteio >= kPesosPagamento[i]) sorteio -= kPesosPagamento[i++];
        p.pagamento = kPagamentos[i];
    }
    // Cash that came from the request or the draw asks for change in 60% of the cases;
    // "dinheiro_troco" has the flag set and takes no draw.
    if (p.pagamento == "CASH" && !p.troco) p.troco = Chance(60);
    return p;
}

// Builds a pizza whose own price is zero and whose flavours each carry a share of their full
// price. `sabores` is 2 or 3, and the catalogue must have at least that many pizzas.
TGeradorPedidosIfood::TLinha TGeradorPedidosIfood::LinhaPizzaFracionada(int sabores) {
    TLinha linha;
    linha.nome = sabores == 2 ? "Pizza Grande 2 Sabores" : "Pizza Gigante 3 Sabores";
    linha.codigo = sabores == 2 ? "PZ2S" : "PZ3S";
    auto pizzas = DaCategoria(CategoriaProduto::Pizza);
    const std::string fracao = sabores == 2 ? "1/2 " : "1/3 ";
    for (int i = 0; i < sabores; ++i) {
        const size_t escolhida = Sortear(pizzas.size());
        const TProduto& p = *pizzas[escolhida];
        // Removed from the local list so that the same flavour is not drawn twice for one pizza.
        pizzas.erase(pizzas.begin() + static_cast<long>(escolhida));
        // Cuts the 6 bytes of "Pizza " and the 7 of " Grande": 22 - 13 leaves the 9 of
        // "Calabresa". Every catalogue pizza must be named this way, or the cut falls in the wrong
        // place.
        const std::string sabor(
            p.nome.substr(6, p.nome.size() - 6 - 7));  // "Pizza Calabresa Grande" → "Calabresa"
        // Each share is rounded to cents by itself, so the parts may differ from a full price by a
        // cent: thirds of 50.00 are 16.67 each, 50.01 together. The totals in Gerar add up these
        // rounded shares and so agree with the options shown.
        linha.opcoes.push_back({fracao + sabor, std::string(p.codigo), "Escolha os sabores", "PIZZA_FLAVOR",
                                1, (Centavos(p.centavos) / Currency::DeInteiro(sabores)).Arredondar(2)});
    }
    if (Chance(50)) {
        const TProduto& borda = Produto("501");
        linha.opcoes.push_back({std::string(borda.nome), std::string(borda.codigo), "Borda", "PIZZA_CRUST", 1,
                                Centavos(borda.centavos)});
    }
    // An option with no code, type or price: Gerar writes the two empty texts as null and the
    // price as 0.
    if (Chance(30)) linha.opcoes.push_back({"Sem cebola", "", "Observações", "", 1, Currency()});
    return linha;
}

// Draws one product and, according to its category, the options, remark and quantity that suit it.
TGeradorPedidosIfood::TLinha TGeradorPedidosIfood::LinhaSimples() {
    // These codes must exist in the catalogue, since Produto raises for one it does not find.
    static const std::array<std::string_view, 6> kPratos = {"101", "102", "103", "104", "401", "601"};
    static const std::array<std::string_view, 2> kSobremesas = {"301", "302"};
    const bool sobremesa = Chance(15);
    const TProduto& p = Produto(sobremesa ? kSobremesas[Sortear(2)] : kPratos[Sortear(kPratos.size())]);
    TLinha linha{std::string(p.nome), std::string(p.codigo), "", 1, Centavos(p.centavos), {}};
    // The pizza case leaves the quantity at the 1 set above; the others draw their own.
    switch (p.categoria) {
        case CategoriaProduto::Pizza:
            if (Chance(40)) {
                const TProduto& borda = Produto("501");
                linha.opcoes.push_back({std::string(borda.nome), std::string(borda.codigo), "Borda",
                                        "PIZZA_CRUST", 1, Centavos(borda.centavos)});
            }
            if (Chance(20)) linha.observacao = "Bem assada, por favor";
            break;
        case CategoriaProduto::Lanche:
            linha.quantidade = 1 + static_cast<int>(Sortear(2));
            if (Chance(50)) {
                const TProduto& bacon = Produto("502");
                linha.opcoes.push_back({std::string(bacon.nome), std::string(bacon.codigo), "Adicionais", "",
                                        1, Centavos(bacon.centavos)});
            }
            if (Chance(40))
                linha.opcoes.push_back({"Ponto da carne: ao ponto", "", "Ponto da carne", "", 1, Currency()});
            if (Chance(30)) linha.opcoes.push_back({"Sem cebola", "", "Observações", "", 1, Currency()});
            break;
        case CategoriaProduto::Salgado:
            // Between 2 and 6, as snacks are ordered several at a time.
            linha.quantidade = 2 + static_cast<int>(Sortear(5));
            break;
        default:
            linha.quantidade = 1 + static_cast<int>(Sortear(2));
            break;
    }
    return linha;
}

std::vector<TGeradorPedidosIfood::TLinha> TGeradorPedidosIfood::Linhas(const TPerfil& perfil) {
    // A single free line, so that `items` is not empty. The shape is takeout without fees or
    // discounts, so the order totals 0.00.
    if (perfil.semItens) return {TLinha{"Sem itens selecionados", "", "", 1, Currency(), {}}};
    std::vector<TLinha> linhas;
    if (perfil.pizza) {
        linhas.push_back(LinhaPizzaFracionada(2));
        linhas.push_back(LinhaPizzaFracionada(3));
    } else {
        // One to three lines, drawn independently, so a product may appear on more than one of
        // them.
        const int n = 1 + static_cast<int>(Sortear(3));
        for (int i = 0; i < n; ++i) linhas.push_back(LinhaSimples());
    }
    // Split pizzas come with a drink every time and take no draw for it; other orders have one in
    // 60% of the cases.
    if (perfil.pizza || Chance(60)) {
        const auto bebidas = DaCategoria(CategoriaProduto::Bebida);
        const TProduto& b = *bebidas[Sortear(bebidas.size())];
        linhas.push_back({std::string(b.nome),
                          std::string(b.codigo),
                          "",
                          1 + static_cast<int>(Sortear(3)),
                          Centavos(b.centavos),
                          {}});
    }
    return linhas;
}

// Depends on the buyer's number alone and takes no draws, so a returning buyer has the same
// address.
Json TGeradorPedidosIfood::Endereco(int indice) {
    const auto ruas = LogradourosEntrega();
    const TLogradouro& rua = ruas[static_cast<size_t>(indice) % ruas.size()];
    const uint64_t h = Espalhar(fmt::format("endereco:{}", indice), 0xcbf29ce484222325ULL);
    const std::string numero = std::to_string(10 + h % 1500);
    static const std::array<std::string_view, 4> kComplementos = {"Apto 52", "", "Bloco B, apto 1203",
                                                                  "Casa 2"};
    static const std::array<std::string_view, 4> kReferencias = {"Próximo ao metrô", "", "Portaria 24h", ""};
    // Moves the point by at most 0.002 degrees, some 220 metres of latitude, in steps of a
    // millionth: the remainder 0 to 4000 becomes -2000 to 2000. Latitude and longitude use
    // different bits of the hash, so they shift independently.
    const auto desvio = [](uint64_t x) { return (static_cast<double>(x % 4001) - 2000.0) / 1e6; };
    // Adding the shift in binary floating point can leave stray digits; this brings the result
    // back to six decimal places.
    const auto arredondar = [](double x) { return std::round(x * 1e6) / 1e6; };
    return {{"streetName", rua.logradouro},
            {"streetNumber", numero},
            {"formattedAddress", fmt::format("{}, {}", rua.logradouro, numero)},
            {"neighborhood", rua.bairro},
            {"complement", TextoOuNulo(kComplementos[static_cast<size_t>(indice) % kComplementos.size()])},
            {"reference", TextoOuNulo(kReferencias[static_cast<size_t>(indice) % kReferencias.size()])},
            {"postalCode", rua.cep},
            {"city", rua.cidade},
            {"state", rua.uf},
            {"country", "BR"},
            {"coordinates",
             {{"latitude", arredondar(rua.latitude + desvio(h >> 16))},
              {"longitude", arredondar(rua.longitude + desvio(h >> 40))}}}};
}

// Name, identifier and document follow from the buyer's number, while the order count and the
// localizer are drawn anew for each order.
Json TGeradorPedidosIfood::Cliente(int indice, const TPerfil& perfil, TDateTime agoraUTC) {
    const auto nomes = PrimeirosNomes();
    const auto sobrenomes = Sobrenomes();
    const uint64_t h = Espalhar(fmt::format("cliente:{}", indice), 0x84222325cbf29ce4ULL);
    // The two lists are walked in different strides, so neighbouring buyers differ in more than
    // the surname. The remainders keep the positions inside the lists.
    const std::string nome = fmt::format("{} {}", nomes[static_cast<size_t>(indice * 5) % nomes.size()],
                                         sobrenomes[static_cast<size_t>(indice * 3 + 1) % sobrenomes.size()]);
    // Stays null for table orders.
    Json telefone;
    if (perfil.orderType != "INDOOR") {
        if (indice % 2 == 0)
            // A buyer who shares the number.
            telefone = {{"number", fmt::format("119{:08}", h % 100000000)},
                        {"localizer", nullptr},
                        {"localizerExpiration", nullptr}};
        else
            // iFood's masked number: the call centre and a localizer valid for a few hours.
            telefone = {{"number", "0800 705 0500"},
                        {"localizer", fmt::format("{:08}", Sortear(100000000))},
                        {"localizerExpiration", Iso(agoraUTC.SomarHoras(3))}};
    }
    // Buyers 3, 7, 11 and so on have no document, so the null case turns up regularly.
    return {{"id", UuidEstavel(fmt::format("cliente:{}", indice))},
            {"name", nome},
            {"documentNumber", indice % 4 == 3 ? Json() : Json(Cpf(h >> 8))},
            {"ordersCountOnRestaurant", static_cast<int>(Sortear(15))},
            {"segmentation", indice % 3 == 0 ? "Cliente frequente" : "Novo cliente"},
            {"phone", telefone}};
}

// Writes one payment entry. `troco` matters only for cash, so it may stay set when another method
// was requested.
Json TGeradorPedidosIfood::Metodo(std::string_view pagamento, int64_t centavos, bool troco) {
    static const std::array<std::string_view, 5> kBandeiras = {"VISA", "MASTERCARD", "ELO", "AMEX",
                                                               "HIPERCARD"};
    static const std::array<std::string_view, 4> kVales = {"SODEXO", "ALELO", "TICKET", "VR"};
    static const std::array<std::string_view, 3> kCarteiras = {"APPLE_PAY", "GOOGLE_PAY", "SAMSUNG_PAY"};
    const Currency valor = Centavos(centavos);
    Json m = {{"value", Valor(valor)}, {"currency", "BRL"}};
    // "ONLINE" is a choice of this generator rather than a method written to the document: it
    // becomes a drawn CREDIT, PIX or DIGITAL_WALLET, marked as prepaid. The other choices go out
    // under their own names, to be paid on delivery or at the store.
    if (pagamento == "ONLINE") {
        static const std::array<std::string_view, 3> kOnline = {"CREDIT", "PIX", "DIGITAL_WALLET"};
        const std::string_view metodo = kOnline[Sortear(kOnline.size())];
        m["method"] = metodo;
        m["type"] = "ONLINE";
        m["prepaid"] = true;
        if (metodo == "CREDIT") m["card"] = {{"brand", kBandeiras[Sortear(kBandeiras.size())]}};
        if (metodo == "DIGITAL_WALLET") m["wallet"] = {{"name", kCarteiras[Sortear(kCarteiras.size())]}};
        return m;
    }
    m["method"] = pagamento;
    m["type"] = "OFFLINE";
    m["prepaid"] = false;
    if (pagamento == "CASH") {
        // `changeFor` is the note the buyer will hand over, not the change due: 50.00 for an order
        // of 37.90. Without a request for change the `cash` member is left out.
        if (troco) m["cash"] = {{"changeFor", Valor(NotaParaTroco(valor))}};
    } else if (pagamento == "CREDIT" || pagamento == "DEBIT") {
        // Debit draws from the first three brands only, so the order of kBandeiras matters.
        m["card"] = {{"brand", kBandeiras[Sortear(pagamento == "DEBIT" ? 3 : kBandeiras.size())]}};
    } else if (pagamento == "MEAL_VOUCHER" || pagamento == "FOOD_VOUCHER") {
        m["card"] = {{"brand", kVales[Sortear(kVales.size())]}};
    } else if (pagamento == "WALLET") {
        m["wallet"] = {{"name", kCarteiras[Sortear(kCarteiras.size())]}};
    } else if (pagamento == "GIFT_CARD") {
        // A gift card sends an explicit null `card`, whereas OTHER has no detail member at all.
        m["card"] = nullptr;
    }
    return m;
}

TPedidoGerado TGeradorPedidosIfood::Gerar(std::string_view tipo, std::string_view pagamento,
                                          TDateTime agoraUTC) {
    // Comes first because it validates the arguments before anything is drawn: a rejected request
    // leaves the sequence and the display number as they were.
    const TPerfil perfil = Perfil(tipo, pagamento);
    TPedidoGerado pedido;
    pedido.tipo = perfil.tipo;
    pedido.id = NovoUuid();
    pedido.displayId = std::to_string(FProximoNumero);
    // Wraps from 9999 to 1000 to keep four digits, so display numbers repeat in time; `id` is what
    // tells orders apart.
    FProximoNumero = FProximoNumero >= 9999 ? 1000 : FProximoNumero + 1;
    const int cliente = static_cast<int>(Sortear(kClientes));

    Json itens = Json::array();
    Currency subTotal;
    int indice = 1;
    for (const auto& linha : Linhas(perfil)) {
        Json opcoes = Json::array();
        Currency precoOpcoes;
        int indiceOpcao = 1;
        for (const auto& o : linha.opcoes) {
            // Per unit of the line; the line's quantity comes in later, through `total`.
            const Currency preco = o.precoUnitario * o.quantidade;
            precoOpcoes += preco;
            opcoes.push_back({{"index", indiceOpcao++},
                              {"id", UuidEstavel("opcao:" + o.nome)},
                              {"name", o.nome},
                              {"groupName", o.grupo},
                              {"type", TextoOuNulo(o.tipo)},
                              {"externalCode", TextoOuNulo(o.codigo)},
                              {"ean", nullptr},
                              {"unit", "UN"},
                              {"quantity", o.quantidade},
                              {"unitPrice", Valor(o.precoUnitario)},
                              {"addition", 0},
                              {"price", Valor(preco)}});
        }
        // Options are charged for every unit: a 30.00 sandwich with a 5.00 extra, twice, makes
        // 70.00. In the JSON, `price` is then 60.00 without options, `optionsPrice` 5.00 for one
        // unit and `totalPrice` 70.00.
        const Currency total = (linha.precoUnitario + precoOpcoes) * linha.quantidade;
        subTotal += total;
        // `id` follows the name and repeats between orders, while `uniqueId` is drawn and belongs
        // to this one line.
        Json item = {{"index", indice++},
                     {"id", UuidEstavel("item:" + linha.nome)},
                     {"uniqueId", NovoUuid()},
                     {"name", linha.nome},
                     {"externalCode", TextoOuNulo(linha.codigo)},
                     {"ean", nullptr},
                     {"unit", "UN"},
                     {"quantity", linha.quantidade},
                     {"unitPrice", Valor(linha.precoUnitario)},
                     {"optionsPrice", Valor(precoOpcoes)},
                     {"totalPrice", Valor(total)},
                     {"price", Valor(linha.precoUnitario * linha.quantidade)},
                     {"observations", TextoOuNulo(linha.observacao)},
                     {"imageUrl", nullptr}};
        // Lines without options have no `options` key, rather than an empty array.
        if (!opcoes.empty()) item["options"] = std::move(opcoes);
        itens.push_back(std::move(item));
    }

    const bool entrega = perfil.orderType == "DELIVERY";
    static const std::array<int64_t, 3> kTaxas = {699, 799, 990};
    const Currency taxaEntrega = entrega ? Centavos(kTaxas[Sortear(kTaxas.size())]) : Currency();

    Json beneficios = Json::array();
    Currency totalBeneficios;
    // Records one discount and adds it to the total. Taking the two sponsors' shares instead of
    // the sum keeps `value` equal to what they pay together.
    const auto beneficio = [&](std::string_view alvo, Currency ifood, Currency loja,
                               std::string_view campanha) {
        totalBeneficios += ifood + loja;
        beneficios.push_back(
            {{"value", Valor(ifood + loja)},
             {"target", alvo},
             {"targetId", nullptr},
             {"sponsorshipValues",
              {{{"name", "IFOOD"}, {"value", Valor(ifood)}, {"description", "Incentivo iFood"}},
               {{"name", "MERCHANT"}, {"value", Valor(loja)}, {"description", "Incentivo da loja"}}}},
             {"campaign", {{"id", UuidEstavel(campanha)}, {"name", campanha}}}});
    };
    if (perfil.beneficios) {
        static const std::array<int64_t, 4> kDescontos = {500, 800, 1000, 1500};
        Currency desconto = Centavos(kDescontos[Sortear(kDescontos.size())]);
        // A coupon worth the whole subtotal or more is cut to half of it, so the items still cost
        // something: 10.00 off 9.00 becomes 4.50.
        if (desconto >= subTotal) desconto = (subTotal / Currency::DeInteiro(2)).Arredondar(2);
        // The factor is a raw value, 6000 / Escala: with a scale of 10000, 60%. The store takes
        // the remainder instead of a rounded 40%, so the shares add up to the discount exactly.
        const Currency ifood = (desconto * Currency::DeBruto(6000)).Arredondar(2);
        beneficio("CART", ifood, desconto - ifood, "Cupom PEDIVIA10");
    }
    if (perfil.descontoTaxa && entrega) {
        // Together the shares waive the whole delivery fee. One half is rounded and the other is
        // what remains, so no cent is lost on 6.99 or 7.99.
        const Currency loja = (taxaEntrega / Currency::DeInteiro(2)).Arredondar(2);
        beneficio("DELIVERY_FEE", taxaEntrega - loja, loja, "Entrega grátis");
    }

    Json taxas = Json::array();
    Currency totalTaxas;
    if (perfil.taxas) {
        // Adds one fee to the array and to the total, with iFood answering for all of it.
        const auto taxa = [&](std::string_view tipoTaxa, int64_t centavos, std::string_view descricao) {
            totalTaxas += Centavos(centavos);
            taxas.push_back({{"type", tipoTaxa},
                             {"value", Valor(Centavos(centavos))},
                             {"description", descricao},
                             {"fullDescription", fmt::format("{} cobrada pelo iFood", descricao)},
                             {"liabilities", {{{"name", "IFOOD"}, {"percentage", 100}}}}});
        };
        taxa("SMALL_ORDER_FEE", 99, "Taxa de pedido mínimo");
        if (Chance(50)) taxa("SERVICE_FEE", 149, "Taxa de serviço");
    }

    const Currency total = subTotal + taxaEntrega + totalTaxas - totalBeneficios;
    // Whole cents, so that the payments below can be split and added up exactly.
    const int64_t centavosTotal = total.Arredondar(2).Bruto() / (Currency::Escala / 100);
    std::vector<std::pair<std::string, int64_t>> partes;
    if (perfil.doisPagamentos && centavosTotal >= 100) {
        // The first part is 40%, cut down to a whole cent, and the second takes the rest: 4599
        // splits into 1839 and 2760. Totals under 1.00 stay in one payment.
        const int64_t primeiro = centavosTotal * 40 / 100;
        partes.emplace_back(perfil.pagamento, primeiro);
        // Cash joins any other method, and credit joins cash, so the two parts differ in method.
        partes.emplace_back(perfil.pagamento == "CASH" ? "CREDIT" : "CASH", centavosTotal - primeiro);
    } else {
        partes.emplace_back(perfil.pagamento, centavosTotal);
    }
    Json metodos = Json::array();
    int64_t pendente = 0;
    for (const auto& [metodo, centavos] : partes) {
        metodos.push_back(Metodo(metodo, centavos, perfil.troco));
        // Everything not paid online is still to be collected, and this sum becomes `pending`.
        if (metodo != "ONLINE") pendente += centavos;
    }

    TDateTime inicioAgenda;
    if (perfil.agendado) {
        // Two hours ahead, rounded up to a half hour of 1800 seconds: an order at 12:10 gives
        // 14:10 and so 14:30, while exactly 14:00 stays as it is.
        const int64_t s = agoraUTC.SomarMinutos(120).ComoUnix();
        inicioAgenda = TDateTime::DeUnix((s + 1799) / 1800 * 1800);
    }
    // Preparation of a scheduled order starts 40 minutes before its window opens; any other starts
    // when it is placed.
    const TDateTime preparo = perfil.agendado ? inicioAgenda.SomarMinutos(-40) : agoraUTC;

    static const std::array<std::string_view, 3> kObservacoesMesa = {
        "cliente pediu a conta junto", "trazer talheres extras", "aniversariante na mesa"};
    static const std::array<std::string_view, 3> kObservacoes = {"Por favor, enviar talheres descartáveis",
                                                                 "Interfone com defeito, ligar ao chegar",
                                                                 "Sem sachês de ketchup"};
    // Drawn for every order, although only table orders use it, so it takes a step of the sequence
    // in each shape.
    const std::string mesa = std::to_string(1 + Sortear(30));
    // Stays null unless a branch below fills it: table orders have a note every time, the others
    // in a quarter of the cases.
    Json extraInfo;
    if (perfil.orderType == "INDOOR")
        extraInfo = fmt::format("Mesa {} - {}", mesa, kObservacoesMesa[Sortear(kObservacoesMesa.size())]);
    else if (Chance(25))
        extraInfo = kObservacoes[Sortear(kObservacoes.size())];

    const TLogradouro& loja = LogradouroLoja();
    Json& d = pedido.documento;
    // Elements of a braced list are evaluated from left to right, so the draws inside Cliente
    // happen at this fixed point. `shortId` is hashed from the merchant id, giving the same six
    // digits, 100000 to 999999, in each order of the store. `itens` is moved away and must not be
    // read afterwards.
    d = {{"id", pedido.id},
         {"displayId", pedido.displayId},
         {"orderType", perfil.orderType},
         {"orderTiming", perfil.agendado ? "SCHEDULED" : "IMMEDIATE"},
         {"salesChannel", "IFOOD"},
         {"category", "FOOD"},
         {"createdAt", Iso(agoraUTC)},
         {"preparationStartDateTime", Iso(preparo)},
         {"isTest", false},
         {"extraInfo", extraInfo},
         {"merchant",
          {{"id", FMerchantId},
           {"name", FNomeLoja},
           {"shortId", std::to_string(100000 + Espalhar(FMerchantId, 0xcbf29ce484222325ULL) % 900000)},
           {"address",
            {{"streetName", loja.logradouro},
             {"streetNumber", kNumeroLoja},
             {"formattedAddress", fmt::format("{}, {}", loja.logradouro, kNumeroLoja)},
             {"neighborhood", loja.bairro},
             {"postalCode", loja.cep},
             {"city", loja.cidade},
             {"state", loja.uf},
             {"country", "BR"}}}}},
         {"customer", Cliente(cliente, perfil, agoraUTC)},
         {"items", std::move(itens)}};
    // Without discounts or fees the arrays are left out, but `total` still reports both sums as 0.
    if (!beneficios.empty()) d["benefits"] = std::move(beneficios);
    if (!taxas.empty()) d["additionalFees"] = std::move(taxas);
    // `orderAmount` is the subtotal plus delivery and additional fees, less the benefits, and the
    // payments add up to it.
    d["total"] = {{"subTotal", Valor(subTotal)},
                  {"deliveryFee", Valor(taxaEntrega)},
                  {"benefits", Valor(totalBeneficios)},
                  {"orderAmount", Valor(total)},
                  {"additionalFees", Valor(totalTaxas)}};
    // An order split between online and cash is not prepaid: `pending` then holds just the cash
    // part.
    d["payments"] = {
        {"prepaid", pendente == 0}, {"pending", Valor(Centavos(pendente))}, {"methods", std::move(metodos)}};
    if (entrega) {
        // The address uses the same number as `customer`, so buyer and address belong together. A
        // scheduled order is due when its window opens, any other 45 minutes after it was placed.
        d["delivery"] = {
            {"mode", "DEFAULT"},
            {"deliveredBy", perfil.entregador},
            {"deliveryDateTime", Iso(perfil.agendado ? inicioAgenda : agoraUTC.SomarMinutos(45))},
            {"observations", nullptr},
            {"pickupCode", fmt::format("{:04}", Sortear(10000))},
            {"deliveryAddress", Endereco(cliente)}};
    } else if (perfil.orderType == "TAKEOUT") {
        d["takeout"] = {{"mode", "DEFAULT"},
                        {"takeoutDateTime", Iso(agoraUTC.SomarMinutos(25))},
                        {"observations", nullptr}};
    } else {
        // The same table number that `extraInfo` mentions.
        d["indoor"] = {{"mode", "TABLE"},
                       {"table", mesa},
                       {"deliveryDateTime", Iso(agoraUTC.SomarMinutos(20))},
                       {"observations", nullptr}};
    }
    // Only scheduled orders have this member: a window of half an hour from the rounded start.
    if (perfil.agendado)
        d["schedule"] = {{"deliveryDateTimeStart", Iso(inicioAgenda)},
                         {"deliveryDateTimeEnd", Iso(inicioAgenda.SomarMinutos(30))}};
    return pedido;
}

}  // namespace pedivia::sandbox
