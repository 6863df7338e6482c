/*
 * Ties a named savepoint to a scope: the constructor sets it, and the destructor rolls back to it
 * unless Liberar ran first.
 */
#include "db/savepoint.h"

#include <atomic>

#include "db/conexao.h"

namespace pedivia {

TSavepoint::TSavepoint(TConexao& conexao) : FConexao(conexao) {
    if (!FConexao.EmTransacao()) return;
    static std::atomic<unsigned> contador{0};
    std::string nome = "pedivia_sp_" + std::to_string(++contador);
    FConexao.CriarSavepoint(nome);
    FNome = std::move(nome);
}

TSavepoint::~TSavepoint() {
    if (FNome.empty()) return;
    try {
        if (FConexao.EmTransacao()) FConexao.VoltarAoSavepoint(FNome);
    } catch (...) {
    }
}

void TSavepoint::Liberar() {
    if (FNome.empty()) return;
    // FNome is emptied before the release, so a release that raises is not followed by a rollback.
    std::string nome = std::move(FNome);
    FNome.clear();
    FConexao.LiberarSavepoint(nome);
}

}  // namespace pedivia
