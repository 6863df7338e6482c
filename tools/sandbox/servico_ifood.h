#pragma once
// The simulated iFood Merchant API: authentication, event polling with events that stay pending until
// acknowledged, orders, every order state change with the events it produces, the store status, and
// the control routes with which tests and the demo place orders and inject events. It can generate an
// order on a schedule. The older POS API generation is served over the same orders and events
// (servico_ifood_pos_api.cpp): a store uses one generation or the other.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "autenticacao_ifood.h"
#include "common/data_hora.h"
#include "geracao_periodica.h"
#include "gerador_pedidos_ifood.h"
#include "limites_ifood.h"
#include "pedidos_sandbox.h"
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TArquivoEstado;
class TTokensSandbox;

struct TConfigIfood {
    std::string merchantId;
    std::string nomeLoja;
    uint64_t semente = 0;
    TConfigAutenticacao autenticacao;
    int eventosForaDeOrdem = 0;  // every Nth polling answer with two or more events is listed newest first
    // Seconds an order may wait for its confirmation before iFood cancels it (from its creation, or
    // from its preparation start when scheduled); 0: never.
    int prazoConfirmacao = 480;
    bool limites = true;  // the published request limits are enforced
};

class TServicoIfood : public IServicoSandbox {
public:
    // Takes up the state saved in the file, when there is one.
    TServicoIfood(TConfigIfood config, TTokensSandbox& tokens, TArquivoEstado& estado);

    std::string Nome() const override { return "ifood"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;

    // Places a generated order every `segundos` seconds on a thread of its own, until destroyed.
    void GerarPeriodicamente(int segundos);

    // Places an order as POST /_sandbox/pedidos describes it and answers its summary; raises
    // ERequisicaoInvalida for a bad description.
    Json CriarPedido(const Json& descricao);

private:
    struct TPedidoSandbox {
        std::string id, displayId, tipo, estado, criadoEm;
        Json documento;
        std::optional<std::string> texto;  // served instead of the document when set
        Json acoes = Json::array();
        // Set by the control API: every cancellation request of the order fails with this reason.
        std::string recusaCancelamento;

        std::string Chave() const { return id; }
        Json Resumo() const;
        Json Completo() const;
        void Alterar(const Json& alteracao);
    };

    void Polling(const httplib::Request& req, httplib::Response& res);
    void Reconhecer(const httplib::Request& req, httplib::Response& res);
    void BuscarPedido(const httplib::Request& req, httplib::Response& res);
    void MudarEstado(const httplib::Request& req, httplib::Response& res);
    // An order state change of either API generation: `mudanca` as the route names it (kept among the
    // order's actions), `acao` the Merchant API action that does the same, `campoMotivo` the member of a
    // cancellation request's body with the reason. The Merchant API refuses what the order's state does
    // not allow (`verificarEstado`); the older generation is served as it always answered.
    void MudarEstadoPedido(const httplib::Request& req, httplib::Response& res, const std::string& mudanca,
                           const std::string& acao, const char* campoMotivo, bool verificarEstado);
    void StatusLoja(const httplib::Request& req, httplib::Response& res);
    void MotivosCancelamento(const httplib::Request& req, httplib::Response& res);
    // A route of either API generation that only a call with a valid token reaches.
    void RotaAutorizada(TServidorSandbox& servidor, Metodo metodo, const char* padrao,
                        void (TServicoIfood::*tratador)(const httplib::Request&, httplib::Response&));
    void RegistrarPosApi(TServidorSandbox& servidor);
    void PollingPosApi(const httplib::Request& req, httplib::Response& res);
    void BuscarPedidoPosApi(const httplib::Request& req, httplib::Response& res);
    void MudarEstadoPosApi(const httplib::Request& req, httplib::Response& res);
    void RegistrarControle(TServidorSandbox& servidor);

    // The negotiation platform (servico_ifood_negociacoes.cpp): disputes opened by the control route
    // POST /_sandbox/negociacoes, answered by the store once before their deadline (accept, reject
    // with a reason, or one of their alternatives), settled by a HANDSHAKE_SETTLEMENT event; one
    // left unanswered settles as EXPIRED with its timeout action at the first poll after its deadline.
    void RegistrarNegociacoes(TServidorSandbox& servidor);
    void ResponderNegociacao(const httplib::Request& req, httplib::Response& res);
    // With FTrava held.
    void ExpirarNegociacoes();
    void Liquidar(Json& negociacao, const std::string& status, const Json& alternativa = nullptr);
    // The polling answer for the stores of the request's x-polling-merchants header (every store's
    // events without it), now and then out of order.
    Json EventosDoPolling(const httplib::Request& req);

    // All below run with FTrava held.
    // Cancels the orders whose confirmation deadline has passed.
    void VencerPrazosConfirmacao();
    // Why iFood refuses the action on the order in its state; empty when it takes it.
    std::string RecusaDeEstado(const TPedidoSandbox& pedido, const std::string& acao) const;
    // The reasons the store may cancel the order with now: {"cancelCodeId", "description"} objects.
    static Json Motivos(const TPedidoSandbox& pedido);
    // Queues an event of the order, moving its state when the event says so; answers the event.
    Json NovoEvento(TPedidoSandbox& pedido, const std::string& fullCode, Json metadata = nullptr);
    // The events a state change produces, by the Merchant API's action names ("integration" and
    // "readyToDeliver" are the POS API's own); `codigo` and `motivo` of a cancellation request.
    void AplicarMudanca(TPedidoSandbox& pedido, const std::string& acao, const std::string& anterior,
                        const std::string& codigo, const std::string& motivo);
    void Salvar();
    void Restaurar(const Json& estado);

    TConfigIfood FConfig;
    TArquivoEstado& FEstado;
    TAutenticacaoIfood FAutenticacao;
    TLimitesIfood FLimites;

    std::mutex FTrava;
    TGeradorPedidosIfood FGerador;
    TPedidosSandbox<TPedidoSandbox> FPedidos;
    std::vector<Json> FPendentes;
    std::deque<Json> FReconhecidos;
    Json FStatusLoja;
    Json FNegociacoes = Json::array();
    int FRespostasPolling = 0;
    TDateTime FUltimoEvento;  // createdAt of the newest event  // answers with two or more events, for
                              // eventosForaDeOrdem

    TGeracaoPeriodica FGeracao;  // last: stops before the orders it places into go away
};

}  // namespace pedivia::sandbox
