#pragma once
// One connection to the point-of-sale database (libpq). A statement run while the connection is closed
// or broken opens it again with the same parameters. Used by one thread at a time.
#include <cstdint>
#include <string>

typedef struct pg_conn PGconn;

namespace pedivia {

struct TParametrosConexao {
    std::string servidor;
    std::string banco;
    std::string usuario = "postgres";
    std::string senha;
    int porta = 5432;
};

class TConexao {
public:
    TConexao() = default;
    explicit TConexao(TParametrosConexao parametros) : FParametros(std::move(parametros)) {}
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
    // Confirmar raises (after rolling back) when a statement of the transaction had failed.
    void IniciarTransacao();
    void Confirmar();
    void Desfazer();
    bool EmTransacao() const { return FEmTransacao; }
    void CriarSavepoint(const std::string& nome);
    void VoltarAoSavepoint(const std::string& nome);
    void LiberarSavepoint(const std::string& nome);

    // How many statements the server has been sent over this connection.
    int64_t ComandosExecutados() const { return FComandos; }
    void ContarComando() { ++FComandos; }

    // Marks the connection as lost after a failure, so the next statement reconnects.
    void VerificarSaude();

private:
    TParametrosConexao FParametros;
    PGconn* FConn = nullptr;
    bool FEmTransacao = false;
    int64_t FComandos = 0;
};

}  // namespace pedivia
