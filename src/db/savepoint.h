#pragma once
// Guards one group of statements inside an open transaction: when the group fails, only its own work is
// undone and the transaction stays usable for the rest of the order. Outside a transaction it does
// nothing, since every statement then commits by itself.
#include <string>

namespace pedivia {

class TConexao;

class TSavepoint {
public:
    explicit TSavepoint(TConexao& conexao);
    ~TSavepoint();
    TSavepoint(const TSavepoint&) = delete;
    TSavepoint& operator=(const TSavepoint&) = delete;

    // Keeps the group's work.
    void Liberar();
    // Undoes the group's work. Never raises: the failure that led here is what the caller reports, and
    // a transaction that cannot go back stays aborted, so the order fails as a whole.
    void Desfazer() noexcept;

private:
    TConexao& FConexao;
    std::string FNome;  // empty when there is nothing to guard or the group is settled
};

}  // namespace pedivia
