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

void TLiberarResultado::operator()(PGresult* resultado) const {
    PQclear(resultado);
}

TConexao::TConexao() : FLarguras(std::make_unique<TLargurasColunas>(*this)) {}

TConexao::TConexao(TParametrosConexao parametros)
    : FParametros(std::move(parametros)), FLarguras(std::make_unique<TLargurasColunas>(*this)) {}

TConexao::~TConexao() {
    Fechar();
}

void TConexao::DefinirParametros(TParametrosConexao parametros) {
    Fechar();
    FParametros = std::move(parametros);
    FLarguras->Esquecer();
}

void TConexao::Abrir() {
    Fechar();
    Conectar();
}

void TConexao::Conectar() {
    Desconectar();
    std::string porta = std::to_string(FParametros.porta);
    const char* chaves[] = {"host",
                            "port",
                            "dbname",
                            "user",
                            "password",
                            "connect_timeout",
                            "client_encoding",
                            "options",
                            "application_name",
                            nullptr};
    const char* valores[] = {FParametros.servidor.c_str(),
                             porta.c_str(),
                             FParametros.banco.c_str(),
                             FParametros.usuario.c_str(),
                             FParametros.senha.c_str(),
                             "10",
                             "UTF8",
                             "-c DateStyle=ISO,YMD",
                             "Pedivia",
                             nullptr};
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

void TConexao::EncerrarTransacao() {
    FEmTransacao = false;
    FTransacaoPerdida = false;
    FTransacaoNoServidor = false;
    FPendentes.clear();
    FAoConfirmar.clear();
}

void TConexao::Fechar() {
    Desconectar();
    EncerrarTransacao();
}

bool TConexao::Conectado() const {
    return FConn && PQstatus(FConn) == CONNECTION_OK;
}

PGconn* TConexao::Garantir() {
    if (FTransacaoPerdida) throw EDatabaseError(MensagemTransacaoPerdida, "08006");
    if (!Conectado()) {
        if (FEmTransacao && FTransacaoNoServidor) {
            Desconectar();
            FTransacaoPerdida = true;
            throw EDatabaseError(MensagemTransacaoPerdida, "08006");
        }
        // Nothing of an open transaction has gone yet: it starts on the new connection.
        Conectar();
    }
    return FConn;
}

void TConexao::VerificarSaude() {
    if (FConn && PQstatus(FConn) != CONNECTION_OK) {
        Desconectar();
        if (FEmTransacao && FTransacaoNoServidor) FTransacaoPerdida = true;
    }
}

std::vector<TResultado> TConexao::Enviar(PGconn* conn, const std::vector<const TComando*>& comandos) {
    ++FIdas;
    FComandos += static_cast<int64_t>(comandos.size());
    std::vector<TResultado> resultados;
    auto valores = [](const TComando& c) {
        std::vector<const char*> v;
        for (const auto& valor : c.valores) v.push_back(valor ? valor->c_str() : nullptr);
        return v;
    };
    if (comandos.size() == 1) {
        const TComando& c = *comandos.front();
        const std::vector<const char*> v = valores(c);
        resultados.emplace_back(PQexecParams(conn, c.texto.c_str(), static_cast<int>(v.size()),
                                             c.tipos.data(), v.data(), nullptr, nullptr, 0));
        return resultados;
    }
    // The pipeline: every statement is sent, then one sync; the server answers them in order and, after
    // a failure, skips the rest up to the sync.
    bool enviado = PQenterPipelineMode(conn) == 1;
    for (size_t i = 0; enviado && i < comandos.size(); ++i) {
        const TComando& c = *comandos[i];
        const std::vector<const char*> v = valores(c);
        enviado = PQsendQueryParams(conn, c.texto.c_str(), static_cast<int>(v.size()), c.tipos.data(),
                                    v.data(), nullptr, nullptr, 0) == 1;
    }
    if (enviado) enviado = PQpipelineSync(conn) == 1;
    if (enviado) {
        for (size_t i = 0; i < comandos.size(); ++i) {
            PGresult* primeiro = PQgetResult(conn);
            if (!primeiro) break;  // the connection went away
            resultados.emplace_back(primeiro);
            while (PGresult* resto = PQgetResult(conn)) PQclear(resto);
        }
        if (resultados.size() == comandos.size()) {
            if (PGresult* sincronia = PQgetResult(conn)) {
                enviado = PQresultStatus(sincronia) == PGRES_PIPELINE_SYNC;
                PQclear(sincronia);
            }
        }
    }
    if (!enviado || resultados.size() < comandos.size() || PQexitPipelineMode(conn) != 1) {
        // A pipeline left half read cannot serve another statement: the connection goes, and with it an
        // open transaction. The failure the server or libpq reported says why.
        EDatabaseError erro = ErroDoComando(nullptr, conn);
        for (const TResultado& r : resultados) {
            const ExecStatusType st = PQresultStatus(r.get());
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                erro = ErroDoComando(r.get(), conn);
                break;
            }
        }
        Desconectar();
        if (FEmTransacao && FTransacaoNoServidor) FTransacaoPerdida = true;
        if (*erro.what() == '\0')
            throw EDatabaseError("A conexão com o banco de dados foi interrompida", "08006");
        throw erro;
    }
    return resultados;
}

