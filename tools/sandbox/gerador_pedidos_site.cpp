/*
 * Turns a shape name, an order number and a time into the JSON the simulated site answers with:
 * the order header, its dishes and its customer. Gerar drives it all: it settles shape and number,
 * builds the dishes in whole cents, adds freight, discount and payment, takes a buyer from Cliente
 * and lastly lays refusals over the result. Draws go through Sortear on one engine, so adding,
 * dropping or moving a draw changes what the same seed yields afterwards. That engine and the next
 * order number are the only state kept between calls, and Exportar and Importar carry both across
 * runs.
 */
#include "gerador_pedidos_site.h"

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

// Order matters: "aleatorio" draws an index below kTiposImportaveis, so the first eight names,
// "normal" to "pagamento_desconhecido", are the ones it can become. A new shape for that draw goes
// among them and the count grows with it.
constexpr std::array<std::string_view, 13> kTipos = {"normal",
                                                     "pizza",
                                                     "pizza_terco",
                                                     "sem_codigo",
                                                     "retirada",
                                                     "dinheiro_troco",
                                                     "desconto",
                                                     "pagamento_desconhecido",
                                                     "cliente_nao_autorizado",
                                                     "itens_nao_autorizado",
                                                     "sem_itens",
                                                     "integrado",
                                                     "aleatorio"};
// The shapes "aleatorio" picks from: orders the import turns into sales.
constexpr size_t kTiposImportaveis = 8;
// Customer indexes run from 0 to 39, giving idCliente 300 to 339 and idEndereco 700 to 739.
constexpr int kClientes = 40;

// The site's payment codes, as the demo store maps them to its payment forms (ecommerce_id1 …).
enum CodigoPagamento { Dinheiro = 1, Credito = 2, Debito = 3, Pix = 4, Online = 5, Desconhecido = 11 };

// Amounts stay in whole cents while they are added up and become decimals only when written to
// JSON: 2850 gives 28.5.
double Reais(int64_t centavos) {
    return static_cast<double>(centavos) / 100.0;
}

// Linear search of the menu. A code that is not on it raises std::logic_error, since the codes
// asked for are fixed in Gerar and a miss means that menu and generator disagree.
const TProduto& Produto(std::string_view codigo) {
    for (const TProduto& p : Cardapio())
        if (p.codigo == codigo) return p;
    throw std::logic_error("produto fora do cardápio: " + std::string(codigo));
}

// The flavour's name without the menu's size ("Pizza Calabresa Grande" → "Calabresa").
std::string Sabor(const TProduto& pizza) {
    std::string nome(pizza.nome);
    if (nome.rfind("Pizza ", 0) == 0) nome.erase(0, 6);
    if (auto p = nome.rfind(" Grande"); p != std::string::npos) nome.erase(p);
    return nome;
}

// Pairs the JSON of a dish with its price in cents, so the subtotal is summed from integers and
// not read back from the decimals.
struct TPrato {
    Json documento;
    int64_t centavos = 0;  // what the dish adds to the order
};

// The quantity is fixed at 1. The price is for one unit of the dish, and prato multiplies it by
// the dish's quantity.
Json Complemento(std::string_view nome, int64_t centavos, std::string_view codigo) {
    return {{"nome", nome}, {"qtde", 1}, {"valor", Reais(centavos)}, {"codigoPDV", codigo}};
}

}  // namespace

// The seed is mixed with a constant other than the one in TGeradorPedidosVitrinet, so the same
// seed given to both starts two different sequences.
TGeradorPedidosSite::TGeradorPedidosSite(uint64_t semente) : FAleatorio(semente ^ 0x5173E) {}

std::span<const std::string_view> TGeradorPedidosSite::Tipos() {
    return kTipos;
}

Json TGeradorPedidosSite::Exportar() const {
    return {{"sequencia", GravarSequencia(FAleatorio)}, {"proximoId", FProximoId}};
}

// A state that is not an object changes nothing, and a missing "proximoId" keeps the current
// number.
void TGeradorPedidosSite::Importar(const Json& estado) {
    if (!estado.is_object()) return;
    LerSequencia(estado.value("sequencia", ""), FAleatorio);
    FProximoId = estado.value("proximoId", FProximoId);
}

// Takes twelve draws from the shared sequence. The alphabet leaves out characters that are easily
// confused: l, o, I, O, 0 and 1.
std::string TGeradorPedidosSite::Senha() {
    static constexpr std::string_view kLetras = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string senha;
    for (int i = 0; i < 12; ++i) senha += kLetras[Sortear(kLetras.size())];
    return senha;
}

