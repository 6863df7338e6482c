#include "db/unidade_pedido.h"

#include <stdexcept>

#include "db/conexao.h"
#include "db/erro_banco.h"

namespace pedivia {

void TUnidadePedido::Iniciar() {
    // Failures of an earlier order are never this one's, even when it cannot begin.
    FFalhas.clear();
    // A connection opened again since the store's import lock was taken: another installation may be
    // importing this very order. It waits for the next cycle, which takes the lock again.
    if (FConexao.FaltaTravaImportacao())
        throw std::runtime_error("a trava de importação da loja se perdeu com a conexão ao banco de dados");
    FConexao.IniciarTransacao();
    FIniciada = true;
    ++FGeracao;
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
