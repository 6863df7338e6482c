#pragma once
// One synchronisation cycle between this store and its related stores (the rows of
// empresa_sincronizacao): while EMPRESAS.SICRONIZACAO_DADOS is on, the catalogue rows not yet
// synchronised go as files to every related store's output folder, then the files waiting in every
// input folder come in, categories before products. The cycle runs on the calling thread over a
// connection of its own, so it never holds up the work on the program's own connection. Progress goes
// to the "SINCRONIZACAO\" daily log and to the panel, when one is attached.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/funcoes_ifood.h"
#include "common/painel_log.h"
#include "db/conexao.h"
#include "db/dm.h"
#include "sync/sincronizacao_registro.h"

namespace pedivia {

class TSincronizacaoDataBaseThead {
public:
    // The cycle's connection opens with these parameters; `interromper`, when given, asks it to stop
    // between two records.
    explicit TSincronizacaoDataBaseThead(TParametrosConexao parametros,
                                         const std::atomic<bool>* interromper = nullptr);
    ~TSincronizacaoDataBaseThead();

    IPainelLog* Memo() const { return FMemo; }
    void Memo(IPainelLog* memo) { FMemo = memo; }
    // False while a cycle runs, true once it has ended.
    bool Executado() const { return FExecutado; }

    // The cycle. False when an error ended it early (it is logged); what was written and moved until
    // then stays.
    bool Execute();
    // What ended the cycle early; empty when it ran to its end.
    const std::string& Falha() const { return FFalha; }

    // The export and import steps over all related stores.
    void Exportar();
    void Importar();
    // One kind's files for the related store being handled; the rows whose file was written. A store
    // whose folder cannot be used is shown and logged and gets nothing.
    TEnviados ExportarCategoria();
    TEnviados ExportarMateriais();
    // One received file; `numeros` holds the local numbers of the categories its store sent this cycle.
    void ImportarCategoria(const std::filesystem::path& pDir, const std::string& pFile,
                           TNumerosCategoria& numeros);
    void ImportarMateriais(const std::filesystem::path& pDir, const std::string& pFile,
                           TNumerosCategoria& numeros);
    // Stamps the related store's last synchronisation with the current local time; a failure is
    // logged and the cycle goes on.
    void AtualizarUltimaIntegracao(int32_t pId);

private:
    bool Interrompido() const { return FInterromper && FInterromper->load(); }
    // Whether this is the only cycle running on the database now; the claim ends with the connection.
    bool ReservarBanco();

    TParametrosConexao FParametros;
    const std::atomic<bool>* FInterromper;
    std::unique_ptr<TFuncoesIFood> FFuncaoes;
    std::string FPastaSaida;
    std::string FPastaEntrada;
    std::atomic<bool> FExecutado{true};
    std::unique_ptr<TDM> FDM;
    IPainelLog* FMemo = nullptr;
    std::string FFalha;
};

}  // namespace pedivia
