#pragma once
// Orders of the restaurant's e-commerce site in every shape the import handles: dishes with
// complements, pizzas in halves and thirds, dishes the site knows no point-of-sale code for, pick-up
// at the counter, cash with change, discounts, a payment code the store never mapped, customers or
// dishes the site refuses, orders without dishes and orders already imported. Customers come from a
// stable pool of buyers with a password the site keeps (never printed). Everything random comes from
// one seeded sequence.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "common/data_hora.h"

namespace pedivia::sandbox {

struct TPedidoSiteGerado {
    int64_t idPedido = 0;
    std::string tipo;
    nlohmann::ordered_json pedido;   // as "_pedidosNovos.php" lists it
    nlohmann::ordered_json itens;    // the dishes, as "_detalhesPedido.php" lists them
    nlohmann::ordered_json cliente;  // as "_dadosCliente.php" answers it, password included
    std::string respostaCliente;     // answered instead of the customer when not empty
    std::string respostaItens;       // answered instead of the dishes when not empty
    std::string falso;               // where the dish list carries a stray false: "", "inicio", "fim"
};

class TGeradorPedidosSite {
public:
    explicit TGeradorPedidosSite(uint64_t semente);

    // "normal", "pizza", ..., "aleatorio".
    static std::span<const std::string_view> Tipos();

    // A new order of the shape placed at `agora` (local time); `idPedido` 0 takes the next number.
    // Raises std::invalid_argument for an unknown shape.
    TPedidoSiteGerado Gerar(std::string_view tipo, int64_t idPedido, TDateTime agora);

    // The sequence's position and the next order number, for the state file.
    nlohmann::ordered_json Exportar() const;
    void Importar(const nlohmann::ordered_json& estado);

private:
    uint64_t Sortear(uint64_t n) { return FAleatorio() % n; }
    nlohmann::ordered_json Cliente(int indice);
    std::string Senha();

    std::mt19937_64 FAleatorio;
    int64_t FProximoId = 5001;
};

}  // namespace pedivia::sandbox
