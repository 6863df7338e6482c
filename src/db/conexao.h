#pragma once
// One connection to the point-of-sale database (libpq). A statement run while the connection is closed
// or broken opens it again with the same parameters, except inside a transaction: a transaction whose
// connection went away is lost, and every statement, and its commit, raises until it is undone, so its
// later writes can never commit on their own on a new connection. Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "db/erro_banco.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace pedivia {

class TLargurasColunas;

struct TParametrosConexao {
    std::string servidor;
    std::string banco;
    std::string usuario = "postgres";
    std::string senha;
    int porta = 5432;
};

class TConexao {
public:
    TConexao();
    explicit TConexao(TParametrosConexao parametros);
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    const TParametrosConexao& Parametros() const { return FParametros; }
    // Closes the connection and keeps the new parameters for the next opening.
    void DefinirParametros(TParametrosConexao parametros);

    // Opens the connection; raises EDatabaseError when it cannot.
    void Abrir();
    void Fechar();
    bool Conectado() const;

    // The open connection, opening it first when needed.
    PGconn* Garantir();

    // Runs a statement without parameters or results (transaction control, session settings).
    void Executar(const std::string& sql);

    // Explicit transactions and savepoints, for the writes that must appear whole or not at all.
    // Confirmar raises (after rolling back) when a statement of the transaction had failed, when the
    // transaction was lost with the connection and when none is open: only a real commit returns.
    // Either way the transaction is over afterwards. IniciarTransacao gives up a lost one.
    void IniciarTransacao();
    void Confirmar();
    void Desfazer();
    // An open transaction that still has its connection.
    bool EmTransacao() const { return FEmTransacao && !FTransacaoPerdida; }
    // The open transaction went away with its connection and has not been undone yet.
    bool TransacaoPerdida() const { return FTransacaoPerdida; }
    void CriarSavepoint(const std::string& nome);
    void VoltarAoSavepoint(const std::string& nome);
    void LiberarSavepoint(const std::string& nome);

    // How many statements the server has been sent over this connection.
    int64_t ComandosExecutados() const { return FComandos; }
    void ContarComando() { ++FComandos; }

    // Marks the connection as lost after a failure, so the next statement reconnects (or, inside a
    // transaction, raises).
    void VerificarSaude();

    // The declared widths of the database's text columns, read once for this connection.
    TLargurasColunas& Larguras() { return *FLarguras; }

private:
    void Desconectar();

    TParametrosConexao FParametros;
    PGconn* FConn = nullptr;
    bool FEmTransacao = false;
    bool FTransacaoPerdida = false;
    int64_t FComandos = 0;
    std::unique_ptr<TLargurasColunas> FLarguras;
};

// The failure of a statement as one EDatabaseError: the server's severity and primary message only
// ("ERROR:  value too long for type character varying(20)"), with its SQLSTATE. The server's DETAIL,
// HINT and CONTEXT lines are left out: they echo the failing row (documents, tokens) and would break
// the one-line log format.
EDatabaseError ErroDoComando(const PGresult* res, PGconn* conn);

}  // namespace pedivia
