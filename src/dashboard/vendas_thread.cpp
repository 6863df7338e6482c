/*
 * Runs one sales upload on a worker thread: Start launches Execute, which builds its own TDM,
 * hands the date range and options to TVendas, and afterwards uploads the products if asked. The
 * worker reads the public fields without a lock, so they must be set before Start.
 */
#include "dashboard/vendas_thread.h"

#include <exception>

#include "common/data_hora.h"
#include "common/log_diario.h"
#include "dashboard/produtos_integrar.h"
#include "dashboard/vendas.h"
#include "db/dm.h"

namespace pedivia {

TVendasThread::TVendasThread(TParametrosConexao conexao) : FConexao(std::move(conexao)) {}

TVendasThread::~TVendasThread() {
    // The flag goes up before the join, which blocks until Execute returns.
    FInterromper = true;
    if (FThread.joinable()) FThread.join();
}

std::string TVendasThread::DataInicial() {
    return FormatarDataHora("yyyy-mm-dd", TDateTime::Hoje().SomarDias(-10));
}

std::string TVendasThread::DataFinal() {
    return FormatarDataHora("yyyy-mm-dd", TDateTime::Hoje());
}

void TVendasThread::Start() {
    if (FIniciado) return;
    FIniciado = true;
    FThread = std::thread([this] {
        Execute();
        FTerminado = true;
    });
}

void TVendasThread::Execute() {
    try {
        TDM dm(FConexao);
        // The inner try keeps a failed sales upload from skipping the products; a failure to build
        // the TDM skips both.
        try {
            TVendas vendas(dm, memo);
            vendas.dataIni = DataInicial();
            vendas.dataFim = DataFinal();
            vendas.Manual = Manual;
            vendas.Interromper = &FInterromper;
            vendas.Executar();
        } catch (const std::exception& e) {
            GravarLog(std::string("TVendasThread.Execute: ") + e.what(), AreaLogVendas);
        }
        if (IntegrarProdutos && !FInterromper) {
            try {
                pedivia::IntegrarProdutos(dm);
            } catch (const std::exception& e) {
                GravarLog(std::string("TProdutosIntegrar.Executar: ") + e.what(), AreaLogProdutos);
            }
        }
    } catch (const std::exception& e) {
        GravarLog(std::string("TVendasThread.Execute: ") + e.what(), AreaLogVendas);
    }
}

}  // namespace pedivia
