/*
 * Each TBancoTeste copies a template database through a brief administrative connection, keeps one
 * connection of its own for test SQL and drops the copy at the end. Conectar and Rodar carry the
 * libpq traffic and turn its failures into std::runtime_error. TSessaoBanco adds a separate
 * connection to the same database. TPapelComSenhaTeste creates and drops its role through the
 * TBancoTeste it refers to, which must therefore outlive it.
 */
#include "pg_database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pedivia::teste {

namespace {

using TResultado = std::unique_ptr<PGresult, decltype(&PQclear)>;

// An empty variable counts as unset, so both stop the test with the same instruction.
std::string VariavelObrigatoria(const char* nome) {
    const char* valor = std::getenv(nome);
    if (valor == nullptr || *valor == '\0') {
        throw std::runtime_error(std::string(nome) +
                                 " não definido: os testes de banco precisam do PostgreSQL de teste; "
                                 "rode-os por scripts/test (ou eval \"$(scripts/pg start)\" antes)");
    }
    return valor;
}

// The process id separates test programs running in parallel, the counter separates objects within
// one program, and the random part covers a reused process id. Only lower-case letters, digits and
// underscores occur, so the name can stand unquoted in SQL.
std::string NomeUnico() {
    static std::atomic<unsigned> contador{0};
    std::random_device aleatorio;
    std::ostringstream nome;
    nome << "pedivia_t_" << getpid() << '_' << contador++ << '_' << std::hex << aleatorio();
    return nome.str();
}

// The caller owns the connection and must end it with PQfinish.
PGconn* Conectar(const std::string& host, int porta, const std::string& usuario, const std::string& banco) {
    const std::string textoPorta = std::to_string(porta);
    // Keys and values are parallel arrays paired by position, each ended by a null pointer; an
    // entry added to one needs its partner in the other.
    const char* chaves[] = {
        "host", "port", "user", "dbname", "connect_timeout", "client_encoding", "application_name", nullptr};
    const char* valores[] = {host.c_str(), textoPorta.c_str(), usuario.c_str(), banco.c_str(), "10",
                             "UTF8",       "pedivia_teste",    nullptr};
    PGconn* conexao = PQconnectdbParams(chaves, valores, 0);
    if (PQstatus(conexao) != CONNECTION_OK) {
        // Copy the message first: it belongs to the connection, which PQfinish frees. A failed
        // connection object must be freed as well.
        const std::string erro = PQerrorMessage(conexao);
        PQfinish(conexao);
        throw std::runtime_error("não foi possível conectar a " + host + ":" + textoPorta + "/" + banco +
                                 ": " + erro);
    }
    return conexao;
}

// Returns the name already wrapped in double quotes, with quotes inside it doubled, so callers add
// none.
std::string Identificador(PGconn* conexao, const std::string& nome) {
    char* escapado = PQescapeIdentifier(conexao, nome.c_str(), nome.size());
    if (escapado == nullptr) throw std::runtime_error(PQerrorMessage(conexao));
    std::string resultado(escapado);
    PQfreemem(escapado);
    return resultado;
}

TResultado Rodar(PGconn* conexao, const std::string& sql, const std::vector<TValor>& parametros) {
    PGresult* bruto;
    // PQexec accepts several statements in one text; PQexecParams accepts just one, hence the two
    // paths.
    if (parametros.empty()) {
        bruto = PQexec(conexao, sql.c_str());
    } else {
        std::vector<const char*> valores;
        valores.reserve(parametros.size());
        // A null pointer is sent as SQL NULL. The other pointers borrow the strings in parametros,
        // which outlive the call.
        for (const TValor& p : parametros) valores.push_back(p ? p->c_str() : nullptr);
        bruto = PQexecParams(conexao, sql.c_str(), static_cast<int>(valores.size()), nullptr, valores.data(),
                             nullptr, nullptr, 0);
    }
    TResultado resultado(bruto, &PQclear);
    const ExecStatusType estado = PQresultStatus(resultado.get());
    // Anything but a finished command or a row set is an error, including an empty statement. A
    // null result from libpq also reports a fatal status and ends up here.
    if (estado != PGRES_COMMAND_OK && estado != PGRES_TUPLES_OK) {
        throw std::runtime_error("falha no SQL de teste: " + std::string(PQerrorMessage(conexao)) +
                                 "SQL: " + sql);
    }
    return resultado;
}

// Connects to the "postgres" database because PostgreSQL refuses to drop the database a session is
// connected to.
void ExecutarAdmin(const std::string& host, int porta, const std::string& usuario, const std::string& sql) {
    PGconn* admin = Conectar(host, porta, usuario, "postgres");
    try {
        Rodar(admin, sql, {});
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);
}

}  // namespace

TBancoTeste::TBancoTeste(TModeloBanco modeloBanco) {
    FHost = VariavelObrigatoria("PEDIVIA_PG_HOST");
    FPorta = std::stoi(VariavelObrigatoria("PEDIVIA_PG_PORT"));
    const char* modelo = std::getenv("PEDIVIA_PG_TEMPLATE");
    FTemplate = modelo != nullptr && *modelo != '\0' ? modelo : "pedivia_pos_template";
    // Vazio takes precedence over PEDIVIA_PG_TEMPLATE.
    if (modeloBanco == TModeloBanco::Vazio) FTemplate = "template0";
    FNome = NomeUnico();

    PGconn* admin = Conectar(FHost, FPorta, FUsuario, "postgres");
    try {
        Rodar(
            admin,
            "CREATE DATABASE " + Identificador(admin, FNome) + " TEMPLATE " + Identificador(admin, FTemplate),
            {});
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);

    // The database exists by now, but a constructor that throws never gets its destructor run, so
    // a failed connection has to drop it here.
    try {
        FConexao = Conectar(FHost, FPorta, FUsuario, FNome);
    } catch (...) {
        ExecutarAdmin(FHost, FPorta, FUsuario, "DROP DATABASE IF EXISTS " + FNome + " WITH (FORCE)");
        throw;
    }
}

