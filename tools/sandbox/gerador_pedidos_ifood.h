#pragma once
// Realistic iFood Merchant orders of every shape the import handles: delivery by the store or by
// iFood, takeout, table orders, scheduled orders, discounts paid by iFood and by the store, delivery-fee
// discounts, cash with change, every offline payment method and online payment, pizzas in halves and
// thirds, additional fees, plus the unknown keys and null members the real API sends. Everything random
// comes from one seeded sequence, so a seed and the same calls give the same orders.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "common/data_hora.h"

namespace pedivia::sandbox {

struct TPedidoGerado {
    std::string id;
    std::string displayId;
    std::string tipo;
    nlohmann::ordered_json documento;
};

// A UUID that is always the same for the same key: what iFood keeps from order to order.
std::string UuidEstavel(std::string_view chave);

class TGeradorPedidosIfood {
public:
    TGeradorPedidosIfood(uint64_t semente, std::string merchantId, std::string nomeLoja);

    // The shapes ("entrega_loja", "pizza", ..., "aleatorio") and the payment methods that may be asked for.
    static std::span<const std::string_view> Tipos();
    static std::span<const std::string_view> Pagamentos();

    // A new order placed at `agoraUTC`; an empty `pagamento` lets the shape choose. Raises
    // std::invalid_argument for an unknown shape or payment method.
    TPedidoGerado Gerar(std::string_view tipo, std::string_view pagamento, TDateTime agoraUTC);

    // An event identifier, from a sequence of its own so that events do not change later orders.
    std::string NovoIdEvento();

    // The sequence's position and the next display number, for the state file.
    nlohmann::ordered_json Exportar() const;
    void Importar(const nlohmann::ordered_json& estado);

private:
    struct TPerfil;
    struct TOpcao;
    struct TLinha;

    uint64_t Sortear(uint64_t n) { return FAleatorio() % n; }
    std::string NovoUuid();
    bool Chance(int porcento) { return static_cast<int>(Sortear(100)) < porcento; }

    TPerfil Perfil(std::string_view tipo, std::string_view pagamento);
    std::vector<TLinha> Linhas(const TPerfil& perfil);
    TLinha LinhaPizzaFracionada(int sabores);
    TLinha LinhaSimples();
    nlohmann::ordered_json Cliente(int indice, const TPerfil& perfil, TDateTime agoraUTC);
    nlohmann::ordered_json Endereco(int indice);
    nlohmann::ordered_json Metodo(std::string_view pagamento, int64_t centavos, bool troco);

    std::mt19937_64 FAleatorio;
    std::mt19937_64 FAleatorioEventos;
    int FProximoNumero;
    std::string FMerchantId;
    std::string FNomeLoja;
};

}  // namespace pedivia::sandbox
