#include "sync/sincronizacao_data_base_thead.h"

#include <optional>

#include "common/data_hora.h"
#include "db/query.h"
#include "db/sql.h"
#include "sync/log_sincronizacao.h"
#include "sync/sincronizacao_categoria.h"
#include "sync/sincronizacao_materiais.h"

namespace pedivia {

namespace {

// The advisory lock that keeps two cycles (the program's and a `--sincronizar` beside it) from
// importing the same file twice.
constexpr int64_t ChaveCiclo = 0x5045444956494153;  // "PEDIVIAS"

// Keeps in `todos` only what `destaLoja` has too: what every related store so far has received.
void Restringir(std::optional<std::set<int32_t>>& todos, const std::set<int32_t>& destaLoja) {
    if (!todos) {
        todos = destaLoja;
        return;
    }
    std::erase_if(*todos, [&](int32_t id) { return !destaLoja.contains(id); });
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
        TQuery chave(FDM->conexao);
        chave.SQL(Configuracao());
        chave.Open();
        const bool ligada = !chave.IsEmpty() && chave.FieldByName("SICRONIZACAO_DADOS").AsBoolean();
        chave.Close();
        if (!ligada)
            ExibirLog(FMemo, "A sincronização entre bases está desligada (Sincronização entre bases, "
                             "EMPRESAS.SICRONIZACAO_DADOS): nada foi enviado nem recebido");
        if (ligada && ReservarBanco()) {
            Exportar();
            Importar();
        }
    } catch (const std::exception& e) {
        FFalha = e.what();
        TFuncoesIFood::GravarLog("TSincronizacaoDataBaseThead.Execute: " + FFalha, AreaSincronizacao);
        if (FFalha.empty()) FFalha = "erro sem mensagem";
    }
    FFuncaoes.reset();
    FDM.reset();
    FExecutado = true;
    ExibirLog(FMemo, "Sincronização de dados entre bases concluido");
    return FFalha.empty();
}

bool TSincronizacaoDataBaseThead::ReservarBanco() {
    TQuery reserva(FDM->conexao);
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
    TQuery lojas(FDM->conexao);
    lojas.SQL("SELECT * FROM empresa_sincronizacao");
    lojas.Open();
    // A row is marked only once every related store with an output folder has its file.
    std::optional<std::set<int32_t>> categorias, materiais;
    for (; !lojas.Eof() && !Interrompido(); lojas.Next()) {
        FPastaSaida = lojas.FieldByName("pastaSaida").AsString();
        MostrarERegistrar(FMemo, "Exportação para " + lojas.FieldByName("descricao").AsString());
        if (!SemBrancos(FPastaSaida).empty()) {
            Restringir(categorias, ExportarCategoria());
            Restringir(materiais, ExportarMateriais());
        }
        AtualizarUltimaIntegracao(lojas.FieldByName("id").AsInteger());
    }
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

std::set<int32_t> TSincronizacaoDataBaseThead::ExportarCategoria() {
    TSincronizacaoCategoria sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    try {
        return sinc.Exportar();
    } catch (const std::exception& e) {
        MostrarERegistrar(FMemo, std::string("Exportando categoria Erro: ") + e.what());
        return {};
    }
}

std::set<int32_t> TSincronizacaoDataBaseThead::ExportarMateriais() {
    TSincronizacaoMateriais sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    try {
        return sinc.Exportar();
    } catch (const std::exception& e) {
        MostrarERegistrar(FMemo, std::string("Exportando Materiais Erro: ") + e.what());
        return {};
    }
}

void TSincronizacaoDataBaseThead::Importar() {
    MostrarERegistrar(FMemo, "Iniciado a Importação de dados");
    TQuery lojas(FDM->conexao);
    lojas.SQL("SELECT * FROM empresa_sincronizacao");
    lojas.Open();
    for (; !lojas.Eof() && !Interrompido(); lojas.Next()) {
        FPastaEntrada = lojas.FieldByName("pastaEntrada").AsString();
        if (!SemBrancos(FPastaEntrada).empty()) {
            const std::filesystem::path pasta = PastaDaLoja(FPastaEntrada);
            try {
                for (const std::string& arquivo : FFuncaoes->ListarArquivos(pasta, false, "CAT")) {
                    if (Interrompido()) break;
                    ImportarCategoria(pasta, arquivo);
                }
                for (const std::string& arquivo : FFuncaoes->ListarArquivos(pasta, false, "MAT")) {
                    if (Interrompido()) break;
                    ImportarMateriais(pasta, arquivo);
                }
            } catch (const std::exception& e) {
                // An input folder that cannot be read keeps its files for the next cycle.
                MostrarERegistrar(FMemo, "Importação de " + lojas.FieldByName("descricao").AsString() +
                                             " Erro: " + e.what());
            }
        }
        AtualizarUltimaIntegracao(lojas.FieldByName("id").AsInteger());
    }
    MostrarERegistrar(FMemo, "Importação de dados concluida.");
}

void TSincronizacaoDataBaseThead::ImportarCategoria(const std::filesystem::path& pDir,
                                                    const std::string& pFile) {
    TSincronizacaoCategoria sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
    sinc.Importar(pDir, pFile);
}

void TSincronizacaoDataBaseThead::ImportarMateriais(const std::filesystem::path& pDir,
                                                    const std::string& pFile) {
    TSincronizacaoMateriais sinc;
    Configurar(sinc, *FDM, FPastaSaida, FMemo, FInterromper);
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
