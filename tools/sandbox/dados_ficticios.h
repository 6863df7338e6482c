#pragma once
// Sample data the simulated services answer with: pt-BR names, real streets of São Paulo (and a few
// other cities) with their postal codes and coordinates, and the demo restaurant's menu with the codes
// its products carry in the point-of-sale.
#include <cstdint>
#include <span>
#include <string_view>

namespace pedivia::sandbox {

struct TLogradouro {
    std::string_view cep;  // 8 digits
    std::string_view logradouro, bairro, cidade, uf, estado, ibge, gia, ddd, siafi;
    double latitude, longitude;
};

// Streets where the generated buyers live (all in São Paulo, near the demo restaurant).
std::span<const TLogradouro> LogradourosEntrega();
// Every postal code the postal-code service knows, the ones above included.
std::span<const TLogradouro> LogradourosConhecidos();
// The restaurant's own address.
const TLogradouro& LogradouroLoja();
inline constexpr std::string_view kNumeroLoja = "1508";

std::span<const std::string_view> PrimeirosNomes();
std::span<const std::string_view> Sobrenomes();

enum class CategoriaProduto { Pizza, Lanche, Bebida, Sobremesa, Salgado, Adicional };

struct TProduto {
    std::string_view codigo;  // the point-of-sale's code, sent as externalCode; empty: none
    std::string_view nome;    // as the menu on iFood names it
    int64_t centavos;
    CategoriaProduto categoria;
};

// The menu; "601" and the pizza combos are on iFood only, so importing them creates products.
std::span<const TProduto> Cardapio();

}  // namespace pedivia::sandbox
