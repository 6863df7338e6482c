#pragma once
// The iFood orders that keep failing to become sales, so that none of them waits unseen. The iFood
// cycle reports what became of each order's events; an order whose import failed in three cycles in a
// row is shown to the operator (how many such orders there are, and why the newest failure happened)
// until it imports, iFood cancels it, or iFood no longer offers it. Each order is announced once when
// it starts being shown.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pedivia {

class TPedidosNaoIntegrados {
public:
    static constexpr int CiclosParaMostrar = 3;

    // A new cycle begins.
    void IniciarCiclo();
    // An event of the order came in this cycle.
    void Visto(const std::string& orderId);
    // The order could not be imported in this cycle; `nome` is how people know it (its number, or its
    // id when the order could not be read). Counts once per cycle.
    void Falhou(const std::string& orderId, const std::string& nome, const std::string& motivo);
    // The order is a sale now (or needs none).
    void Integrado(const std::string& orderId);
    // iFood cancelled the order: it is not waited for any more, whatever its import does.
    void Encerrado(const std::string& orderId);
    // The cycle ends. When it saw iFood's whole list of pending events, an order none of whose events
    // came is no longer offered by iFood and is forgotten.
    void ConcluirCiclo(bool listaCompleta);

    // How many orders are shown, and the newest failure among them ("Pedido 1234: <reason>").
    int Quantidade() const;
    std::string MotivoMaisRecente() const;
    // The orders that began to be shown since the last call, each as its text, once per order.
    std::vector<std::string> NovosAvisos();

private:
    struct TPedido {
        std::string nome;
        std::string motivo;
        int ciclos = 0;           // cycles in a row with a failure
        int64_t ultimaFalha = 0;  // order of the failures, to find the newest
        bool falhouNoCiclo = false;
        bool avisado = false;
    };
    static bool Mostrado(const TPedido& p) { return p.ciclos >= CiclosParaMostrar; }

    std::map<std::string, TPedido> FPedidos;  // by order id
    std::set<std::string> FEncerrados;        // cancelled by iFood while their import was failing
    std::set<std::string> FVistos;            // orders with an event in this cycle
    std::vector<std::string> FAvisos;
    int64_t FFalhas = 0;
};

}  // namespace pedivia
