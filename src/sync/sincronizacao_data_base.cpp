/*
 * Runs a cycle on the caller's thread and keeps its object afterwards, because Falha asks it for
 * the error.
 */
#include "sync/sincronizacao_data_base.h"

namespace pedivia {

TSincronizacaoDataBase::TSincronizacaoDataBase(TParametrosConexao parametros)
    : FParametros(std::move(parametros)) {}

TSincronizacaoDataBase::~TSincronizacaoDataBase() = default;

bool TSincronizacaoDataBase::Sincronizar() {
    // The cycle watches the flag through this pointer; nothing in this class clears it again.
    FSincronizar = std::make_unique<TSincronizacaoDataBaseThead>(FParametros, &FInterromper);
    FSincronizar->Memo(FMemo);
    FSincronizando = true;
    const bool concluido = FSincronizar->Execute();
    FSincronizando = false;
    return concluido;
}

}  // namespace pedivia
