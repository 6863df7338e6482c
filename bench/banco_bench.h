// Helpers the benchmarks share: the local PostgreSQL that scripts/pg starts (PEDIVIA_PG_HOST,
// PEDIVIA_PG_PORT, PEDIVIA_PG_TEMPLATE), a fresh copy of the demo restaurant's database on it, a folder
// of the run set up as an installation's, and the process's CPU time.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/data_hora.h"
#include "db/conexao.h"

namespace bench {

inline std::string Ambiente(const char* nome) {
    const char* valor = std::getenv(nome);
    if (!valor || !*valor)
        throw std::runtime_error(std::string(nome) +
                                 " não definido: rode antes eval \"$(scripts/pg start)\"");
    return valor;
}

inline PGconn* Conectar(const std::string& banco) {
    const std::string conexao = "host=" + Ambiente("PEDIVIA_PG_HOST") +
                                " port=" + Ambiente("PEDIVIA_PG_PORT") + " user=postgres dbname=" + banco;
    PGconn* pg = PQconnectdb(conexao.c_str());
    if (PQstatus(pg) != CONNECTION_OK) {
        const std::string erro = PQerrorMessage(pg);
        PQfinish(pg);
        throw std::runtime_error(erro);
    }
    return pg;
}

// A statement on one database of the server, failing loudly.
inline void Executar(const std::string& banco, const std::string& sql) {
    PGconn* pg = Conectar(banco);
    PGresult* r = PQexec(pg, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string erro = PQerrorMessage(pg);
    PQclear(r);
    PQfinish(pg);
    if (!ok) throw std::runtime_error(erro);
}

// The CPU time of the whole process so far (all its threads), in seconds.
inline double Cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline std::string LerTexto(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo);
    if (!entrada) throw std::runtime_error("não foi possível ler " + arquivo.string());
    std::stringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// Database `banco` made from the template and filled with the demo restaurant.
inline void CriarBancoDemo(const std::string& banco) {
    Executar("postgres", "CREATE DATABASE " + banco + " TEMPLATE " + Ambiente("PEDIVIA_PG_TEMPLATE"));
    Executar(banco, LerTexto(PEDIVIA_DEMO_SEED));
}

// Logs, order files and the signal file of the import go to `pasta`, set up as an installation's: the
// acceptance switch off and the folder of today's orders there; its pedivia.ini is the settings file.
inline void PrepararInstalacao(const std::filesystem::path& pasta) {
    std::filesystem::create_directories(pasta / "Pedidos" /
                                        pedivia::FormatarDataHora("dd-mm-yyyy", pedivia::TDateTime::Agora()));
    std::ofstream(pasta / "configuracao.ini") << "[GERAL]\r\nINTEGRACAO_ACEITA_AUTOMATICO=0\r\n";
    ::setenv("PEDIVIA_HOME", pasta.c_str(), 1);
    ::setenv("PEDIVIA_SETTINGS", (pasta / "pedivia.ini").c_str(), 1);
    std::filesystem::current_path(pasta);
}

// Drops the run's database and folder; what cannot be undone is told on stderr by `programa`.
inline void Desfazer(const char* programa, const std::string& banco, const std::filesystem::path& pasta) {
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    try {
        Executar("postgres", "DROP DATABASE IF EXISTS " + banco);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", programa, e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
}

inline pedivia::TParametrosConexao ParametrosDe(const std::string& banco) {
    pedivia::TParametrosConexao parametros;
    parametros.servidor = Ambiente("PEDIVIA_PG_HOST");
    parametros.porta = std::stoi(Ambiente("PEDIVIA_PG_PORT"));
    parametros.banco = banco;
    parametros.usuario = "postgres";
    return parametros;
}

}  // namespace bench
