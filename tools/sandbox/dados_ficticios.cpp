/*
 * Holds the sample streets, names and menu as compile-time tables and hands them out as read-only
 * views. The position of a street matters: row 0 is the restaurant, rows 1 to 11 are delivery
 * addresses, and the rest serve postal-code lookups alone. The tables and the literals they point
 * to live as long as the program, so callers may keep the spans and string_views without copying,
 * and read them from several threads without a lock.
 */
#include "dados_ficticios.h"

#include <array>

namespace pedivia::sandbox {

namespace {

// A street of São Paulo: IBGE 3550308, GIA 1004, DDD 11, SIAFI 7107.
constexpr TLogradouro SaoPaulo(std::string_view cep, std::string_view rua, std::string_view bairro,
                               double latitude, double longitude) {
    // The values are matched to TLogradouro by position, and ten of its fields share one type, so
    // swapping two of them still compiles. The first "São Paulo" is the city, the second the
    // state.
    return {cep,       rua,    bairro, "São Paulo", "SP",     "São Paulo",
            "3550308", "1004", "11",   "7107",      latitude, longitude};
}

// The array's length and element type are deduced from the rows, so each must be a TLogradouro;
// the cities without a helper spell the type out. A new delivery street goes before Praça da Sé,
// with kLogradourosEntrega raised by one; a row added at the end is known to the postal-code
// lookup only. `gia` is empty in the rows outside the state of São Paulo.
constexpr std::array kLogradouros = {
    SaoPaulo("01304001", "Rua Augusta", "Consolação", -23.555843, -46.660412),
    SaoPaulo("01307001", "Rua Frei Caneca", "Consolação", -23.553612, -46.651904),
    SaoPaulo("01414001", "Rua Haddock Lobo", "Cerqueira César", -23.557480, -46.662391),
    SaoPaulo("01310100", "Avenida Paulista", "Bela Vista", -23.563099, -46.654279),
    SaoPaulo("01301000", "Rua da Consolação", "Consolação", -23.548412, -46.647630),
    SaoPaulo("01419001", "Alameda Santos", "Cerqueira César", -23.566180, -46.654702),
    SaoPaulo("01426001", "Rua Oscar Freire", "Jardim Paulista", -23.564420, -46.670215),
    SaoPaulo("01415000", "Rua Bela Cintra", "Consolação", -23.555811, -46.659620),
    SaoPaulo("01327000", "Rua Treze de Maio", "Bela Vista", -23.561734, -46.646921),
    SaoPaulo("01222010", "Rua Maria Antônia", "Vila Buarque", -23.546803, -46.651377),
    SaoPaulo("05405000", "Rua Teodoro Sampaio", "Pinheiros", -23.559015, -46.682043),
    SaoPaulo("01409001", "Rua Peixoto Gomide", "Jardim Paulista", -23.560017, -46.658104),
    // Known to the postal-code service only.
    SaoPaulo("01001000", "Praça da Sé", "Sé", -23.550164, -46.633309),
    TLogradouro{"13015002", "Rua Barão de Jaguara", "Centro", "Campinas", "SP", "São Paulo", "3509502",
                "2446", "19", "6291", -22.904480, -47.059480},
    TLogradouro{"07010000", "Avenida Tiradentes", "Centro", "Guarulhos", "SP", "São Paulo", "3518800", "3360",
                "11", "6477", -23.467480, -46.533450},
    TLogradouro{"09010160", "Rua Coronel Oliveira Lima", "Centro", "Santo André", "SP", "São Paulo",
                "3547809", "6269", "11", "7057", -23.654970, -46.531650},
    TLogradouro{"20040002", "Avenida Rio Branco", "Centro", "Rio de Janeiro", "RJ", "Rio de Janeiro",
                "3304557", "", "21", "6001", -22.903540, -43.176850},
    TLogradouro{"30130010", "Avenida Afonso Pena", "Centro", "Belo Horizonte", "MG", "Minas Gerais",
                "3106200", "", "31", "4123", -19.919052, -43.938669},
};

// Counts from row 0, so the restaurant's own street is among the 12.
constexpr size_t kLogradourosEntrega = 12;

// The size is written out: a name too many fails to compile, but one too few would leave an empty
// name at the end, so change the number together with the list. The same holds for kSobrenomes.
constexpr std::array<std::string_view, 24> kPrimeirosNomes = {
    "Ana",     "Maria",   "João",    "Pedro",  "Lucas",   "Gabriel", "Juliana",  "Fernanda",
    "Rafael",  "Beatriz", "Camila",  "Bruno",  "Larissa", "Thiago",  "Patrícia", "Rodrigo",
    "Letícia", "Gustavo", "Vitória", "Mateus", "Luíza",   "Caio",    "Sônia",    "Antônio"};

constexpr std::array<std::string_view, 20> kSobrenomes = {
    "Silva",   "Santos",  "Oliveira", "Souza",      "Rodrigues", "Ferreira", "Alves",
    "Pereira", "Lima",    "Gomes",    "Costa",      "Ribeiro",   "Martins",  "Carvalho",
    "Araújo",  "Barbosa", "Rocha",    "Nascimento", "Moreira",   "Conceição"};

// Prices are whole centavos, so 5490 is R$ 54,90. Extras such as "501" share the table with the
// dishes, and only `categoria` tells them apart. Rows are not in code order, so a product has to
// be found by comparing `codigo`.
constexpr std::array kCardapio = {
    TProduto{"101", "Pizza Mussarela Grande", 5490, CategoriaProduto::Pizza},
    TProduto{"102", "Pizza Calabresa Grande", 5690, CategoriaProduto::Pizza},
    TProduto{"103", "Pizza Marguerita Grande", 5890, CategoriaProduto::Pizza},
    TProduto{"104", "Pizza Quatro Queijos Grande", 6290, CategoriaProduto::Pizza},
    TProduto{"401", "X-Burguer", 2800, CategoriaProduto::Lanche},
    TProduto{"601", "Esfiha de Carne", 650, CategoriaProduto::Salgado},
    TProduto{"201", "Refrigerante Lata 350ml", 700, CategoriaProduto::Bebida},
    TProduto{"202", "Suco de Laranja 500ml", 1200, CategoriaProduto::Bebida},
    TProduto{"203", "Água Mineral 500ml", 450, CategoriaProduto::Bebida},
    TProduto{"301", "Pudim de Leite", 1400, CategoriaProduto::Sobremesa},
    TProduto{"302", "Petit Gâteau", 2200, CategoriaProduto::Sobremesa},
    TProduto{"501", "Borda Recheada de Catupiry", 900, CategoriaProduto::Adicional},
    TProduto{"502", "Bacon Extra", 500, CategoriaProduto::Adicional},
};

}  // namespace

std::span<const TLogradouro> LogradourosEntrega() {
    // Skips row 0 so that no buyer lives at the restaurant's address: offset 1 and length 12 - 1 =
    // 11 give rows 1 to 11.
    return std::span(kLogradouros).subspan(1, kLogradourosEntrega - 1);
}
std::span<const TLogradouro> LogradourosConhecidos() {
    return kLogradouros;
}
const TLogradouro& LogradouroLoja() {
    return kLogradouros[0];
}
std::span<const std::string_view> PrimeirosNomes() {
    return kPrimeirosNomes;
}
std::span<const std::string_view> Sobrenomes() {
    return kSobrenomes;
}
std::span<const TProduto> Cardapio() {
    return kCardapio;
}

}  // namespace pedivia::sandbox
