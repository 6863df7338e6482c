/*
 * Keeps the synchronisation settings in the database: the on/off switch of the company row and the
 * table of related stores. Each function runs one statement through a query of its own on the
 * caller's connection and keeps nothing between calls. Insert and update share BindLoja, so both
 * statements must name the same five parameters.
 */
#include "sync/loja_sincronizacao.h"

#include "db/query.h"
#include "db/sql.h"

namespace pedivia {

namespace {

// The parent and the child company of a relation are always the company row 1.
void BindLoja(TQuery& qry, const TLojaSincronizacao& loja) {
    qry.ParamByName("descricao").AsString(loja.descricao);
    qry.ParamByName("idempresapai").AsInteger(1);
    qry.ParamByName("idempresafilho").AsInteger(1);
    qry.ParamByName("pastasaida").AsString(loja.pastaSaida);
    qry.ParamByName("pastaentrada").AsString(loja.pastaEntrada);
}

}  // namespace

bool SincronizacaoLigada(TConexao& conexao) {
    TQuery qry(conexao);
    qry.SQL(Configuracao());
    qry.Open();
    // The emptiness test comes first, so the field is read only when there is a row to read it
    // from.
    return !qry.IsEmpty() && qry.FieldByName("SICRONIZACAO_DADOS").AsBoolean();
}

void GravarSincronizacaoLigada(TConexao& conexao, bool ligada) {
    TQuery qry(conexao);
    qry.SQL(AtualizarConfiguracaoSincronizacao());
    qry.ParamByName("SICRONIZACAO_DADOS").AsBoolean(ligada);
    qry.ExecSQL();
}

std::vector<TLojaSincronizacao> LojasSincronizacao(TConexao& conexao) {
    TQuery qry(conexao);
    qry.SQL("SELECT * FROM empresa_sincronizacao");
    qry.Open();
    std::vector<TLojaSincronizacao> lojas;
    // The loop tests Eof before the first read, so an empty table gives an empty vector.
    for (qry.First(); !qry.Eof(); qry.Next())
        lojas.push_back({qry.FieldByName("ID").AsInteger(), qry.FieldByName("DESCRICAO").AsString(),
                         qry.FieldByName("PASTASAIDA").AsString(),
                         qry.FieldByName("PASTAENTRADA").AsString()});
    return lojas;
}

void IncluirLojaSincronizacao(TConexao& conexao, const TLojaSincronizacao& loja) {
    TQuery qry(conexao);
    qry.SQL(
        "INSERT INTO empresa_sincronizacao(\n"
        "descricao,\n"
        "idempresapai,\n"
        "idempresafilho,\n"
        "pastasaida,\n"
        "pastaentrada)\n"
        "VALUES (\n"
        ":descricao,\n"
        ":idempresapai,\n"
        ":idempresafilho,\n"
        ":pastasaida,\n"
        ":pastaentrada)");
    // The insert names no ID column, so `loja.id` is left unbound.
    BindLoja(qry, loja);
    qry.ExecSQL();
}

void AlterarLojaSincronizacao(TConexao& conexao, const TLojaSincronizacao& loja) {
    TQuery qry(conexao);
    qry.SQL(
        "UPDATE empresa_sincronizacao SET \n"
        "descricao = :descricao,\n"
        "idempresapai = :idempresapai,\n"
        "idempresafilho = :idempresafilho,\n"
        "pastasaida = :pastasaida,\n"
        "pastaentrada = :pastaentrada\n"
        " WHERE ID = :ID");
    // Only the update has an :ID parameter, which is why it is bound here and not in BindLoja.
    qry.ParamByName("ID").AsInteger(loja.id);
    BindLoja(qry, loja);
    qry.ExecSQL();
}

void RemoverLojaSincronizacao(TConexao& conexao, int32_t id) {
    TQuery qry(conexao);
    qry.SQL("DELETE FROM EMPRESA_SINCRONIZACAO WHERE ID = :ID");
    // An id without a row deletes nothing, and the caller is not told.
    qry.ParamByName("ID").AsInteger(id);
    qry.ExecSQL();
}

}  // namespace pedivia
