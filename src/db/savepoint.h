#pragma once
// Guards one group of statements inside an open transaction: unless the group is released, leaving the
// guard's scope (a failure of the group) undoes only the group's work, and the transaction stays usable
// for the rest of the order. Outside a transaction it does nothing, since every statement then commits
// by itself. Put the guard inside the try block, so that the rollback happens before the handler runs.
#include <string>

namespace pedivia {

class TConexao;

class TSavepoint {
public:
    explicit TSavepoint(TConexao& conexao);
    // Undoes the group's work unless it was released. Never raises: the failure that led here is what
    // the caller reports, and a transaction that cannot go back stays aborted, so the order fails as a
    // whole.
    ~TSavepoint();
    TSavepoint(const TSavepoint&) = delete;
    TSavepoint& operator=(const TSavepoint&) = delete;

    // Keeps the group's work.
    void Liberar();

private:
    TConexao& FConexao;
    std::string FNome;  // empty when there is nothing to guard or the group is settled
};

}  // namespace pedivia
