// The simulated iFood negotiation platform: a consumer's cancellation request or complaint as a
// HANDSHAKE_DISPUTE with its deadline, its timeout action and its alternatives; the store's one
// answer; the HANDSHAKE_SETTLEMENT that ends it. Also the polling answer's store filter and its
// events now and then out of order.
#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <sstream>

#include "common/data_hora.h"
#include "servico_ifood.h"

namespace pedivia::sandbox {

namespace {

// Negotiations live in FNegociacoes as JSON objects whose estado starts as ABERTA and is closed
// through Liquidar. The control route opens one and queues its event with NovoEvento; the store's
// answer or the passing of the deadline closes it, and Liquidar then queues the settlement and,
// for some outcomes, the order's cancellation. No timer watches the deadlines: ExpirarNegociacoes
// runs when the list is read and before an answer is weighed, so it has to come before any look at
// estado. The handlers here take FTrava themselves, while the helpers they call expect it held,
// and Liquidar leaves saving to its caller.
constexpr const char* kAcoes[] = {"CANCELLATION", "PARTIAL_CANCELLATION", "PROPOSED_AMOUNT_REFUND",
                                  "PROPOSED_ADDITIONAL_TIME", "VOID"};
// Of these, ACCEPT_CANCELLATION alone makes Liquidar cancel the order on expiry, and then only for
// a CANCELLATION dispute; the other two end in a bare settlement.
constexpr const char* kAcoesSemResposta[] = {"ACCEPT_CANCELLATION", "REJECT_CANCELLATION", "VOID"};

// Taking the array by reference lets N be deduced, so a table can grow without a size to update
// here.
template <size_t N>
bool Entre(const std::string& valor, const char* const (&validos)[N]) {
    return std::find(std::begin(validos), std::end(validos), valor) != std::end(validos);
}

// The stores of an x-polling-merchants header: ids separated by commas.
std::vector<std::string> Lojas(const std::string& cabecalho) {
    std::vector<std::string> lojas;
    std::stringstream texto(cabecalho);
    for (std::string loja; std::getline(texto, loja, ',');) {
        // A piece of blanks alone becomes empty here; the next erase then starts at npos + 1,
        // which wraps to 0 and is harmless. " a, ,b" gives "a" and "b".
        loja.erase(0, loja.find_first_not_of(' '));
        loja.erase(loja.find_last_not_of(' ') + 1);
        if (!loja.empty()) lojas.push_back(loja);
    }
    return lojas;
}

}  // namespace

// Copies the matching events and leaves FPendentes as it is, so an event comes back at each poll
// while it stays pending. Takes no lock of its own: the caller holds FTrava.
Json TServicoIfood::EventosDoPolling(const httplib::Request& req) {
    Json eventos = Json::array();
    // Presence is tested apart from content: a header that is there but names no store matches no
    // events, while a missing header lets them all through.
    const bool filtrar = req.has_header("x-polling-merchants");
    const std::vector<std::string> lojas = Lojas(req.get_header_value("x-polling-merchants"));
    for (const Json& e : FPendentes)
        if (!filtrar || std::find(lojas.begin(), lojas.end(), e.value("merchantId", "")) != lojas.end())
            eventos.push_back(e);
    // The order of the tests matters: the counter moves only for answers with two or more events
    // after filtering, and the modulo is never reached with a zero setting. With
    // eventosForaDeOrdem at 3, the 3rd, 6th and 9th such answers are reversed.
    if (eventos.size() >= 2 && FConfig.eventosForaDeOrdem > 0 &&
        ++FRespostasPolling % FConfig.eventosForaDeOrdem == 0) {
        std::reverse(eventos.begin(), eventos.end());
        TServidorSandbox::Anotar("eventos fora de ordem");
    }
    return eventos;
}

void TServicoIfood::RegistrarNegociacoes(TServidorSandbox& servidor) {
    servidor.Controle(Metodo::Get, "/_sandbox/negociacoes",
                      [this](const httplib::Request&, httplib::Response& res) {
                          std::lock_guard trava(FTrava);
                          // Without this the list could still show as ABERTA a negotiation whose
                          // deadline has passed.
                          ExpirarNegociacoes();
                          ResponderJson(res, 200, FNegociacoes);
                      });
    // {"pedido": id, "acao": "CANCELLATION", "tipo": "AFTER_DELIVERY", "mensagem": texto,
    //  "prazoSegundos": 300, "semResposta": "ACCEPT_CANCELLATION", "reembolso": centavos}
    servidor.Controle(
        Metodo::Post, "/_sandbox/negociacoes", [this](const httplib::Request& req, httplib::Response& res) {
            const Json corpo = CorpoJson(req);
            if (!corpo.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
            const std::string id = Membro<std::string>(corpo, "pedido", "");
            const std::string acao = Membro<std::string>(corpo, "acao", "CANCELLATION");
            const std::string semResposta = Membro<std::string>(corpo, "semResposta", "ACCEPT_CANCELLATION");
            const int prazo = Membro<int>(corpo, "prazoSegundos", 300);
            const int64_t reembolso = Membro<int64_t>(corpo, "reembolso", 0);
            if (!Entre(acao, kAcoes)) throw ERequisicaoInvalida("\"acao\" desconhecida: " + acao);
            if (!Entre(semResposta, kAcoesSemResposta))
                throw ERequisicaoInvalida("\"semResposta\" desconhecida: " + semResposta);
            if (prazo < 1) throw ERequisicaoInvalida("\"prazoSegundos\" deve ser positivo");
            if (reembolso < 0) throw ERequisicaoInvalida("\"reembolso\" não pode ser negativo");
            // Everything that depends on the body alone was checked before locking, so a bad
            // request changes nothing. The lock then stays until the answer is written, because
            // pedido and FNegociacoes.back() point into shared state.
            std::lock_guard trava(FTrava);
            TPedidoSandbox* pedido = FPedidos.Buscar(id);
            if (!pedido) return ResponderErro(res, 404, "NotFound", "pedido desconhecido: " + id);
            const TDateTime agora = TDateTime::AgoraUTC();
            Json alternativas = Json::array();
            // A reembolso of 0 leaves the list empty, so the store can then only accept or reject.
            // The amount travels as text in centavos: 1250 becomes "1250".
            if (reembolso > 0)
                alternativas.push_back(
                    {{"id", FGerador.NovoIdEvento()},
                     {"type", "REFUND"},
                     {"metadata",
                      {{"maxAmount", {{"currency", "BRL"}, {"value", std::to_string(reembolso)}}}}}});
            Json metadata = {{"disputeId", FGerador.NovoIdEvento()},
                             {"action", acao},
                             {"handshakeType", Membro<std::string>(corpo, "tipo", "AFTER_DELIVERY")},
                             {"handshakeGroup", "CUSTOMER_ORDER_SUPPORT"},
                             {"message", Membro<std::string>(corpo, "mensagem", "Pedido veio errado")},
                             {"createdAt", EscreverISO8601(agora)},
                             {"expiresAt", EscreverISO8601(agora.SomarSegundos(prazo))},
                             {"timeoutAction", semResposta},
                             {"alternatives", alternativas}};
            // NovoEvento takes the metadata by value, so the local object is still whole for the
            // record below.
            const Json evento = NovoEvento(*pedido, "HANDSHAKE_DISPUTE", metadata);
            // The record keeps its own copy of the metadata: the deadline, timeout action and
            // alternatives are read from here later, whether or not the event is still queued.
            // resposta stays null when the negotiation expires unanswered.
            FNegociacoes.push_back({{"disputeId", metadata["disputeId"]},
                                    {"pedido", id},
                                    {"evento", evento["id"]},
                                    {"metadata", metadata},
                                    {"estado", "ABERTA"},
                                    {"resposta", nullptr}});
            Salvar();
            TServidorSandbox::Imprimir(
                fmt::format("negociação {} aberta para o pedido iFood {}: {}, prazo de {} s",
                            metadata["disputeId"].get<std::string>(), pedido->displayId, acao, prazo));
            ResponderJson(res, 201, FNegociacoes.back());
        });
}

// Match 1 of the route is the dispute id, match 2 the answer and match 3 the alternative's id. The
// answer passes through body checks, expiry, lookup and state check before anything about it is
// recorded.
void TServicoIfood::ResponderNegociacao(const httplib::Request& req, httplib::Response& res) {
    const std::string resposta = req.matches[2];
    const bool alternativa = resposta.rfind("alternatives/", 0) == 0;
    // An empty body counts as {}, which is enough for an accept. Parsing without exceptions yields
    // a discarded value, turned into a bad request just below.
    Json corpo = req.body.empty() ? Json::object() : Json::parse(req.body, nullptr, false);
    if (corpo.is_discarded()) throw ERequisicaoInvalida("o corpo não é JSON válido");
    if (resposta == "reject" && (!corpo.is_object() || !corpo.contains("reason") ||
                                 !corpo["reason"].is_string() || corpo["reason"].get<std::string>().empty()))
        throw ERequisicaoInvalida("a recusa deve trazer {\"reason\": texto}");
    std::lock_guard trava(FTrava);
    // Done under the same lock as the state check, so an answer arriving after the deadline finds
    // EXPIRED and gets the 409.
    ExpirarNegociacoes();
    auto negociacao = std::find_if(FNegociacoes.begin(), FNegociacoes.end(),
                                   [&](const Json& n) { return n["disputeId"] == req.matches[1]; });
    if (negociacao == FNegociacoes.end()) return ResponderErro(res, 404, "NotFound", "Dispute not found");
    // One answer per negotiation, before its deadline.
    if ((*negociacao)["estado"] != "ABERTA")
        return ResponderErro(res, 409, "Conflict",
                             "Dispute already " + (*negociacao)["estado"].get<std::string>());
    // Stays null for accept and reject, which tells Liquidar to leave selectedDisputeAlternative
    // out.
    Json escolhida;
    if (alternativa) {
        for (const Json& a : (*negociacao)["metadata"]["alternatives"])
            if (a["id"] == req.matches[3]) escolhida = a;
        if (escolhida.is_null()) return ResponderErro(res, 404, "NotFound", "Alternative not found");
        const Json& valor = corpo.is_object() && corpo.contains("metadata")
                                ? corpo["metadata"].value("amount", Json())
                                : Json();
        if (!corpo.is_object() || corpo.value("type", "") != escolhida["type"] || !valor.is_object() ||
            !valor.contains("value") || !valor["value"].is_string())
            throw ERequisicaoInvalida(
                "a alternativa deve trazer {\"type\", \"metadata\": {\"amount\": {\"value\"}}}");
        // The leading "0" makes an empty or non-numeric text read as 0 instead of throwing, and
        // the range check then refuses it; "-5" also reads as 0. "500" becomes "0500", still 500
        // in base 10.
        const int64_t pedido = std::stoll("0" + valor["value"].get<std::string>());
        const int64_t maximo = std::stoll(escolhida["metadata"]["maxAmount"]["value"].get<std::string>());
        // Both ends are allowed: with a maximum of 1250, 1 and 1250 pass while 0 and 1251 are
        // refused.
        if (pedido < 1 || pedido > maximo)
            throw ERequisicaoInvalida(fmt::format("o valor deve ir de 1 a {} centavos", maximo));
        // escolhida is a copy, so the settlement carries the agreed amount in place of maxAmount
        // while the stored alternative keeps its limit.
        escolhida["metadata"] = {{"amount", valor}};
    }
    (*negociacao)["resposta"] = {{"acao", resposta}, {"momento", MomentoAgora()}, {"corpo", corpo}};
    Liquidar(*negociacao,
             resposta == "accept"   ? "ACCEPTED"
             : resposta == "reject" ? "REJECTED"
                                    : "ALTERNATIVE_REPLIED",
             escolhida);
    Salvar();
    res.status = 201;
    TServidorSandbox::Anotar("negociação " + (*negociacao)["estado"].get<std::string>());
}

// Callers hold FTrava. The deadline is compared as text, which follows time order only while
// MomentoAgora and EscreverISO8601 write the same fixed-width UTC form. A deadline equal to the
// current moment already counts as passed.
void TServicoIfood::ExpirarNegociacoes() {
    const std::string agora = MomentoAgora();
    bool expirou = false;
    for (Json& n : FNegociacoes)
        if (n["estado"] == "ABERTA" && n["metadata"]["expiresAt"].get<std::string>() <= agora) {
            Liquidar(n, "EXPIRED");
            expirou = true;
        }
    // One save covers all that expired in this pass, and a pass that changes nothing writes
    // nothing.
    if (expirou) Salvar();
}

void TServicoIfood::Liquidar(Json& negociacao, const std::string& status, const Json& alternativa) {
    // Set before the order is looked up, so a negotiation whose order is gone still closes, just
    // without events.
    negociacao["estado"] = status;
    TPedidoSandbox* pedido = FPedidos.Buscar(negociacao["pedido"].get<std::string>());
    if (!pedido) return;
    Json metadata = {
        {"disputeId", negociacao["disputeId"]}, {"status", status}, {"createdAt", MomentoAgora()}};
    if (!alternativa.is_null()) metadata["selectedDisputeAlternative"] = alternativa;
    // Read before the settlement is queued, because NovoEvento may move the order's state.
    const std::string anterior = pedido->estado;
    NovoEvento(*pedido, "HANDSHAKE_SETTLEMENT", metadata);
    const Json& m = negociacao["metadata"];
    // Accepting a PARTIAL_CANCELLATION or a refund leaves the order's state alone, as do a
    // rejection and a chosen alternative. An expired CANCELLATION cancels when its timeoutAction
    // is ACCEPT_CANCELLATION, but not with VOID.
    const bool cancelado =
        m["action"] == "CANCELLATION" &&
        (status == "ACCEPTED" || (status == "EXPIRED" && m["timeoutAction"] == "ACCEPT_CANCELLATION"));
    // An order already cancelled by other means gets the settlement but no second CANCELLED event.
    if (cancelado && anterior != "CANCELLED")
        NovoEvento(*pedido, "CANCELLED",
                   {{"CANCEL_ORIGIN", "CONSUMER"},
                    {"CANCEL_CODE", ""},
                    {"CANCEL_REASON", m.value("message", "")},
                    {"CANCEL_USER", "iFood"},
                    {"CANCEL_STAGE", "[POST_CONFIRMED]"}});
    TServidorSandbox::Imprimir(fmt::format("negociação {} do pedido iFood {}: {}",
                                           negociacao["disputeId"].get<std::string>(), pedido->displayId,
                                           status));
}

}  // namespace pedivia::sandbox
