// The iFood cycle's events that are handled without importing their order: another store's events,
// the negotiations iFood opens and settles, an order cancelled before it was a sale, and the events
// that cannot be read; and the operator's answers to the negotiations.
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/log_diario.h"
#include "common/texto.h"
#include "ifood/ciclo_ifood.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {

using merchant::TEventoIlegivel;
using merchant::TItemPedidos;

namespace {

constexpr const char* Titulo = "Responda";

// The file that keeps the orders iFood cancelled before they were a sale, one id a line.
std::filesystem::path ArquivoCanceladosSemVenda() {
    return PastaLog(AreaLogIfood) / "cancelados_sem_venda.txt";
}

// Writes `linha` and a line break to the file, its folder made when missing; false when it failed.
bool GravarLinha(const std::filesystem::path& arquivo, const std::string& linha, std::ios::openmode modo) {
    // The error code overload keeps a failed folder creation from throwing. The failure then shows
    // up as a file that does not open, which the final stream test turns into false.
    std::error_code erro;
    std::filesystem::create_directories(arquivo.parent_path(), erro);
    std::ofstream saida(arquivo, modo);
    saida << linha << '\n';
    // Closed before the test because the text may still sit in the buffer: a write that fails on
    // flushing, as on a full disk, sets the stream's fail state here and would otherwise be
    // reported as success.
    saida.close();
    return static_cast<bool>(saida);
}

void Registrar(TClienteIfood& cliente, const std::string& linha) {
    cliente.ExibirLog(linha);
    GravarLog(linha, AreaLogIfood);
}

// The order's number as people know it, read from iFood; its id when the order cannot be read.
std::string NumeroDoPedido(TClienteIfood& cliente, const std::string& orderId) {
    // Parsed with exceptions off: text that is not JSON gives a discarded value, which is no
    // object, so the caller gets the id. Each call asks the client for the order again, so callers
    // use it where a line is about to be shown.
    const nlohmann::json pedido = nlohmann::json::parse(cliente.BuscarPedido(orderId), nullptr, false);
    if (pedido.is_object() && pedido.contains("displayId") && pedido["displayId"].is_string())
        return pedido["displayId"].get<std::string>();
    return orderId;
}

}  // namespace

// Adds to the set what earlier runs appended. A missing file simply yields no lines, and an id
// written twice collapses in the set.
void TCicloIfood::CarregarCanceladosSemVenda() {
    std::ifstream arquivo(ArquivoCanceladosSemVenda());
    for (std::string linha; std::getline(arquivo, linha);)
        if (!linha.empty()) FCanceladosSemVenda.insert(linha);
}

// The store check comes first, so a negotiation or cancellation of another store can't touch this
// store's records. True tells the caller to go no further with the event; false leaves it to the
// handling that needs the order.
bool TCicloIfood::TratarEventoSemPedido(const TItemPedidos& evento) {
    // The Merchant API polls for this store only (x-polling-merchants); an empty store id matches no
    // event's store. The older generation's polling belongs to the store's login.
    const bool merchant = dynamic_cast<TMerchantIfood*>(FCliente.get()) != nullptr;
    // An event that names no store passes as this store's own.
    if (merchant && !evento.FmerchantId.empty() &&
        evento.FmerchantId != FCliente->Configuracao().MerchantID) {
        // Such an event stays unacknowledged and may come back with later polls; the set of ids
        // keeps it to one line in the log per run.
        if (FOutrasLojas.insert(evento.FId).second)
            Registrar(*FCliente, "Evento iFood " + evento.FId + " (" + evento.FfullCode + ") da loja " +
                                     evento.FmerchantId +
                                     ", que não é esta: não é importado nem reconhecido");
        return true;
    }
    if (evento.FfullCode == "HANDSHAKE_DISPUTE") {
        TratarNegociacao(evento);
        return true;
    }
    if (evento.FfullCode == "HANDSHAKE_SETTLEMENT") {
        TratarDesfecho(evento);
        return true;
    }
    return TratarCanceladoSemVenda(evento);
}

