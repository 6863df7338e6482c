#pragma once
// The store's import lock: a session-level advisory lock of the point-of-sale database, one key per
// database, that a single Pedivia holds while it imports the store's orders. A second installation on
// the same database (another folder, user or computer) cannot take it, so it never imports the orders
// the first one is importing; it tries again at each cycle and takes over once the first one stops.
// The lock goes with its session: a connection that was opened again has to take it again, and until
// then no order's unit of work begins on it (TConexao::FaltaTravaImportacao).
#include <string>

namespace pedivia {

class TConexao;

class TTravaImportacao {
public:
    explicit TTravaImportacao(TConexao& conexao) : FConexao(conexao) {}

    // Takes the lock for the connection's session when it is free; true when the session holds it
    // (already, or now). Raises on a database failure.
    bool Tomar();
    // The session that holds the lock, as pg_stat_activity shows it: "<programa> em <host> (sessão
    // <pid>)"; "sessão desconhecida" when it cannot be told.
    std::string Detentor();
    // What the operator is told while another session holds it, naming that session.
    std::string AvisoOcupada();
    // Gives the lock up, when this session holds it.
    void Liberar();

private:
    TConexao& FConexao;
};

}  // namespace pedivia