TBancoTeste::~TBancoTeste() {
    if (FConexao != nullptr) PQfinish(FConexao);
    // An exception leaving a destructor would end the test program, so a failed drop is recorded
    // as a test failure instead.
    try {
        // FORCE also ends connections the code under test left open.
        ExecutarAdmin(FHost, FPorta, FUsuario, "DROP DATABASE IF EXISTS " + FNome + " WITH (FORCE)");
    } catch (const std::exception& erro) {
        ADD_FAILURE() << "não foi possível remover o banco de teste " << FNome << ": " << erro.what();
    }
}

void TBancoTeste::Executar(const std::string& sql, const std::vector<TValor>& parametros) {
    Rodar(FConexao, sql, parametros);
}

TLinhas TBancoTeste::Consultar(const std::string& sql, const std::vector<TValor>& parametros) {
    TResultado resultado = Rodar(FConexao, sql, parametros);
    const int linhas = PQntuples(resultado.get());
    const int colunas = PQnfields(resultado.get());
    TLinhas saida;
    saida.reserve(linhas);
    for (int l = 0; l < linhas; ++l) {
        TLinha linha;
        linha.reserve(colunas);
        for (int c = 0; c < colunas; ++c) {
            // PQgetvalue gives an empty string for NULL too; only PQgetisnull tells the two apart.
            if (PQgetisnull(resultado.get(), l, c)) {
                linha.emplace_back(std::nullopt);
            } else {
                linha.emplace_back(
                    std::string(PQgetvalue(resultado.get(), l, c), PQgetlength(resultado.get(), l, c)));
            }
        }
        saida.push_back(std::move(linha));
    }
    return saida;
}

// A NULL in the first column comes back as an empty optional; only a result without rows or
// columns throws.
TValor TBancoTeste::ConsultarValor(const std::string& sql, const std::vector<TValor>& parametros) {
    TLinhas linhas = Consultar(sql, parametros);
    if (linhas.empty() || linhas.front().empty()) {
        throw std::runtime_error("a consulta de teste não devolveu linha: " + sql);
    }
    return linhas.front().front();
}

TPapelComSenhaTeste::TPapelComSenhaTeste(TBancoTeste& banco, const std::string& senha)
    : FBanco(banco), FNome(NomeUnico()) {
    // The password is a literal of the statement: CREATE ROLE takes no parameters.
    std::string literal = "'";
    // Doubles each single quote, so a'b becomes 'a''b' once the outer quotes are added.
    for (char c : senha) literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    // Roles belong to the whole server, not to one database: dropping the test database would
    // leave this one behind, and its name must be unique across parallel tests.
    FBanco.Executar("CREATE ROLE " + FNome + " LOGIN PASSWORD " + literal +
                    " IN ROLE pedivia_com_senha, pg_read_all_data, pg_write_all_data");
}

TPapelComSenhaTeste::~TPapelComSenhaTeste() {
    try {
        FBanco.Executar("DROP ROLE IF EXISTS " + FNome);
    } catch (const std::exception& erro) {
        ADD_FAILURE() << "não foi possível remover o papel de teste " << FNome << ": " << erro.what();
    }
}

// The change is made from the "postgres" database; FConexao only serves to quote the name. While
// connections are refused, a new TSessaoBanco or a call to EsperarBloqueio throws, as both open a
// connection to this database.
void TBancoTeste::PermitirConexoes(bool permitir) {
    ExecutarAdmin(FHost, FPorta, FUsuario,
                  "ALTER DATABASE " + Identificador(FConexao, FNome) + " WITH ALLOW_CONNECTIONS " +
                      (permitir ? "true" : "false"));
}

// Only the connection details are taken from banco; no reference to it is kept.
TSessaoBanco::TSessaoBanco(const TBancoTeste& banco)
    : FConexao(Conectar(banco.host(), banco.porta(), banco.usuario(), banco.nome())) {}

// Closing the connection makes the server roll back a transaction still open and release its
// locks.
TSessaoBanco::~TSessaoBanco() {
    PQfinish(FConexao);
}

void TSessaoBanco::Executar(const std::string& sql) {
    Rodar(FConexao, sql, {});
}

bool TBancoTeste::EsperarBloqueio() const {
    // A connection of its own: the activity view stays the same for the length of a transaction.
    std::unique_ptr<PGconn, decltype(&PQfinish)> monitor(Conectar(FHost, FPorta, FUsuario, FNome), &PQfinish);
    // Filtering on the current database keeps lock waits of tests running in parallel out of the
    // count.
    const std::string sql =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = "
        "'Lock'";
    // 500 rounds with a 20 ms pause make the ten seconds, plus the time of the queries themselves.
    for (int i = 0; i < 500; ++i) {
        TResultado r = Rodar(monitor.get(), sql, {});
        if (std::stoi(PQgetvalue(r.get(), 0, 0)) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace pedivia::teste
