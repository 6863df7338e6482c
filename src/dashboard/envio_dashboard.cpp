/*
 * Reads the upload schedule from the database and starts sales uploads, each on a TVendasThread of
 * its own. Disparar checks the configured address, then that the previous upload has ended, and
 * only then starts the next.
 */
#include "dashboard/envio_dashboard.h"

#include "common/configuracao.h"
#include "common/log_diario.h"
#include "dashboard/vendas.h"
#include "dashboard/vendas_thread.h"
#include "db/dm.h"
#include "db/query.h"

namespace pedivia {

TAgendaDashboard LerAgendaDashboard(TDM& dm) {
    TQuery q(dm.conexao);
    q.SQL(
        "SELECT integracao_ativo, TEMPO_ENVIAR_VENDA, IntegrarProdutosJuntoComAsVendas FROM EMPRESAS "
        "WHERE EMP_001 = 1");
    q.Open();
    TAgendaDashboard agenda;
    if (q.Eof()) return agenda;
    agenda.Ativo = q.FieldByName("integracao_ativo").AsBoolean();
    const int32_t minutos = q.FieldByName("TEMPO_ENVIAR_VENDA").AsInteger();
    // Zero or negative minutes become 10, so the interval is always positive.
    agenda.Intervalo = std::chrono::minutes(minutos > 0 ? minutos : 10);
    agenda.ComProdutos = q.FieldByName("IntegrarProdutosJuntoComAsVendas").AsBoolean();
    return agenda;
}

TEnvioDashboard::TEnvioDashboard(TParametrosConexao conexao, bool comProdutos)
    : FConexao(std::move(conexao)), FComProdutos(comProdutos) {}

TEnvioDashboard::~TEnvioDashboard() = default;

bool TEnvioDashboard::EmExecucao() const {
    return FAtual && !FAtual->Terminado();
}

void TEnvioDashboard::Disparar() {
    if (Configuracao(TChaveConfiguracao::DashboardUrl).empty()) {
        // Logged once while the address stays empty; finding it filled in clears the flag.
        if (!FAvisouNaoConfigurado)
            GravarLog("Dashboard não configurado ([dashboard] url vazio): o envio de vendas não será feito",
                      AreaLogVendas);
        FAvisouNaoConfigurado = true;
        return;
    }
    FAvisouNaoConfigurado = false;
    if (EmExecucao()) {
        GravarLog("Envio de vendas anterior ainda em andamento; este envio fica para o próximo intervalo",
                  AreaLogVendas);
        return;
    }
    // This destroys the previous thread object, so it must come after the EmExecucao check.
    FAtual = std::make_unique<TVendasThread>(FConexao);
    // Set before Start, so the value is there when the thread runs.
    FAtual->IntegrarProdutos = FComProdutos;
    FAtual->Start();
}

}  // namespace pedivia
