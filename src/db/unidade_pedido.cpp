/*
 * Compares its own flag with the connection's state: a begun order without an open transaction has
 * lost it.
 */
#include "db/unidade_pedido.h"

#include "db/conexao.h"
#include "db/erro_banco.h"

namespace pedivia {

void TUnidadePedido::Iniciar() {
    FConexao.IniciarTransacao();
    // Set only once the transaction has begun, so Desfazer ignores a failed start.
    FIniciada = true;
    ++FGeracao;
    FFalhas.clear();
}

void TUnidadePedido::Confirmar() {
    GarantirTransacao();
    // Cleared first, so Desfazer does nothing after a commit that raises.
    FIniciada = false;
    FConexao.Confirmar();
}

void TUnidadePedido::Desfazer() noexcept {
    if (!FIniciada) return;
    FIniciada = false;
    try {
        FConexao.Desfazer();
    } catch (...) {
    }
}

bool TUnidadePedido::EmTransacao() const {
    return FIniciada && FConexao.EmTransacao();
}

void TUnidadePedido::GarantirTransacao() const {
    if (FIniciada && !FConexao.EmTransacao())
        throw EDatabaseError("A transação do pedido foi perdida com a conexão; nada dela foi gravado",
                             "08006");
}

}  // namespace pedivia
