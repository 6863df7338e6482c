#pragma once
// What the writers of one order share: the transaction the order may run in, and the writes that
// failed. Besides its own log line, each writer records here the write it could not do (the customer's
// row, the header, a product, a line, a payment), so that the channel can undo the order instead of
// keeping a sale without its lines or payments, or a sale that points at a customer row that was never
// written.
#include <cstdint>
#include <string>
#include <vector>

namespace pedivia {

class TConexao;

class TUnidadePedido {
public:
    explicit TUnidadePedido(TConexao& conexao) : FConexao(conexao) {}
    // Undoes a transaction that is still open.
    ~TUnidadePedido() { Desfazer(); }
    TUnidadePedido(const TUnidadePedido&) = delete;
    TUnidadePedido& operator=(const TUnidadePedido&) = delete;

    // Begins the order's transaction and forgets the failures of earlier orders. Raises, beginning
    // nothing, when the connection requires the store's import lock and its session lacks it.
    void Iniciar();
    // Commits; raises when the transaction is gone or one of its statements had failed unguarded (then
    // nothing of it stays).
    void Confirmar();
    // Never raises: when the connection is gone, the server has dropped the transaction already.
    void Desfazer() noexcept;
    bool EmTransacao() const;
    // Counts the orders begun on this unit: what a writer learnt about the point of sale during one
    // order (the products its codes name) holds only while that order's transaction is open.
    uint64_t Geracao() const { return FGeracao; }

    // Raises before a write when the order's transaction was lost with the connection: the statement
    // would otherwise commit on its own, apart from the rest of the order.
    void GarantirTransacao() const;

    // Whether the order's customer and header writes go with its commit, in one pipeline, as a whole
    // order does (IntegrarPedido); driven one by one, each write waits for its answer and a key taken
    // meanwhile is replaced on the spot.
    bool GravarAoConfirmar() const { return FGravarAoConfirmar && EmTransacao(); }
    void DefinirGravarAoConfirmar(bool sim) { FGravarAoConfirmar = sim; }

    void RegistrarFalha(std::string mensagem) { FFalhas.push_back(std::move(mensagem)); }
    bool Falhou() const { return !FFalhas.empty(); }
    // One text per failed write, "<class>.<operation>: <error>" ("produto <código> não pôde ser
    // cadastrado: <motivo>" for a product), in the order they happened.
    const std::vector<std::string>& Falhas() const { return FFalhas; }

private:
    TConexao& FConexao;
    bool FIniciada = false;
    uint64_t FGeracao = 0;
    bool FGravarAoConfirmar = false;
    std::vector<std::string> FFalhas;
};

}  // namespace pedivia