// Apart from the password, drawn anew on each call, everything follows from the index, so the same
// index gives the same person. The index must not be negative, because it is used in unsigned
// remainders. Birth dates stay valid without padding: the year is 70 to 99, the month 1 to 9 and
// the day 10 to 19, so index 5 gives 1975-06-15.
Json TGeradorPedidosSite::Cliente(int indice) {
    const auto nomes = PrimeirosNomes();
    const auto sobrenomes = Sobrenomes();
    const auto ruas = LogradourosEntrega();
    const std::string nome = std::string(nomes[indice % nomes.size()]) + " " +
                             std::string(sobrenomes[(indice * 7) % sobrenomes.size()]);
    const TLogradouro& rua = ruas[indice % ruas.size()];
    return {{"idCliente", 300 + indice},
            {"nome", nome},
            {"email", fmt::format("cliente{}@exemplo.com.br", 300 + indice)},
            {"telefone", fmt::format("(11) 9{:04}-{:04}", 7100 + indice, 2300 + indice * 37 % 7000)},
            {"telefone2", ""},
            {"dataNascimento", fmt::format("19{}-0{}-1{}", 70 + indice % 30, 1 + indice % 9, indice % 10)},
            {"status", 1},
            {"senha", Senha()},
            {"endereco", rua.logradouro},
            {"numero", std::to_string(10 + indice * 13 % 900)},
            {"complemento", indice % 3 == 0 ? fmt::format("Apto {}", 11 + indice) : ""},
            {"referencia", indice % 4 == 0 ? "Portão verde" : ""},
            {"nomeBairro", rua.bairro},
            {"cidade", rua.cidade},
            {"estado", rua.uf}};
}

