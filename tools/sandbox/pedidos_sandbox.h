#pragma once
// The orders a simulated service has placed (iFood, the partner, the site), oldest first, found by the
// id a route's path names. An order type gives its id as text (`Chave`) and, for the lists, its summary
// (`Resumo`).
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

template <class TPedido>
class TPedidosSandbox {
public:
    // `chaveDoCaminho` turns the id a path names into an order's `Chave` (the partner reads it as a
    // number, so that "01001" names order 1001); without it the id is taken as it stands.
    explicit TPedidosSandbox(std::function<std::string(const std::string&)> chaveDoCaminho = {})
        : FChaveDoCaminho(std::move(chaveDoCaminho)) {}

    // Null for an unknown id.
    TPedido* Buscar(const std::string& id) {
        auto it = FIndice.find(FChaveDoCaminho ? FChaveDoCaminho(id) : id);
        return it == FIndice.end() ? nullptr : &FPedidos[it->second];
    }

    // The order placed last.
    TPedido& Adicionar(TPedido pedido) {
        FIndice[pedido.Chave()] = FPedidos.size();
        FPedidos.push_back(std::move(pedido));
        return FPedidos.back();
    }

    // The summaries, oldest first.
    Json Resumos() const {
        Json lista = Json::array();
        for (const TPedido& p : FPedidos) lista.push_back(p.Resumo());
        return lista;
    }

    size_t size() const { return FPedidos.size(); }
    auto begin() const { return FPedidos.begin(); }
    auto end() const { return FPedidos.end(); }
    auto begin() { return FPedidos.begin(); }
    auto end() { return FPedidos.end(); }
    auto rbegin() const { return FPedidos.rbegin(); }
    auto rend() const { return FPedidos.rend(); }

private:
    std::function<std::string(const std::string&)> FChaveDoCaminho;
    std::vector<TPedido> FPedidos;
    std::unordered_map<std::string, size_t> FIndice;
};

}  // namespace pedivia::sandbox
