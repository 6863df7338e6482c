#pragma once
// Inserts under a MAX+1 key (sales, customers, products). The point of sale allocates these keys the
// same way, so both can take the same number at the same moment; the insert that loses fails on the
// duplicate key and is simply tried again with a new allocation, a few times at most.
#include <cstdint>
#include <functional>

namespace pedivia {

class TConexao;

inline constexpr int TentativasChaveNova = 5;

// Runs `gravar` with `chave`; after a duplicate-key failure `realocar` gives the next key to try. Inside
// a transaction each attempt runs under its own savepoint, so a lost race leaves the transaction usable.
// Answers the key the row was written with. Any other failure, and the last duplicate, reach the
// caller, as do the failures of `realocar`.
int64_t GravarComChaveNova(TConexao& conexao, int64_t chave, const std::function<int64_t()>& realocar,
                           const std::function<void(int64_t)>& gravar);

}  // namespace pedivia
