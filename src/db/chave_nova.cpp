/*
 * Tries a write under a savepoint, swapping in a newly allocated key each time the old one proves
 * duplicate.
 */
#include "db/chave_nova.h"

#include "db/erro_banco.h"
#include "db/savepoint.h"

namespace pedivia {

int64_t GravarComChaveNova(TConexao& conexao, int64_t chave, const std::function<int64_t()>& realocar,
                           const std::function<void(int64_t)>& gravar) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            TSavepoint savepoint(conexao);
            gravar(chave);
            savepoint.Liberar();
            return chave;
        } catch (const EDatabaseError& e) {
            // The fifth duplicate is rethrown, so realocar runs at most four times.
            if (!e.ChaveDuplicada() || tentativa == TentativasChaveNova) throw;
        }
        chave = realocar();
    }
}

}  // namespace pedivia
