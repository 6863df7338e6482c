#include "ifood/pedidos_nao_integrados.h"

namespace pedivia {

void TPedidosNaoIntegrados::IniciarCiclo() {
    FVistos.clear();
    for (auto& [id, pedido] : FPedidos) pedido.falhouNoCiclo = false;
}

void TPedidosNaoIntegrados::Visto(const std::string& orderId) {
    FVistos.insert(orderId);
}

void TPedidosNaoIntegrados::Falhou(const std::string& orderId, const std::string& nome,
                                   const std::string& motivo) {
    FVistos.insert(orderId);
    if (FEncerrados.count(orderId)) return;
    TPedido& pedido = FPedidos[orderId];
    pedido.nome = nome;
    pedido.motivo = motivo;
    pedido.ultimaFalha = ++FFalhas;
    if (pedido.falhouNoCiclo) return;
    pedido.falhouNoCiclo = true;
    ++pedido.ciclos;
    if (Mostrado(pedido) && !pedido.avisado) {
        pedido.avisado = true;
        FAvisos.push_back("Pedido " + nome + " não integrado: " + motivo);
    }
}

void TPedidosNaoIntegrados::Integrado(const std::string& orderId) {
    FVistos.insert(orderId);
    FPedidos.erase(orderId);
}

void TPedidosNaoIntegrados::Encerrado(const std::string& orderId) {
    FVistos.insert(orderId);
    FPedidos.erase(orderId);
    FEncerrados.insert(orderId);
}

void TPedidosNaoIntegrados::ConcluirCiclo(bool listaCompleta) {
    if (!listaCompleta) return;
    std::erase_if(FPedidos, [this](const auto& par) { return !FVistos.count(par.first); });
    std::erase_if(FEncerrados, [this](const std::string& id) { return !FVistos.count(id); });
}

int TPedidosNaoIntegrados::Quantidade() const {
    int n = 0;
    for (const auto& [id, pedido] : FPedidos) n += Mostrado(pedido);
    return n;
}

std::string TPedidosNaoIntegrados::MotivoMaisRecente() const {
    const TPedido* maisRecente = nullptr;
    for (const auto& [id, pedido] : FPedidos)
        if (Mostrado(pedido) && (!maisRecente || pedido.ultimaFalha > maisRecente->ultimaFalha))
            maisRecente = &pedido;
    return maisRecente ? "Pedido " + maisRecente->nome + ": " + maisRecente->motivo : "";
}

std::vector<std::string> TPedidosNaoIntegrados::NovosAvisos() {
    std::vector<std::string> avisos;
    avisos.swap(FAvisos);
    return avisos;
}

}  // namespace pedivia
