#include "db/conexao.h"

#include <libpq-fe.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "db/larguras_colunas.h"

namespace pedivia {

namespace {

constexpr const char* MensagemTransacaoPerdida =
    "A transação foi perdida com a conexão ao banco de dados; nada dela foi gravado";

std::string SemQuebraFinal(std::string msg) {
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

// libpq's text of a failed connection on one line.
std::string MensagemConexao(PGconn* conn) {
    std::string msg = SemQuebraFinal(conn ? PQerrorMessage(conn) : "sem memória para a conexão");
    for (char& c : msg)
        if (c == '\n' || c == '\t') c = ' ';
    return msg;
}

// What a refusal of the server means in the restaurant's words, by its SQLSTATE; nothing for the others,
// whose own text (a trigger's message, a statement of the program that is wrong) is shown as it is.
const char* CausaDoErro(std::string_view estado) {
    static constexpr std::pair<std::string_view, const char*> causas[] = {
        {"22001", "um valor não cabe na sua coluna do banco de dados"},
        {"22003", "um número passa do que a coluna do banco de dados guarda"},
        {"22P02", "um valor não tem o formato que a coluna do banco de dados espera"},
        {"23502", "falta um valor que o banco de dados exige"},
        {"23503", "o registro refere-se a outro que não existe no banco de dados"},
        {"23505", "já existe um registro com a mesma chave no banco de dados"},
        {"40001", "o banco de dados desfez a gravação por conflito com outro programa"},
        {"40P01", "o banco de dados desfez a gravação por conflito com outro programa"},
        {"42501", "o usuário não tem permissão para isso no banco de dados"},
        {"53300", "o banco de dados não aceita mais conexões"},
        {"57014", "o banco de dados cancelou o comando (tempo esgotado)"},
    };
    for (const auto& [codigo, causa] : causas)
        if (codigo == estado) return causa;
    return nullptr;
}

// A failed connection told in the restaurant's words: where, and the likely cause.
std::string CausaDaConexao(const std::string& tecnico, const TParametrosConexao& p) {
    if (tecnico.find("Connection refused") != std::string::npos)
        return "o servidor recusou a conexão (o servidor está ligado?)";
    if (tecnico.find("password authentication failed") != std::string::npos ||
        tecnico.find("no password supplied") != std::string::npos)
        return "o usuário " + p.usuario + " ou a senha ([database] password do pedivia.ini) foram recusados";
    if (tecnico.find("does not exist") != std::string::npos && tecnico.find("database") != std::string::npos)
        return "o banco " + p.banco + " não existe nesse servidor (NOMEBD do config.ini)";
    if (tecnico.find("timeout expired") != std::string::npos) return "tempo esgotado";
    if (tecnico.find("could not translate host name") != std::string::npos)
        return "o servidor " + p.servidor + " não foi encontrado (SERVER do config.ini)";
    if (tecnico.find("too many clients") != std::string::npos) return "o servidor não aceita mais conexões";
    return "falha na conexão";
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
        if (const char* causa = CausaDoErro(estado ? estado : ""))
            msg = std::string(causa) + " (" + msg + ")";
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
    FTravaNaSessao = false;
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
        throw EDatabaseError("Não foi possível conectar ao banco de dados " + FParametros.banco + " em " +
                                 FParametros.servidor + ":" + porta + ": " +
                                 CausaDaConexao(msg, FParametros) + " (" + msg + ")",
                             "08001");
    }
    PQsetNoticeProcessor(conn, IgnorarAviso, nullptr);
    // The statements an order runs are prepared once (PrepararUmaVez) and their plans kept: a custom
    // plan per run (what the server chooses for array parameters) would cost as much as not preparing.
    if (PQserverVersion(conn) >= 120000) PQclear(PQexec(conn, "SET plan_cache_mode = force_generic_plan"));
    FConn = conn;
}

void TConexao::Desconectar() {
    if (FConn) PQfinish(FConn);
    FConn = nullptr;
    FPreparados.clear();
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
    // The prepared statement each command runs as, and whether it must be prepared first.
    struct TEnvio {
        const TComando* comando;
        std::string chave, nome;
        bool preparar = false;
        std::vector<const char*> valores;
    };
    std::vector<TEnvio> envios;
    bool preparando = false;
    for (const TComando* c : comandos) {
        TEnvio e{c, "", "", false, {}};
        for (const auto& valor : c->valores) e.valores.push_back(valor ? valor->c_str() : nullptr);
        if (c->preparar) {
            e.chave = c->texto;
            for (unsigned tipo : c->tipos) e.chave += '\x1f' + std::to_string(tipo);
            const auto it = FPreparados.find(e.chave);
            if (it != FPreparados.end()) {
                e.nome = it->second;
            } else {
                e.nome = "pedivia_" + std::to_string(++FPreparacoes);
                e.preparar = preparando = true;
            }
        }
        envios.push_back(std::move(e));
    }
    auto executar = [conn](const TEnvio& e) {
        const int n = static_cast<int>(e.valores.size());
        return e.nome.empty()
                   ? PQexecParams(conn, e.comando->texto.c_str(), n, e.comando->tipos.data(),
                                  e.valores.data(), nullptr, nullptr, 0)
                   : PQexecPrepared(conn, e.nome.c_str(), n, e.valores.data(), nullptr, nullptr, 0);
    };
    std::vector<TResultado> resultados;
    if (envios.size() == 1 && !preparando) {
        resultados.emplace_back(executar(envios.front()));
        return resultados;
    }

    // The pipeline: every statement is sent (a new prepared one is prepared just before it), then one
    // sync; the server answers them in order and, after a failure, skips the rest up to the sync.
    bool enviado = PQenterPipelineMode(conn) == 1;
    for (size_t i = 0; enviado && i < envios.size(); ++i) {
        const TEnvio& e = envios[i];
        const TComando& c = *e.comando;
        const int n = static_cast<int>(e.valores.size());
        if (e.preparar)
            enviado = PQsendPrepare(conn, e.nome.c_str(), c.texto.c_str(), n, c.tipos.data()) == 1;
        if (!enviado) break;
        enviado = (e.nome.empty() ? PQsendQueryParams(conn, c.texto.c_str(), n, c.tipos.data(),
                                                      e.valores.data(), nullptr, nullptr, 0)
                                  : PQsendQueryPrepared(conn, e.nome.c_str(), n, e.valores.data(), nullptr,
                                                        nullptr, 0)) == 1;
    }
    if (enviado) enviado = PQpipelineSync(conn) == 1;
    auto proximo = [conn]() -> TResultado {
        TResultado r(PQgetResult(conn));
        if (r)
            while (PGresult* resto = PQgetResult(conn)) PQclear(resto);
        return r;
    };
    bool completo = enviado;
    for (size_t i = 0; completo && i < envios.size(); ++i) {
        const TEnvio& e = envios[i];
        if (e.preparar) {
            TResultado preparo = proximo();
            if (!preparo) {
                completo = false;  // the connection went away
                break;
            }
            if (PQresultStatus(preparo.get()) != PGRES_COMMAND_OK) {
                // The statement itself is skipped: what the preparation answered is its answer.
                if (!proximo()) completo = false;
                resultados.push_back(std::move(preparo));
                continue;
            }
            FPreparados.emplace(e.chave, e.nome);
        }
        TResultado r = proximo();
        if (!r)
            completo = false;
        else
            resultados.push_back(std::move(r));
    }
    if (completo) {
        TResultado sincronia(PQgetResult(conn));
        completo = sincronia && PQresultStatus(sincronia.get()) == PGRES_PIPELINE_SYNC;
    }
    if (!completo || PQexitPipelineMode(conn) != 1) {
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

void TConexao::VerificarPreparados(const EDatabaseError& erro) {
    // A table changed under a prepared statement ("cached plan must not change result type") or the
    // server forgot it: the next run prepares it again.
    if (erro.SqlState() == "0A000" || erro.SqlState() == "26000") FPreparados.clear();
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
        VerificarPreparados(erro);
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
    ExecutarComando(TComando{.texto = sql});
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
    FPendentes.push_back(TComando{.texto = std::move(comando)});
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
            const TComando commit{.texto = "COMMIT"};
            std::vector<const TComando*> lista;
            for (const TComando& pendente : FPendentes) lista.push_back(&pendente);
            for (const TComando& escrita : FAoConfirmar) lista.push_back(&escrita);
            lista.push_back(&commit);
            FTransacaoNoServidor = true;
            std::vector<TResultado> resultados = Enviar(conn, lista);
            for (size_t i = 0; i < resultados.size(); ++i) {
                const ExecStatusType st = PQresultStatus(resultados[i].get());
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) continue;
                // What failed before the COMMIT left the transaction open and aborted.
                EDatabaseError erro = ErroDoComando(resultados[i].get(), conn);
                const size_t escrita = i - std::min(i, FPendentes.size());
                if (i >= FPendentes.size() && escrita < FAoConfirmar.size() && FAoConfirmar[escrita].aoFalhar)
                    FAoConfirmar[escrita].aoFalhar(erro);
                VerificarPreparados(erro);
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
    std::vector<TComando> gravadas = std::move(FAoConfirmar);
    EncerrarTransacao();
    for (const TComando& escrita : gravadas)
        if (escrita.aoConfirmar) escrita.aoConfirmar();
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