// Handles both halves of the case: the cancellation itself, which is remembered, and a late PLACED
// or CONFIRMED of the same order, which is then acknowledged without an import. Other codes return
// false even for a remembered order.
bool TCicloIfood::TratarCanceladoSemVenda(const TItemPedidos& evento) {
    TClienteIfood& cliente = *FCliente;
    const std::string& pedido = evento.ForderId;
    if (evento.FfullCode == "CANCELLED") {
        // When the order is already a sale, the cancellation has to reach that sale, so it is left
        // to the normal handling.
        if (pedido.empty() || cliente.VerificarPedidoIntegrado(pedido)) return false;
        // Remembered in memory before the file is written, so a failed write still blocks the
        // import during this run. A repeated CANCELLED finds the id present and adds no second
        // line to the file.
        if (FCanceladosSemVenda.insert(pedido).second) {
            const std::filesystem::path arquivo = ArquivoCanceladosSemVenda();
            const bool guardado = GravarLinha(arquivo, pedido, std::ios::app);
            const std::string numero = NumeroDoPedido(cliente, pedido);
            Registrar(cliente,
                      "Pedido " + numero + " cancelado pelo iFood antes de virar venda: não será importado");
            // Only this run then knows it: after a restart a late event of the order could import it.
            if (!guardado)
                Registrar(cliente, "Pedido " + numero + ": gravar " + arquivo.string() +
                                       " falhou; depois de reiniciar, o pedido cancelado pode ser importado");
        }
        // Outside the block above, so a cancellation that iFood delivers again is acknowledged
        // again.
        Reconhecer(evento.FId);
        return true;
    }
    if ((evento.FfullCode == "PLACED" || evento.FfullCode == "CONFIRMED") &&
        FCanceladosSemVenda.count(pedido)) {
        // The order may have been failing to import in earlier cycles; it will not be tried again,
        // so its tracking ends here.
        FNaoIntegrados.Encerrado(pedido);
        Registrar(cliente, "Pedido " + NumeroDoPedido(cliente, pedido) + " já cancelado pelo iFood: evento " +
                               evento.FfullCode + " reconhecido sem importar");
        Reconhecer(evento.FId);
        return true;
    }
    return false;
}

void TCicloIfood::TratarNegociacao(const TItemPedidos& evento) {
    TNegociacaoIfood negociacao;
    try {
        negociacao = LerNegociacao(evento.FTexto);
    } catch (const std::exception& e) {
        // The event's id goes along so that it can be acknowledged later, by the rule for
        // unreadable events; nothing is acknowledged at this point.
        TratarIlegivel({evento.FTexto, std::string("negociação ilegível: ") + e.what(), evento.FId});
        return;
    }
    // Kept before the acknowledgement, so a restart still knows it.
    if (FNegociacoes.Abrir(negociacao, evento.FTexto)) {
        // Reached when Abrir returns true; otherwise the event is acknowledged without announcing
        // it again.
        const std::string texto = TextoNegociacao(negociacao, NumeroDoPedido(*FCliente, negociacao.orderId));
        Registrar(*FCliente, texto);
        if (FEngate.AvisarNegociacao) FEngate.AvisarNegociacao(texto);
    }
    Reconhecer(evento.FId);
}

void TCicloIfood::TratarDesfecho(const TItemPedidos& evento) {
    TDesfechoNegociacao desfecho;
    try {
        desfecho = LerDesfechoNegociacao(evento.FTexto);
    } catch (const std::exception& e) {
        TratarIlegivel(
            {evento.FTexto, std::string("desfecho de negociação ilegível: ") + e.what(), evento.FId});
        return;
    }
    // The effect depends on the stored negotiation as well as on the settlement, so the lookup has
    // to come before Encerrar below.
    const TEfeitoDesfecho efeito = EfeitoDesfecho(desfecho, FNegociacoes.Buscar(desfecho.disputeId));
    std::string texto = TextoDesfecho(desfecho, NumeroDoPedido(*FCliente, desfecho.orderId));
    if (efeito != TEfeitoDesfecho::Nenhum) {
        auto* merchant = dynamic_cast<TMerchantIfood*>(FCliente.get());
        if (merchant && merchant->AplicarDesfecho(desfecho, efeito))
            texto += efeito == TEfeitoDesfecho::Cancelar ? ": venda marcada como cancelada pelo iFood"
                                                         : ": reembolso parcial anotado na venda";
        else
            texto += ": o pedido não é uma venda, nada a mudar";
    }
    Registrar(*FCliente, texto);
    // Closed after the sale was changed: if applying the outcome throws, the negotiation stays
    // open and the event unacknowledged.
    FNegociacoes.Encerrar(desfecho.disputeId);
    Reconhecer(evento.FId);
}

// The daily log gets the whole text at every sighting, while the panel line and the file are
// written for a new event. Acknowledging waits until FIlegiveis asks for it, after
// BuscasParaReconhecer polls.
void TCicloIfood::TratarIlegivel(const TEventoIlegivel& evento) {
    GravarLog("TCicloIfood.TratarIlegivel: evento ilegível: " + evento.motivo + ": " + evento.texto,
              AreaLogIfood);
    const TEventosIlegiveis::TSituacao situacao = FIlegiveis.Visto(evento);
    const std::filesystem::path arquivo = TEventosIlegiveis::Arquivo(evento);
    if (situacao.novo) {
        const bool guardado = GravarLinha(arquivo, evento.texto, std::ios::binary | std::ios::trunc);
        Registrar(*FCliente, TEventosIlegiveis::Texto(evento));
        if (!guardado)
            Registrar(*FCliente, "Gravar " + arquivo.string() + " falhou: o texto do evento fica só no log");
    }
    if (situacao.reconhecer) {
        // Sent at once instead of through Reconhecer, because the status of this very call decides
        // what follows; another request in between would overwrite it. With 202 the event is
        // marked as acknowledged, with 500 it is not.
        FCliente->ACK(evento.id);
        // An acknowledgement that did not reach iFood is sent again with the next poll.
        if (FCliente->UltimoStatus() < 200 || FCliente->UltimoStatus() >= 300) return;
        FIlegiveis.Reconhecido(evento.id);
        Registrar(*FCliente,
                  fmt::format("Evento iFood ilegível {} reconhecido depois de {} buscas; o texto "
                              "ficou em {}",
                              evento.id, TEventosIlegiveis::BuscasParaReconhecer, arquivo.string()));
    }
}

