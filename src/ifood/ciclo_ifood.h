#pragma once
// The iFood cycle: on every run of the engine's 30-second timer it asks iFood for the store's pending
// events, imports each new order as a point-of-sale sale, marks the orders iFood cancelled, acknowledges
// what it has handled, shows the store status and starts the follow-ups that carry the point-of-sale's
// changes back to iFood. Also the manual import test of the menu. It drives a client of either API
// generation (TClienteIfood); the program's is the Merchant API's. Runs on the engine thread, one call
// at a time; it knows nothing of Qt.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/painel_log.h"
#include "common/prompt.h"
#include "ifood/cliente_ifood.h"
#include "ifood/eventos_ilegiveis.h"
#include "ifood/ifood_config.h"
#include "ifood/merchant_polling.h"
#include "ifood/negociacoes_abertas.h"
#include "ifood/pedidos_nao_integrados.h"

namespace pedivia {

class TDM;

class TCicloIfood {
public:
    // What the cycle needs from the engine that runs it.
    struct TEngate {
        // Runs a follow-up later as a deferred job of the engine, never inside other work; the job is
        // handed the client that exists when it runs.
        std::function<void(TClienteIfood::TAcompanhamento)> AgendarAcompanhamento;
        // Shows the store status in the status line.
        std::function<void(const std::string&)> MostrarStatus;
        // Shows how many iFood orders have failed to import in three cycles in a row and why the newest
        // failed (0 and an empty text when none); called when either changes.
        std::function<void(int quantidade, const std::string& motivo)> MostrarPedidosNaoIntegrados;
        // Announces, once, an order that has just joined those.
        std::function<void(const std::string& aviso)> AvisarPedidoNaoIntegrado;
        // Announces a negotiation iFood has just opened, once (its deadline and what happens without
        // an answer): the notification area, or the terminal's question when headless.
        std::function<void(const std::string& aviso)> AvisarNegociacao;
        // Whether this installation imports the store's orders now (it holds the store's import lock);
        // when not, the cycle does nothing and tries again next time. Empty: always.
        std::function<bool()> ImportacaoLiberada;
    };

    // The iFood start-up step: loads the iFood settings (the Merchant API generation, whatever was
    // stored) and creates the Merchant API client writing to the iFood log panel. Raises when the
    // settings cannot be loaded.
    TCicloIfood(TDM& dm, IPainelLog* memo, TEngate engate);
    // The same cycle driving the given client.
    TCicloIfood(TDM& dm, IPainelLog* memo, TEngate engate, std::unique_ptr<TClienteIfood> cliente);

    // One cycle. Does nothing at all while iFood is switched off, or while another installation imports
    // the store's orders (TEngate::ImportacaoLiberada). The events are read one by one: one
    // that cannot be read is logged and left unacknowledged, and so is an event whose order cannot be
    // fetched, read or imported, so it comes back in the next poll; an order that keeps failing is
    // shown (TEngate). Failures that end the cycle (an answer that is no event list, a database error)
    // reach the caller.
    void PedidoIFoodVersaoMerchant();

    // Imports one order given as its JSON text (the manual test). A text whose dates cannot be read is
    // read again with its time stamps shortened (TratarDataTime); a second failure reaches the caller.
    void TesteMerchant(std::string texto);

    // Cuts the fractional seconds and zone suffix from the first "createdAt" and "deliveryDateTime"
    // values, everywhere that value occurs in the text.
    static std::string TratarDataTime(std::string texto);

    TClienteIfood& Cliente() { return *FCliente; }

