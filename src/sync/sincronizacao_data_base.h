#pragma once
// TSincronizacaoDataBase: starts the inter-store synchronisation cycles, each on the calling thread
// with a connection of its own (TSincronizacaoDataBaseThead). Whoever runs it periodically gives it a
// thread of its own, so a cycle that takes minutes delays nothing else.
#include <atomic>
#include <memory>
#include <string>

#include "common/painel_log.h"
#include "db/conexao.h"
#include "sync/sincronizacao_data_base_thead.h"

namespace pedivia {

class TSincronizacaoDataBase {
public:
    // The connection parameters of the point-of-sale database, for each cycle's own connection.
    explicit TSincronizacaoDataBase(TParametrosConexao parametros);
    ~TSincronizacaoDataBase();

    IPainelLog* Memo() const { return FMemo; }
    void Memo(IPainelLog* memo) { FMemo = memo; }
    // True while a cycle runs.
    bool Sincronizando() const { return FSincronizando; }

    // Runs one cycle to its end; false when an error ended it early.
    bool Sincronizar();
    // What ended the last cycle early; empty when it ran to its end.
    std::string Falha() const { return FSincronizar ? FSincronizar->Falha() : std::string(); }
    // Asks a running cycle to stop after the record in hand (the program is ending). Any thread.
    void Interromper() { FInterromper = true; }

private:
    TParametrosConexao FParametros;
    std::unique_ptr<TSincronizacaoDataBaseThead> FSincronizar;  // the last cycle
    IPainelLog* FMemo = nullptr;
    std::atomic<bool> FSincronizando{false};
    std::atomic<bool> FInterromper{false};
};

}  // namespace pedivia