std::vector<TResultado> TConexao::ExecutarComandos(const std::vector<const TComando*>& comandos) {
    PGconn* conn = Garantir();
    std::vector<const TComando*> lista;
    for (const TComando& pendente : FPendentes) lista.push_back(&pendente);
    const size_t pendentes = lista.size();
    lista.insert(lista.end(), comandos.begin(), comandos.end());
    // Sent now, whatever comes back: BEGIN among them opens the transaction on the server.
    std::vector<TComando> enviados = std::move(FPendentes);
    FPendentes.clear();
    if (FEmTransacao && pendentes > 0) FTransacaoNoServidor = true;

    std::vector<TResultado> resultados = Enviar(conn, lista);
    for (const TResultado& r : resultados) {
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) continue;
        EDatabaseError erro = ErroDoComando(r.get(), conn);
        VerificarSaude();
        throw erro;
    }
    resultados.erase(resultados.begin(), resultados.begin() + static_cast<std::ptrdiff_t>(pendentes));
    return resultados;
}

TResultado TConexao::ExecutarComando(const TComando& comando) {
    return std::move(ExecutarComandos({&comando}).front());
}

void TConexao::Executar(const std::string& sql) {
    ExecutarComando(TComando{sql, {}, {}});
}

void TConexao::ExecutarAoConfirmar(TComando comando) {
    if (!FEmTransacao) {
        ExecutarComando(comando);
        return;
    }
    if (FTransacaoPerdida) throw EDatabaseError(MensagemTransacaoPerdida, "08006");
    FAoConfirmar.push_back(std::move(comando));
}

void TConexao::Enfileirar(std::string comando, const std::string& seguidoDe) {
    if (!seguidoDe.empty() && !FPendentes.empty() && FPendentes.back().texto == seguidoDe) {
        FPendentes.pop_back();
        return;
    }
    FPendentes.push_back(TComando{std::move(comando), {}, {}});
}

void TConexao::IniciarTransacao() {
    // A lost transaction is over as far as the server is concerned; the new one starts clean.
    EncerrarTransacao();
    Garantir();
    Enfileirar("BEGIN");
    FEmTransacao = true;
}

void TConexao::Confirmar() {
    if (!FEmTransacao) throw EDatabaseError("Nenhuma transação aberta para confirmar", "25000");
    try {
        // Raises, while the transaction is still marked open, when its connection is gone: a new
        // connection must not take the COMMIT.
        PGconn* conn = Garantir();
        if (FTransacaoNoServidor || !FAoConfirmar.empty()) {
            const TComando commit{"COMMIT", {}, {}};
            std::vector<const TComando*> lista;
            for (const TComando& pendente : FPendentes) lista.push_back(&pendente);
            for (const TComando& escrita : FAoConfirmar) lista.push_back(&escrita);
            lista.push_back(&commit);
            FTransacaoNoServidor = true;
            std::vector<TResultado> resultados = Enviar(conn, lista);
            for (const TResultado& r : resultados) {
                const ExecStatusType st = PQresultStatus(r.get());
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) continue;
                // What failed before the COMMIT left the transaction open and aborted.
                EDatabaseError erro = ErroDoComando(r.get(), conn);
                VerificarSaude();
                if (Conectado()) {
                    FPendentes.clear();
                    FAoConfirmar.clear();
                    FEmTransacao = false;
                    Executar("ROLLBACK");
                }
                throw erro;
            }
            // The server answers COMMIT of a transaction that a failed statement aborted with a silent
            // ROLLBACK; that must not pass for a commit.
            if (std::string(PQcmdStatus(resultados.back().get())) == "ROLLBACK")
                throw EDatabaseError("A transação foi desfeita: um comando dela falhou", "25P02");
        }
    } catch (...) {
        EncerrarTransacao();
        throw;
    }
    EncerrarTransacao();
}

void TConexao::Desfazer() {
    const bool aberta = FEmTransacao && !FTransacaoPerdida && FTransacaoNoServidor;
    EncerrarTransacao();
    if (aberta && Conectado()) Executar("ROLLBACK");
}

void TConexao::CriarSavepoint(const std::string& nome) {
    Enfileirar("SAVEPOINT " + nome);
}
void TConexao::VoltarAoSavepoint(const std::string& nome) {
    Enfileirar("ROLLBACK TO SAVEPOINT " + nome, "SAVEPOINT " + nome);
}
void TConexao::LiberarSavepoint(const std::string& nome) {
    Enfileirar("RELEASE SAVEPOINT " + nome, "SAVEPOINT " + nome);
}

}  // namespace pedivia
