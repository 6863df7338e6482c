#include "db/trava_importacao.h"

#include <cstdint>
#include <string>

#include "db/conexao.h"
#include "db/query.h"

namespace pedivia {

namespace {

// "Pedivia" in the key's bytes; the server keeps advisory locks per database, so it is one per store.
constexpr int64_t Chave = 0x5065646976696100;
const std::string TextoChave = std::to_string(Chave);
// How pg_locks shows a bigint key: its high and low 32 bits.
const std::string ChaveEmPgLocks = "l.locktype = 'advisory' AND l.classid = " + std::to_string(Chave >> 32) +
                                   " AND l.objid = " + std::to_string(Chave & 0xFFFFFFFF) +
                                   " AND l.objsubid = 1 AND l.granted AND l.database = (SELECT oid FROM "
                                   "pg_database WHERE datname = current_database())";

}  // namespace

bool TTravaImportacao::Tomar() {
    // Taken once per session: asking again would stack another hold that Liberar would not undo.
    TQuery q(FConexao);
    q.SQL("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_locks l WHERE " + ChaveEmPgLocks +
          " AND l.pid = pg_backend_pid()) THEN true ELSE pg_try_advisory_lock(" + TextoChave +
          ") END AS tomada");
    q.Open();
    const bool tomada = q.FieldByName("tomada").AsBoolean();
    FConexao.ExigirTravaImportacao();
    FConexao.DefinirTravaNaSessao(tomada);
    return tomada;
}

std::string TTravaImportacao::Detentor() {
    TQuery q(FConexao);
    q.SQL(
        "SELECT COALESCE(NULLIF(a.application_name, ''), 'programa desconhecido') AS programa, "
        "COALESCE(a.client_hostname, host(a.client_addr), 'conexão local') AS host, l.pid "
        "FROM pg_locks l LEFT JOIN pg_stat_activity a ON a.pid = l.pid WHERE " +
        ChaveEmPgLocks + " AND l.pid <> pg_backend_pid() LIMIT 1");
    q.Open();
    if (q.Eof()) return "sessão desconhecida";
    return q.FieldByName("programa").AsString() + " em " + q.FieldByName("host").AsString() + " (sessão " +
           q.FieldByName("pid").AsString() + ")";
}

std::string TTravaImportacao::AvisoOcupada() {
    return "outra instalação do Pedivia já integra os pedidos desta loja: " + Detentor();
}

void TTravaImportacao::Liberar() {
    TQuery q(FConexao);
    q.SQL("SELECT pg_advisory_unlock(" + TextoChave + ") FROM pg_locks l WHERE " + ChaveEmPgLocks +
          " AND l.pid = pg_backend_pid()");
    q.Open();
    FConexao.DefinirTravaNaSessao(false);
}

}  // namespace pedivia