std::vector<TCicloIfood::TPerguntaNegociacao> TCicloIfood::PerguntasNegociacoes() {
    std::vector<TPerguntaNegociacao> perguntas;
    if (!dynamic_cast<TMerchantIfood*>(FCliente.get())) return perguntas;
    // The current time is passed in UTC, the same clock ResponderNegociacao uses when it checks
    // again.
    for (const TNegociacaoIfood& n : FNegociacoes.AguardandoResposta(TDateTime::AgoraUTC())) {
        // The consumer's words and iFood's texts may reach a terminal: each stays on its own line.
        TPerguntaNegociacao pergunta{
            n.disputeId,
            TextoDeUmaLinha(TextoNegociacao(n, NumeroDoPedido(*FCliente, n.orderId))),
            {"Aceitar", "Recusar (informando o motivo)"}};
        // The position is the answer: 0 accepts, 1 rejects, alternatives start at 2 in the order
        // of the negotiation, and the last one postpones. With two alternatives there are five
        // options, 2 and 3 being the alternatives. ResponderNegociacao relies on this order.
        for (const TAlternativaNegociacao& a : n.alternativas)
            pergunta.opcoes.push_back(TextoDeUmaLinha(TextoAlternativa(a)));
        pergunta.opcoes.push_back("Responder depois");
        perguntas.push_back(std::move(pergunta));
    }
    return perguntas;
}

std::optional<TCicloIfood::TRespostaNegociacao> TCicloIfood::Perguntar(IPrompt& prompt,
                                                                       const TPerguntaNegociacao& pergunta) {
    const auto escolha = prompt.Escolher(Titulo, pergunta.pergunta, pergunta.opcoes);
    // Adding one to the choice, rather than subtracting from the size, keeps an empty list from
    // wrapping around. With five options, choice 4 gives 5 >= 5, which is "Responder depois" and
    // returns nothing.
    if (!escolha || *escolha + 1 >= pergunta.opcoes.size()) return std::nullopt;
    TRespostaNegociacao resposta{pergunta.disputeId, *escolha, ""};
    if (*escolha == 1) {
        const auto motivo = prompt.Perguntar(Titulo, "Motivo da recusa (o cliente o verá):", "");
        // A reason of blanks alone counts as none, and the negotiation stays waiting.
        if (!motivo || Aparar(*motivo).empty()) return std::nullopt;
        resposta.motivo = Aparar(*motivo);
    }
    return resposta;
}

void TCicloIfood::ResponderNegociacao(const TRespostaNegociacao& resposta) {
    auto* merchant = dynamic_cast<TMerchantIfood*>(FCliente.get());
    if (!merchant) return;
    // Read again because the operator may have taken long: the negotiation can have expired, been
    // settled or been answered meanwhile. This is a local copy, so the iterator into it stays
    // valid after Respondida changes the store.
    const auto aguardando = FNegociacoes.AguardandoResposta(TDateTime::AgoraUTC());
    const auto n = std::find_if(aguardando.begin(), aguardando.end(),
                                [&](const TNegociacaoIfood& a) { return a.disputeId == resposta.disputeId; });
    // Valid choices run from 0 to the number of alternatives plus one. With two alternatives, 3 is
    // the last one accepted and 4 is dropped without sending anything.
    if (n == aguardando.end() || resposta.escolha >= n->alternativas.size() + 2) return;
    const std::string numero = NumeroDoPedido(*merchant, n->orderId);
    int32_t status = -1;
    std::string texto;
    if (resposta.escolha == 0) {
        status = merchant->AceitarNegociacao(*n);
        texto = "aceita";
    } else if (resposta.escolha == 1) {
        status = merchant->RecusarNegociacao(*n, resposta.motivo);
        texto = "recusada: " + resposta.motivo;
    } else {
        // Undoes the two fixed options in front: choice 3 is the alternative at index 1.
        const TAlternativaNegociacao& alternativa = n->alternativas[resposta.escolha - 2];
        status = merchant->ProporAlternativa(*n, alternativa);
        texto = "respondida com a proposta de " + TextoProposta(alternativa);
    }
    // Any status outside 200 to 299 leaves the negotiation waiting, so it is offered again; a
    // negative one is shown as no answer from iFood.
    if (status >= 200 && status < 300) {
        FNegociacoes.Respondida(n->disputeId);
        Registrar(*merchant, "Negociação iFood do pedido " + numero + " " + texto + "; aguardando o iFood");
    } else {
        Registrar(*merchant,
                  "Negociação iFood do pedido " + numero + ": a resposta falhou (" +
                      (status < 0 ? std::string("o iFood não respondeu") : "HTTP " + std::to_string(status)) +
                      "); responda de novo até " + TextoPrazo(n->prazo));
    }
}

}  // namespace pedivia
