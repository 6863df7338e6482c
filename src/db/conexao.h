#pragma once
// One connection to the point-of-sale database (libpq). A statement run while the connection is closed
// or broken opens it again with the same parameters, except inside a transaction: a transaction whose
// connection went away is lost, and every statement, and its commit, raises until it is undone, so its
// later writes can never commit on their own on a new connection. Used by one thread at a time.
//
// Every answer from the server costs a round trip, and an order is written in many small steps. So the
// transaction's own commands (BEGIN, SAVEPOINT, RELEASE, ROLLBACK TO) wait and travel with the next
// statement in one libpq pipeline, statements that do not depend on each other can go together, and
// the writes whose answer nobody waits for can go with the COMMIT.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/erro_banco.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace pedivia {

class TLargurasColunas;

// One statement as it goes to the server: its text with $n placeholders, and the type (an OID, 0 to let
// the server decide) and the value of each parameter (none: NULL). A statement marked `preparar` is
// prepared once per connection and then only executed: the server parses and plans it once.
struct TComando {
    std::string texto;
    std::vector<unsigned> tipos{};
    std::vector<std::optional<std::string>> valores{};
    bool preparar = false;
    // For a write left for the commit: called once the commit went through, or with the write's
    // failure before the commit raises it. Neither may raise.
    std::function<void()> aoConfirmar{};
    std::function<void(const EDatabaseError&)> aoFalhar{};
};

struct TLiberarResultado {
    void operator()(PGresult* resultado) const;
};
using TResultado = std::unique_ptr<PGresult, TLiberarResultado>;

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

    // Runs the statements in one round trip, after the transaction commands still waiting to go, and
    // answers their results in order. The first failure raises; the statements after it did not run.
    // Outside a transaction, several statements run as one: all of them or none.
    std::vector<TResultado> ExecutarComandos(const std::vector<const TComando*>& comandos);
    TResultado ExecutarComando(const TComando& comando);
    // A write of the open transaction whose answer nobody waits for: it goes with the COMMIT, in the
    // order given, and its failure makes the commit raise with its message. Outside a transaction it
    // runs at once.
    void ExecutarAoConfirmar(TComando comando);

    // Explicit transactions and savepoints, for the writes that must appear whole or not at all.
    // Confirmar raises (after rolling back) when a statement of the transaction had failed, when the
    // transaction was lost with the connection and when none is open: only a real commit returns.
    // Either way the transaction is over afterwards. IniciarTransacao gives up a lost one. None of these
    // waits for the server by itself: BEGIN and the savepoint commands go with the next statement, and
    // a transaction that sent nothing commits or undoes without a word to the server.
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

    // How many statements the server has been sent over this connection, and in how many round trips.
    int64_t ComandosExecutados() const { return FComandos; }
    int64_t IdasAoServidor() const { return FIdas; }

    // Marks the connection as lost after a failure, so the next statement reconnects (or, inside a
    // transaction, raises).
    void VerificarSaude();

    // The declared widths of the database's text columns, read once for this connection.
    TLargurasColunas& Larguras() { return *FLarguras; }

    // The store's import lock (TTravaImportacao) on this connection: once required, an order's unit of
    // work begins only while the current session holds it. A session opened again holds nothing until
    // the lock is taken again.
    void ExigirTravaImportacao() { FExigeTravaImportacao = true; }
    void DefinirTravaNaSessao(bool mantida) { FTravaNaSessao = mantida; }
    bool FaltaTravaImportacao() const { return FExigeTravaImportacao && !FTravaNaSessao; }

private:
    void Conectar();
    void Desconectar();
    // Ends the transaction's bookkeeping; nothing goes to the server.
    void EncerrarTransacao();
    // Queues a transaction command to go with the next statement. A savepoint released or rolled back
    // before anything was sent after it simply never goes.
    void Enfileirar(std::string comando, const std::string& seguidoDe = "");
    // Sends the statements (one round trip) and answers their results in order, failed ones included.
    std::vector<TResultado> Enviar(PGconn* conn, const std::vector<const TComando*>& comandos);
    // Forgets the prepared statements after a failure that says they no longer serve.
    void VerificarPreparados(const EDatabaseError& erro);

    TParametrosConexao FParametros;
    PGconn* FConn = nullptr;
    bool FEmTransacao = false;
    bool FTransacaoPerdida = false;
    bool FTransacaoNoServidor = false;               // the BEGIN of the open transaction has been sent
    std::vector<TComando> FPendentes;                // transaction commands waiting for the next statement
    std::vector<TComando> FAoConfirmar;              // writes that go with the COMMIT
    std::map<std::string, std::string> FPreparados;  // text and types → name of the prepared statement
    int64_t FComandos = 0;
    int64_t FIdas = 0;
    int64_t FPreparacoes = 0;  // names the prepared statements
    bool FExigeTravaImportacao = false;
    bool FTravaNaSessao = false;  // the import lock is held by the current session
    std::unique_ptr<TLargurasColunas> FLarguras;
};

// The failure of a statement as one EDatabaseError: the server's severity and primary message only
// ("ERROR:  value too long for type character varying(20)"), with its SQLSTATE; for the refusals the
// restaurant can act on, what it means in Portuguese first and that text in parentheses. The server's DETAIL,
// HINT and CONTEXT lines are left out: they echo the failing row (documents, tokens) and would break
// the one-line log format.
EDatabaseError ErroDoComando(const PGresult* res, PGconn* conn);

}  // namespace pedivia