TPedidoSiteGerado TGeradorPedidosSite::Gerar(std::string_view tipo, int64_t idPedido, TDateTime agora) {
    // Checked before anything is drawn or numbered, so a rejected shape leaves the sequence and
    // the counter untouched.
    ConferirTipo(kTipos, tipo);
    TPedidoSiteGerado gerado;
    gerado.tipo = tipo == "aleatorio" ? std::string(kTipos[Sortear(kTiposImportaveis)]) : std::string(tipo);
    // A view into gerado.tipo, which must therefore not be reassigned while the branches below
    // still compare against it.
    const std::string_view forma = gerado.tipo;
    // A given number is used as it is, and the counter moves past the larger of the two. With 5001
    // next, order 6000 makes 6001 next, while order 10 makes it 5002.
    gerado.idPedido = idPedido > 0 ? idPedido : FProximoId;
    FProximoId = std::max(FProximoId, gerado.idPedido) + 1;

    int idItem = 1;
    // Each dish of the order is built here, whether called directly or through pizza and simples.
    // idItem lives outside the lambda, so it numbers the dishes across calls.
    auto prato = [&](std::string_view nome, std::string_view codigo, int64_t centavos, int qtde,
                     std::vector<Json> complementos, std::string observacao = "") {
        int64_t soma = 0;
        // Complement prices are read back from decimals, so half a cent is added before
        // truncating: 0.29 * 100 comes out just under 29 and would otherwise lose a cent.
        for (const Json& c : complementos)
            soma += static_cast<int64_t>(c["valor"].get<double>() * 100 + 0.5) * c["qtde"].get<int>();
        // The braces are evaluated left to right, so idPrato sees idItem already incremented: the
        // first dish of order 5001 gets id 50011 and idPrato 42. Dish ids stay distinct between
        // orders while an order has fewer than ten dishes.
        Json documento = {
            {"id", gerado.idPedido * 10 + idItem++},
            {"idPedido", gerado.idPedido},
            {"idPrato", 40 + idItem},
            {"nomePrato", nome},
            {"fotoPrato", fmt::format("img/pratos/{}.jpg", codigo.empty() ? "sem_foto" : codigo)},
            {"detalhes", ""},
            {"qtde", qtde},
            {"valor", Reais(centavos)},
            {"valorExtra", 0},
            {"observacao", observacao},
            {"codigoPDV", codigo},
            {"complementos", complementos}};
        // Complements are charged for each unit, hence the sum before the multiplication.
        return TPrato{std::move(documento), (centavos + soma) * qtde};
    };
    // The pizza itself costs 0 and its price comes from the complements. With halves of 5990 and
    // 6490 cents and the filled crust, one costs 2995 + 3245 + 900 = 7140. sabores is 2 or 3;
    // other values would be labelled as thirds.
    auto pizza = [&](int sabores, int qtde) {
        std::vector<const TProduto*> escolhidos;
        std::vector<const TProduto*> pizzas;
        for (const TProduto& p : Cardapio())
            if (p.categoria == CategoriaProduto::Pizza) pizzas.push_back(&p);
        // Draws again until the flavours differ, so the menu must hold at least that many pizzas
        // for the loop to end.
        while (static_cast<int>(escolhidos.size()) < sabores) {
            const TProduto* p = pizzas[Sortear(pizzas.size())];
            if (std::find(escolhidos.begin(), escolhidos.end(), p) == escolhidos.end())
                escolhidos.push_back(p);
        }
        std::vector<Json> complementos;
        const std::string fracao = sabores == 2 ? "1/2 " : "1/3 ";
        // The division drops the remainder: 5000 cents in thirds gives 1666. The total is summed
        // from these parts, so it still agrees with the complements listed.
        for (const TProduto* p : escolhidos)
            complementos.push_back(Complemento(fracao + Sabor(*p), p->centavos / sabores, p->codigo));
        if (Sortear(3) == 0) complementos.push_back(Complemento("Borda Recheada de Catupiry", 900, "501"));
        return sabores == 2 ? prato("Pizza Grande Meio a Meio", "105", 0, qtde, complementos)
                            : prato("Pizza Grande 3 Sabores", "106", 0, qtde, complementos);
    };
    auto simples = [&](std::string_view codigo, int qtde, std::vector<Json> complementos = {},
                       std::string observacao = "") {
        const TProduto& p = Produto(codigo);
        return prato(p.nome, p.codigo, p.centavos, qtde, std::move(complementos), std::move(observacao));
    };

    std::vector<TPrato> pratos;
    if (forma == "pizza") {
        pratos.push_back(pizza(2, 1 + static_cast<int>(Sortear(2))));
        pratos.push_back(simples("201", 2));
    } else if (forma == "pizza_terco") {
        pratos.push_back(pizza(3, 1));
    } else if (forma == "sem_codigo") {
        // Adds up to 8990 + 1500 + 300 = 10790 cents, and the two brownies below add 2400.
        pratos.push_back(
            prato("Combo Família (site)", "", 8990, 1,
                  {Complemento("Batata Frita Grande", 1500, "0"), Complemento("Molho da Casa", 300, "")},
                  "Entregar com talheres"));
        pratos.push_back(prato("Brownie da Casa", "0", 1200, 2, {}));
    } else {
        // The shapes without dishes of their own share this basket; they differ only in freight,
        // discount, payment or the answers set further down.
        pratos.push_back(simples("401", 1 + static_cast<int>(Sortear(2)),
                                 {Complemento("Bacon Extra", 500, "502"), Complemento("Sem cebola", 0, "")},
                                 Sortear(2) == 0 ? "Ponto da carne: ao ponto" : ""));
        pratos.push_back(simples(Sortear(2) == 0 ? "202" : "203", 1));
        if (Sortear(2) == 0) pratos.push_back(simples("301", 1));
    }

    int64_t subtotal = 0;
    Json itens = Json::array();
    for (TPrato& p : pratos) {
        subtotal += p.centavos;
        itens.push_back(std::move(p.documento));
    }
    const bool retirada = forma == "retirada";
    // Delivery costs 500 to 1000 cents in steps of 100. Pick-up skips the draw, so the later draws
    // shift.
    const int64_t frete = retirada ? 0 : 500 + 100 * static_cast<int64_t>(Sortear(6));
    // A tenth of the dishes only, without freight, rounded down: 7385 gives 738.
    const int64_t desconto = forma == "desconto" ? subtotal / 10 : 0;
    const int64_t total = subtotal + frete - desconto;
    // Drawn even when a shape replaces it below. Cash is not in the list, so it appears only with
    // "dinheiro_troco".
    int pagamento = std::array{Credito, Debito, Pix, Online}[Sortear(4)];
    int64_t troco = 0;
    if (forma == "dinheiro_troco") {
        pagamento = Dinheiro;
        // The customer hands over the next multiple of 5000 strictly above the total. 7350 gives
        // 2650 back, and an exact 10000 gives 5000, so the change is not zero.
        troco = (total / 5000 + 1) * 5000 - total;
    } else if (forma == "pagamento_desconhecido") {
        pagamento = Desconhecido;
    }

    const int indiceCliente = static_cast<int>(Sortear(kClientes));
    gerado.cliente = Cliente(indiceCliente);
    // valorPagamento is what the customer hands over, change included, while total is what the
    // order costs.
    gerado.pedido = {{"idPedido", gerado.idPedido},
                     {"idCliente", gerado.cliente["idCliente"]},
                     {"idEndereco", 700 + indiceCliente},
                     {"dataPedido", FormatarDataHora("yyyy-mm-dd hh:nn:ss", agora)},
                     {"situacao", 1},
                     {"canal", 1},
                     {"formaPagamento", pagamento},
                     {"valorPedido", Reais(subtotal)},
                     {"taxa", 0},
                     {"desconto", Reais(desconto)},
                     {"frete", Reais(frete)},
                     {"total", Reais(total)},
                     {"troco", Reais(troco)},
                     {"valorPagamento", Reais(total + troco)},
                     {"tipoRetirada", retirada ? 1 : 0},
                     {"idMotoqueiro", 0},
                     {"obs", retirada ? "Retirar no balcão" : ""},
                     {"integrado", forma == "integrado" ? 1 : 0}};
    gerado.itens = std::move(itens);
    // The refusals only fill the answer texts; the customer and the dishes are still generated
    // beside them.
    if (forma == "cliente_nao_autorizado") gerado.respostaCliente = "nao autorizado";
    if (forma == "itens_nao_autorizado") gerado.respostaItens = "nao autorizado";
    // Only the list is emptied: valorPedido and total keep the amounts of the dishes drawn.
    if (forma == "sem_itens") gerado.itens = Json::array();
    gerado.falso = std::array{"", "inicio", "fim"}[Sortear(3)];
    return gerado;
}

}  // namespace pedivia::sandbox