    // The operator's answers to the negotiations that wait for the store: accept, reject with a reason,
    // or one of the alternatives iFood offers. The questions are put together on the engine thread,
    // asked wherever the operator answers (Perguntar, which may wait long and so runs on no thread of
    // the engine's), and the answers sent on the engine thread again.
    struct TPerguntaNegociacao {
        std::string disputeId;
        std::string pergunta;
        std::vector<std::string> opcoes;  // accept, reject, each alternative, and "Responder depois"
    };
    struct TRespostaNegociacao {
        std::string disputeId;
        size_t escolha = 0;  // among the question's options
        std::string motivo;  // of a rejection
    };
    // The negotiations waiting for the store's answer, nearest deadline first; none for a generation
    // without negotiations.
    std::vector<TPerguntaNegociacao> PerguntasNegociacoes();
    // Asks one question: nothing when it got no answer, "Responder depois", or a rejection without
    // reason.
    static std::optional<TRespostaNegociacao> Perguntar(IPrompt& prompt, const TPerguntaNegociacao& pergunta);
    // Sends the answer to iFood, when its negotiation still waits for one, and shows what came of it:
    // an answer iFood took is not offered again (its outcome comes with the settlement event); one that
    // failed stays to be answered again.
    void ResponderNegociacao(const TRespostaNegociacao& resposta);

private:
    // The orders of the poll's new orders of this store, in their order, to be fetched ahead.
    std::vector<std::string> PedidosNovos(const merchant::TEventosPolling& polling) const;
    // An event to acknowledge: the acknowledgements of a cycle go together when it ends, after every
    // order they stand for was committed.
    void Reconhecer(const std::string& evento);
    void EnviarReconhecimentos();
    // The events the cycle handles before fetching their order; true when the event was handled.
    bool TratarEventoSemPedido(const merchant::TItemPedidos& evento);
    void TratarNegociacao(const merchant::TItemPedidos& evento);
    void TratarDesfecho(const merchant::TItemPedidos& evento);
    // A CANCELLED for an order that is no sale: acknowledged, and the order is never imported later.
    bool TratarCanceladoSemVenda(const merchant::TItemPedidos& evento);
    void TratarIlegivel(const merchant::TEventoIlegivel& evento);
    void CarregarCanceladosSemVenda();
    void TratarEvento(const merchant::TItemPedidos& evento);
    // A cancellation request, or iFood's refusal of one: shown, and the refusal recorded on the sale,
    // which stays as it was; the sale is cancelled only by CANCELLED. Acknowledged, but for a request
    // of an order that is no sale yet.
    void TratarSolicitacaoCancelamento(const merchant::TItemPedidos& evento);
    // Imports the event's order (the client's current one) when it is not a sale yet; true when it is
    // a sale (or needs none) now.
    bool GarantirVenda(const merchant::TItemPedidos& evento, const std::string& texto);
    // Tells, once when it starts and once when it ends, that iFood could not be reached (`falha`: why;
    // empty when it answered), and keeps the status line saying so meanwhile.
    void MostrarAcesso(const std::string& falha);
    // Ends the cycle's count of failing orders and shows what changed.
    void MostrarNaoIntegrados(bool listaCompleta);

    IPainelLog* FMemo;
    TEngate FEngate;
    TPedidosNaoIntegrados FNaoIntegrados;
    TEventosIlegiveis FIlegiveis;
    TNegociacoesAbertas FNegociacoes;
    std::set<std::string> FCanceladosSemVenda;  // orders iFood cancelled before they were a sale
    std::set<std::string> FOutrasLojas;         // events of other stores already shown
    std::vector<std::string> FReconhecer;       // the cycle's acknowledgements, in their order
    int FQuantidadeMostrada = 0;
    std::string FMotivoMostrado;
    std::string FFalhaAcesso;  // why iFood could not be reached, while it cannot; empty when it answers
    std::unique_ptr<TIFoodConfig> FConfig;
    std::unique_ptr<TClienteIfood> FCliente;
};

// The iFood client the window creates for its settings copy's generation: the older POS API's when
// `versao` is "pos-api" or empty, the Merchant API's otherwise. The window sets "merchant" first.
std::unique_ptr<TClienteIfood> CriarClienteIfood(const std::string& versao, TDM& dm, IPainelLog* memo);

// The manual test file: [ifood] test_file of the installation settings, a relative name taken from the
// program folder; "teste.txt" of the program folder when the setting is empty.
std::filesystem::path ArquivoTesteIfood();

// The test file's lines joined without separators; raises when it cannot be read.
std::string LerArquivoTesteIfood();

}  // namespace pedivia
