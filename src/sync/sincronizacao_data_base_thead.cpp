/*
 * Runs one synchronisation cycle from Execute: open a connection, check the switch, claim the
 * database, export to the related stores, then import what they sent. The export collects the rows
 * written for each store and marks them only at the end. The import pools the files of the input
 * folders, sorts them by time and applies categories before products, handing the local category
 * numbers from the first pass to the second. FDM and FFuncaoes exist only while Execute runs, so
 * the other steps rely on being called from it.
 */
#include "sync/sincronizacao_data_base_thead.h"

#include <optional>
#include <vector>

#include "common/data_hora.h"
#include "db/query.h"
#include "sync/arquivos_recebidos.h"
#include "sync/log_sincronizacao.h"
#include "sync/loja_sincronizacao.h"
#include "sync/sincronizacao_categoria.h"
#include "sync/sincronizacao_materiais.h"

namespace pedivia {

namespace {

// The advisory lock that keeps two cycles (the program's and a `--sincronizar` beside it) from
// importing the same file twice.
constexpr int64_t ChaveCiclo = 0x5045444956494153;  // "PEDIVIAS"

// Keeps in `todos` only what `destaLoja` has too, as it was read then: what every related store so far
// has received in the same state.
void Restringir(std::optional<TEnviados>& todos, const TEnviados& destaLoja) {
    // Unset means that no store has been counted yet, so the first set is taken whole. Empty means
    // that nothing is common to the stores so far, and a later store cannot add to it.
    if (!todos) {
        todos = destaLoja;
        return;
    }
    // With {1:a, 2:b, 3:c} so far and {1:a, 2:x} for this store, 3 goes because it is missing here
    // and 2 because its value differs, which leaves {1:a}.
    std::erase_if(*todos, [&](const auto& enviado) {
        const auto aqui = destaLoja.find(enviado.first);
        return aqui == destaLoja.end() || aqui->second != enviado.second;
    });
}

template <class T>
void Configurar(T& sinc, TDM& dm, const std::string& pasta, IPainelLog* memo,
                const std::atomic<bool>* interromper) {
    sinc.DM(&dm);
    sinc.PastaSainda(pasta);
    sinc.Memo(memo);
    sinc.Interrupcao(interromper);
}

}  // namespace

TSincronizacaoDataBaseThead::TSincronizacaoDataBaseThead(TParametrosConexao parametros,
                                                         const std::atomic<bool>* interromper)
    : FParametros(std::move(parametros)), FInterromper(interromper) {}

TSincronizacaoDataBaseThead::~TSincronizacaoDataBaseThead() = default;

bool TSincronizacaoDataBaseThead::Execute() {
    ExibirLog(FMemo, "Iniciado a Sincronização de dados entre bases");
    FExecutado = false;
    FFalha.clear();
    try {
        FFuncaoes = std::make_unique<TFuncoesIFood>();
        FDM = std::make_unique<TDM>(FParametros);
        FDM->conexao.Abrir();
        const bool ligada = SincronizacaoLigada(FDM->conexao);
        if (!ligada)
            ExibirLog(FMemo,
                      "A sincronização entre bases está desligada (Sincronização entre bases, "
                      "EMPRESAS.SICRONIZACAO_DADOS): nada foi enviado nem recebido");
        // A cycle that is switched off or finds the database claimed moves no data, yet it leaves
        // FFalha empty and so returns true.
        if (ligada && ReservarBanco()) {
            Exportar();
            Importar();
        }
    } catch (const std::exception& e) {
        FFalha = e.what();
        TFuncoesIFood::GravarLog("TSincronizacaoDataBaseThead.Execute: " + FFalha, AreaSincronizacao);
        // Success is read from an empty FFalha, so an exception without a message must still leave
        // some text.
        if (FFalha.empty()) FFalha = "erro sem mensagem";
    }
    FFuncaoes.reset();
    // The claim on the database ends with this connection, so it is given up before FExecutado
    // says that the cycle is over, after an error too.
    FDM.reset();
    FExecutado = true;
    ExibirLog(FMemo, "Sincronização de dados entre bases concluido");
    return FFalha.empty();
}

bool TSincronizacaoDataBaseThead::ReservarBanco() {
    TQuery reserva(FDM->conexao);
    // The call answers at once instead of waiting, and the lock belongs to the session, so it
    // outlives this query object. It holds within one database: cycles on another database are not
    // held back.
    reserva.SQL("SELECT pg_try_advisory_lock(:CHAVE) AS LIVRE");
    reserva.ParamByName("CHAVE").AsLargeInt(ChaveCiclo);
    reserva.Open();
    if (reserva.FieldByName("LIVRE").AsBoolean()) return true;
    MostrarERegistrar(
        FMemo, "Outra sincronização está em andamento neste banco de dados; este ciclo não foi executado");
    return false;
}

void TSincronizacaoDataBaseThead::Exportar() {
    MostrarERegistrar(FMemo, "Iniciado a Exportação de dados");
    // A row is marked only once every related store with an output folder has its file.
    std::optional<TEnviados> categorias, materiais;
    for (const TLojaSincronizacao& loja : LojasSincronizacao(FDM->conexao)) {
        if (Interrompido()) break;
        FPastaSaida = loja.pastaSaida;
        MostrarERegistrar(FMemo, "Exportação para " + loja.descricao);
        // A store without an output folder stays out of the comparison, so it does not keep rows
        // from being marked. When no store has one, both sets stay unset and nothing is marked.
        if (!SemBrancos(FPastaSaida).empty()) {
            Restringir(categorias, ExportarCategoria());
            Restringir(materiais, ExportarMateriais());
        }
        AtualizarUltimaIntegracao(loja.id);
    }
    // An interrupted export may not have reached every store, so no row is marked and the same
    // rows are due again in the next cycle.
    if (!Interrompido()) {
        if (categorias) {
            TSincronizacaoCategoria sinc;
            Configurar(sinc, *FDM, {}, FMemo, FInterromper);
            sinc.AtualizarRegistros(*categorias);
        }
        if (materiais) {
            TSincronizacaoMateriais sinc;
            Configurar(sinc, *FDM, {}, FMemo, FInterromper);
            sinc.AtualizarRegistros(*materiais);
        }
    }
    MostrarERegistrar(FMemo, "Exportação de dados Concluido");
}

TEnviados TSincronizacaoDataBaseThead::ExportarCategoria() {
    TSincronizacaoCategoria sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    try {
        return sinc.Exportar();
    } catch (const std::exception& e) {
        MostrarERegistrar(FMemo, std::string("Exportando categoria Erro: ") + e.what());
        // The empty set also empties the common one, so no category is marked for any store in
        // this cycle, while the export to the other stores goes on.
        return {};
    }
}

TEnviados TSincronizacaoDataBaseThead::ExportarMateriais() {
    TSincronizacaoMateriais sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    try {
        return sinc.Exportar();
    } catch (const std::exception& e) {
        MostrarERegistrar(FMemo, std::string("Exportando Materiais Erro: ") + e.what());
        // Products are counted apart from categories, so a failure here leaves the categories free
        // to be marked.
        return {};
    }
}

void TSincronizacaoDataBaseThead::Importar() {
    MostrarERegistrar(FMemo, "Iniciado a Importação de dados");
    const std::vector<TLojaSincronizacao> lojas = LojasSincronizacao(FDM->conexao);
    // The files of every input folder, applied together in the order they were written, so that the
    // newest edit of a record stays whichever store sent it.
    std::vector<TArquivoRecebido> categorias, materiais;
    std::vector<int32_t> lidas;
    for (std::size_t loja = 0; loja < lojas.size(); ++loja) {
        FPastaEntrada = lojas[loja].pastaEntrada;
        if (SemBrancos(FPastaEntrada).empty()) {
            lidas.push_back(lojas[loja].id);
            continue;
        }
        const std::filesystem::path pasta = PastaDaLoja(FPastaEntrada);
        try {
            // Both lists are read before either is pooled, so a failure in the second leaves none
            // of this store's files half taken.
            const std::vector<std::string> cat = FFuncaoes->ListarArquivos(pasta, false, "CAT");
            const std::vector<std::string> mat = FFuncaoes->ListarArquivos(pasta, false, "MAT");
            for (const std::string& arquivo : cat) categorias.push_back({pasta, arquivo, loja});
            for (const std::string& arquivo : mat) materiais.push_back({pasta, arquivo, loja});
            lidas.push_back(lojas[loja].id);
        } catch (const std::exception& e) {
            // An input folder that cannot be read keeps its files, and its store its last sync, for the
            // next cycle.
            MostrarERegistrar(FMemo, "Importação de " + lojas[loja].descricao + " Erro: " + e.what());
        }
    }
    OrdenarPelaDataHora(categorias);
    OrdenarPelaDataHora(materiais);
    // A store's products take the local numbers its categories got in this cycle.
    std::vector<TNumerosCategoria> numeros(lojas.size());
    // Each store has its own map because stores number categories independently: if store 0 sent
    // category 5 and it became 9 here, that entry serves the products of store 0 and says nothing
    // about a 5 from store 1.
    for (const TArquivoRecebido& recebido : categorias) {
        if (Interrompido()) break;
        ImportarCategoria(recebido.pasta, recebido.arquivo, numeros[recebido.loja]);
    }
    for (const TArquivoRecebido& recebido : materiais) {
        if (Interrompido()) break;
        ImportarMateriais(recebido.pasta, recebido.arquivo, numeros[recebido.loja]);
    }
    // The stamps wait until all files have been gone through, so an interrupted import stamps no
    // store. Stores without an input folder are in the list too.
    if (!Interrompido())
        for (int32_t id : lidas) AtualizarUltimaIntegracao(id);
    MostrarERegistrar(FMemo, "Importação de dados concluida.");
}

void TSincronizacaoDataBaseThead::ImportarCategoria(const std::filesystem::path& pDir,
                                                    const std::string& pFile, TNumerosCategoria& numeros) {
    TSincronizacaoCategoria sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    sinc.NumerosCategoria(&numeros);
    sinc.Importar(pDir, pFile);
}

void TSincronizacaoDataBaseThead::ImportarMateriais(const std::filesystem::path& pDir,
                                                    const std::string& pFile, TNumerosCategoria& numeros) {
    TSincronizacaoMateriais sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    sinc.NumerosCategoria(&numeros);
    sinc.Importar(pDir, pFile);
}

void TSincronizacaoDataBaseThead::AtualizarUltimaIntegracao(int32_t pId) {
    try {
        TQuery qry(FDM->conexao);
        qry.SQL("UPDATE empresa_sincronizacao SET DataHoraUltimaSinc = :DataHoraUltimaSinc WHERE id = :ID");
        qry.ParamByName("DataHoraUltimaSinc").AsDateTime(TDateTime::Agora());
        qry.ParamByName("ID").AsInteger(pId);
        qry.ExecSQL();
    } catch (const std::exception& e) {
        TFuncoesIFood::GravarLog(std::string("TSincronizacaoDataBaseThead.AtualizarUltimaIntegracao: ") +
                                 e.what());
    }
}

}  // namespace pedivia
