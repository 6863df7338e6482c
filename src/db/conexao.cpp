#include "db/conexao.h"

#include <libpq-fe.h>

#include "db/larguras_colunas.h"

namespace pedivia {

namespace {

constexpr const char* MensagemTransacaoPerdida =
    "A transação foi perdida com a conexão ao banco de dados; nada dela foi gravado";

std::string SemQuebraFinal(std::string msg) {
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

std::string MensagemConexao(PGconn* conn) {
    return SemQuebraFinal(conn ? PQerrorMessage(conn) : "sem memória para a conexão");
}

// The server's notices ("already exists, skipping" of the schema upgrade) are not errors; libpq would
// print them on standard error, in the middle of the console's lines.
void IgnorarAviso(void*, const char*) {}

}  // namespace

EDatabaseError ErroDoComando(const PGresult* res, PGconn* conn) {
    const char* estado = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primaria = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string msg;
    if (primaria) {
        const char* gravidade = PQresultErrorField(res, PG_DIAG_SEVERITY);
        msg = std::string(gravidade ? gravidade : "ERROR") + ":  " + primaria;
    } else {
        // A failure of the client side (a lost connection): its first line says what happened.
        msg = SemQuebraFinal(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
        if (msg.empty() && conn) msg = SemQuebraFinal(PQerrorMessage(conn));
        const size_t quebra = msg.find('\n');
        if (quebra != std::string::npos) msg = SemQuebraFinal(msg.substr(0, quebra));
    }
    return EDatabaseError(msg, estado ? estado : "");
}

TConexao::TConexao() : FLarguras(std::make_unique<TLargurasColunas>(*this)) {}

TConexao::TConexao(TParametrosConexao parametros)
    : FParametros(std::move(parametros)), FLarguras(std::make_unique<TLargurasColunas>(*this)) {}

TConexao::~TConexao() { Fechar(); }

void TConexao::DefinirParametros(TParametrosConexao parametros) {
    Fechar();
    FParametros = std::move(parametros);
    FLarguras->Esquecer();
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
}

void TConexao::Desconectar() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
}

void TConexao::Fechar() {
    Desconectar();
    FEmTransacao = false;
    FTransacaoPerdida = false;
}

bool TConexao::Conectado() const { return FConn && PQstatus(FConn) == CONNECTION_OK; }

PGconn* TConexao::Garantir() {
    if (FTransacaoPerdida) throw EDatabaseError(MensagemTransacaoPerdida, "08006");
    if (!Conectado()) {
        if (FEmTransacao) {
            Desconectar();
            FTransacaoPerdida = true;
            throw EDatabaseError(MensagemTransacaoPerdida, "08006");
        }
        Abrir();
    }
    return FConn;
}

void TConexao::VerificarSaude() {
    if (FConn && PQstatus(FConn) != CONNECTION_OK) {
        Desconectar();
        if (FEmTransacao) FTransacaoPerdida = true;
    }
}

void TConexao::Executar(const std::string& sql) {
    PGconn* conn = Garantir();
    ++FComandos;
    PGresult* res = PQexec(conn, sql.c_str());
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        EDatabaseError erro = ErroDoComando(res, conn);
        PQclear(res);
        VerificarSaude();
        throw erro;
    }
    PQclear(res);
}

void TConexao::IniciarTransacao() {
    // A lost transaction is over as far as the server is concerned; the new one starts clean.
    FEmTransacao = false;
    FTransacaoPerdida = false;
    Executar("BEGIN");
    FEmTransacao = true;
}

void TConexao::Confirmar() {
    if (!FEmTransacao) throw EDatabaseError("Nenhuma transação aberta para confirmar", "25000");
    try {
        // Raises, while the transaction is still marked open, when its connection is gone: a new
        // connection must not take the COMMIT.
        PGconn* conn = Garantir();
        // The server answers COMMIT of a transaction that a failed statement aborted with a silent
        // ROLLBACK; that must not pass for a commit.
        if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
            Executar("ROLLBACK");
            throw EDatabaseError("A transação foi desfeita: um comando dela falhou", "25P02");
        }
        Executar("COMMIT");
    } catch (...) {
        FEmTransacao = false;
        FTransacaoPerdida = false;
        throw;
    }
    FEmTransacao = false;
}

void TConexao::Desfazer() {
    const bool aberta = FEmTransacao && !FTransacaoPerdida;
    FEmTransacao = false;
    FTransacaoPerdida = false;
    if (aberta && Conectado()) Executar("ROLLBACK");
}

void TConexao::CriarSavepoint(const std::string& nome) { Executar("SAVEPOINT " + nome); }
void TConexao::VoltarAoSavepoint(const std::string& nome) { Executar("ROLLBACK TO SAVEPOINT " + nome); }
void TConexao::LiberarSavepoint(const std::string& nome) { Executar("RELEASE SAVEPOINT " + nome); }

}  // namespace pedivia
