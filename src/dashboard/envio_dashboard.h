#pragma once
// When the dashboard uploads run: while EMPRESAS.integracao_ativo is on, a sales upload every
// EMPRESAS.TEMPO_ENVIAR_VENDA minutes (10 when empty or not above 0), followed by the catalogue upload
// when EMPRESAS.IntegrarProdutosJuntoComAsVendas is on. TEnvioDashboard keeps the one upload that may
// run at a time on its worker; the engine's timer only asks it to start one, which never waits.
#include <chrono>
#include <memory>

#include "db/conexao.h"

namespace pedivia {

class TDM;
class TVendasThread;

struct TAgendaDashboard {
    bool Ativo = false;
    std::chrono::minutes Intervalo{10};
    bool ComProdutos = false;
};

// Reads the schedule from the company row (all off without one); database failures raise.
TAgendaDashboard LerAgendaDashboard(TDM& dm);

class TEnvioDashboard {
public:
    TEnvioDashboard(TParametrosConexao conexao, bool comProdutos);
    // Waits for an upload still running, asking it to stop before its next post.
    ~TEnvioDashboard();
    TEnvioDashboard(const TEnvioDashboard&) = delete;
    TEnvioDashboard& operator=(const TEnvioDashboard&) = delete;

    // Starts an upload on a worker of its own unless one is still running (then this turn is skipped,
    // logged). Without a dashboard address it does nothing and says so in the log once.
    void Disparar();
    bool EmExecucao() const;

private:
    TParametrosConexao FConexao;
    bool FComProdutos;
    bool FAvisouNaoConfigurado = false;
    std::unique_ptr<TVendasThread> FAtual;
};

}  // namespace pedivia
