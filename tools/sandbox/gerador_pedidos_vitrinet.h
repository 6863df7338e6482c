#pragma once
// Orders of the web-ordering partner ("Tavu Web") in every shape Pedivia's import handles: delivery and
// pickup (and "Delivery" written with a capital D), addresses with blocks and lots or with null ones in
// any case, pizzas in halves, thirds and quarters, options with quantities, one or two payments with
// change, discounts, payment methods the partner has and ones it has not, and accented texts
// throughout. Everything random comes from one seeded sequence.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "common/data_hora.h"

namespace pedivia::sandbox {

class TGeradorPedidosVitrinet {
public:
    explicit TGeradorPedidosVitrinet(uint64_t semente);

    // "entrega", "retirada", ..., "aleatorio".
    static std::span<const std::string_view> Tipos();

    // The next free order number; numbers start at 1001.
    int64_t ProximoId() const { return FProximoId; }
    // Makes sure the generator never hands out `id` again (an order placed with a number of its own).
    void Reservar(int64_t id);

    // A new order document with the number `id` (0: the next free one) placed at `agoraUTC`, and the
    // shape it has ("aleatorio" tells which it drew). Raises std::invalid_argument for an unknown shape.
    struct TPedidoGerado {
        nlohmann::ordered_json documento;
        std::string tipo;
    };
    TPedidoGerado Gerar(std::string_view tipo, int64_t id, TDateTime agoraUTC);

    nlohmann::ordered_json Exportar() const;
    void Importar(const nlohmann::ordered_json& estado);

private:
    struct TLinha;
    uint64_t Sortear(uint64_t n) { return FAleatorio() % n; }
    bool Chance(int porcento) { return static_cast<int>(Sortear(100)) < porcento; }
    std::string Vazio();
    TLinha LinhaSimples();
    TLinha LinhaPizza(int sabores);

    std::mt19937_64 FAleatorio;
    int64_t FProximoId = 1001;
};

}  // namespace pedivia::sandbox
