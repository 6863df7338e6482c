#pragma once
// The synchronisation settings as stored: the switch EMPRESAS.SICRONIZACAO_DADOS of the company row and
// the related stores of empresa_sincronizacao, read and written on the connection given. Failures of
// the database raise EDatabaseError.
#include <cstdint>
#include <string>
#include <vector>

#include "db/conexao.h"

namespace pedivia {

// One related store: the folder this store's files go to and the folder its files come from.
struct TLojaSincronizacao {
    int32_t id = 0;
    std::string descricao;
    std::string pastaSaida;
    std::string pastaEntrada;
};

// Whether the synchronisation between stores is on; off without a company row.
bool SincronizacaoLigada(TConexao& conexao);
void GravarSincronizacaoLigada(TConexao& conexao, bool ligada);

// Every related store, in the order the table gives them.
std::vector<TLojaSincronizacao> LojasSincronizacao(TConexao& conexao);
// A new related store of this company; the id of `loja` is not used.
void IncluirLojaSincronizacao(TConexao& conexao, const TLojaSincronizacao& loja);
// Rewrites the related store of the id of `loja`; nothing changes when there is none.
void AlterarLojaSincronizacao(TConexao& conexao, const TLojaSincronizacao& loja);
void RemoverLojaSincronizacao(TConexao& conexao, int32_t id);

}  // namespace pedivia
