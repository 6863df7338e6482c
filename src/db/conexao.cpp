#include "db/conexao.h"

#include <libpq-fe.h>

#include "db/erro_banco.h"

namespace pedivia {

namespace {

std::string MensagemConexao(PGconn* conn) {
    std::string msg = conn ? PQerrorMessage(conn) : "sem memória para a conexão";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

// The server's notices ("already exists, skipping" of the schema upgrade) are not errors; libpq would
// print them on standard error, in the middle of the console's lines.
void IgnorarAviso(void*, const char*) {}

}  // namespace

TConexao::~TConexao() { Fechar(); }

void TConexao::DefinirParametros(TParametrosConexao parametros) {
    Fechar();
    FParametros = std::move(parametros);
}

void TConexao::Abrir() {
    Fechar();
    std::string porta = std::to_string(FParametros.porta);
    const char* chaves[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                            "options", "application_name", nullptr};
    const char* valores[] = {FParametros.servidor.c_str(), porta.c_str(), FParametros.banco.c_str(),
                             FParametros.usuario.c_str(), FParametros.senha.c_str(), "10", "UTF8",
                             "-c DateStyle=ISO,YMD", "Pedivia", nullptr};
    if (FParametros.servidor.empty()) throw EDatabaseError("Servidor do banco de dados não informado");
    if (FParametros.banco.empty()) throw EDatabaseError("Nome do banco de dados não informado");
    PGconn* conn = PQconnectdbParams(chaves, valores, 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        std::string msg = MensagemConexao(conn);
        if (conn) PQfinish(conn);
        throw EDatabaseError("Não foi possível conectar ao banco de dados: " + msg, "08001");
    }
    PQsetNoticeProcessor(conn, IgnorarAviso, nullptr);
    FConn = conn;
    FEmTransacao = false;
}

void TConexao::Fechar() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
    FEmTransacao = false;
}

bool TConexao::Conectado() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

PGconn* TConexao::Garantir() {
    if (!Conectado()) {
        if (FEmTransacao) {
            Fechar();
            throw EDatabaseError("A conexão com o banco de dados caiu durante uma transação", "08006");
        }
        Abrir();
    }
    return FConn;
}

void TConexao::VerificarSaude() {
    if (FConn && PQstatus(FConn) != CONNECTION_OK) {
        PQfinish(FConn);
        FConn = nullptr;
    }
}

void TConexao::Executar(const std::string& sql) {
    PGconn* conn = Garantir();
    ++FComandos;
    PGresult* res = PQexec(conn, sql.c_str());
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = PQresultErrorMessage(res);
        const char* estado = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        std::string sqlstate = estado ? estado : "";
        PQclear(res);
        VerificarSaude();
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        throw EDatabaseError(msg, sqlstate);
    }
    PQclear(res);
}

void TConexao::IniciarTransacao() {
    Executar("BEGIN");
    FEmTransacao = true;
}

void TConexao::Confirmar() {
    FEmTransacao = false;
    // The server answers COMMIT of a transaction that a failed statement aborted with a silent ROLLBACK;
    // that must not pass for a commit.
    if (FConn && PQtransactionStatus(FConn) == PQTRANS_INERROR) {
        Executar("ROLLBACK");
        throw EDatabaseError("A transação foi desfeita: um comando dela falhou", "25P02");
    }
    Executar("COMMIT");
}

void TConexao::Desfazer() {
    bool estava = FEmTransacao;
    FEmTransacao = false;
    if (estava && Conectado()) Executar("ROLLBACK");
}

void TConexao::CriarSavepoint(const std::string& nome) { Executar("SAVEPOINT " + nome); }
void TConexao::VoltarAoSavepoint(const std::string& nome) { Executar("ROLLBACK TO SAVEPOINT " + nome); }
void TConexao::LiberarSavepoint(const std::string& nome) { Executar("RELEASE SAVEPOINT " + nome); }

}  // namespace pedivia
