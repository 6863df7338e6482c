/*
 * Two timers drive the partner work: one defers an import through FAgendar, the other runs the
 * command queue at once. Both paths ask Liberada first, the import only when its job runs. They
 * share FRest, and each import's outcome feeds the notice of lost or restored access.
 */
#include "partner/ciclo_vitrinet.h"

#include "common/log_diario.h"
#include "partner/config_vitrinet.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {

TCicloVitrinet::TCicloVitrinet(TDM& dm, IPainelLog* memo, TAgendar agendar,
                               std::function<bool()> importacaoLiberada)
    : FDM(dm),
      FMemo(memo),
      FAgendar(std::move(agendar)),
      FImportacaoLiberada(std::move(importacaoLiberada)) {}

bool TCicloVitrinet::VitrinetAtivada(TDM& dm) {
    return TConfigVitrinet(dm).IntegracaoAtiva;
}

void TCicloVitrinet::Vitrinet_Pedidos() {
    if (!Liberada()) return;
    TIntegracaoVitrinet integracao(FDM, FRest, FMemo);
    integracao.BuscarPedidos();
    MostrarAcesso(integracao.FalhaConexao());
}

void TCicloVitrinet::MostrarAcesso(const std::string& falha) {
    // Only a switch between reachable and unreachable passes: a second failure with another reason
    // stays silent, and the first reason is kept.
    if (falha.empty() == FFalhaAcesso.empty()) return;
    FFalhaAcesso = falha;
    const std::string linha = falha.empty() ? "Tavu Web de volta: a comunicação foi restabelecida"
                                            : "Tavu Web inacessível: " + falha;
    ExibirLog(FMemo, linha);
    GravarLog(falha.empty() ? linha : "A comunicação com o Tavu Web falhou: " + falha, AreaLogVitrinet);
}

void TCicloVitrinet::TmrVitrinetTimer() {
    if (FImportacaoAgendada) return;
    FImportacaoAgendada = true;
    FAgendar([](TCicloVitrinet& ciclo) {
        // Cleared before the import runs, so one that raises cannot block every later tick.
        ciclo.FImportacaoAgendada = false;
        ciclo.Vitrinet_Pedidos();
    });
}

void TCicloVitrinet::TmrVitrinet_EventosTimer() {
    // Two installations would send the same queued command twice.
    if (!Liberada()) return;
    FEventos.Executar();
}

void TCicloVitrinet::TesteEnvento() {
    if (FMemo) FMemo->AcrescentarLinha("Teste Eventos Tavu Web.");
    TmrVitrinet_EventosTimer();
}

}  // namespace pedivia
