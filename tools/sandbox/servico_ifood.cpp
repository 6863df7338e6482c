/*
 * Plays iFood's order API for a store: orders are created by the control API or a timer, and what
 * happens to them reaches the client as events. NovoEvento queues an event in FPendentes and may
 * change the order's state; Polling hands events out and Reconhecer removes those the client
 * confirms. Client actions go through MudarEstadoPedido to AplicarMudanca, which turns them into
 * further events. FTrava guards orders, events and store status: handlers take it, while
 * NovoEvento, AplicarMudanca, VencerPrazosConfirmacao and Salvar expect it held. Changes are
 * followed by Salvar, and the constructor reads the saved state back.
 */
#include "servico_ifood.h"

#include <fmt/format.h>
#include <httplib.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "arquivo_estado.h"
#include "common/data_hora.h"
#include "controle_pedidos.h"
#include "documento_pedido.h"

namespace pedivia::sandbox {

namespace {

// Acknowledged events are kept only for display and the state file; beyond this count the oldest
// is dropped.
constexpr size_t kReconhecidosGuardados = 1000;
// Used when the client accepts a consumer's cancellation and as the default reason for
// cancellation events made through the control API.
constexpr std::string_view kMotivoCliente = "Cancelamento solicitado pelo cliente";

struct TTipoEvento {
    std::string_view fullCode;
    std::string_view code;
    bool mudaEstado;  // the order's state becomes the event's fullCode
};

// The entries marked true are also the values `estado` can take. The others only report something:
// a CANCELLATION_REQUESTED, for instance, leaves a confirmed order CONFIRMED until a CANCELLED
// follows.
constexpr std::array<TTipoEvento, 18> kTiposEvento = {{
    {"PLACED", "PLC", true},
    {"INTEGRATED", "INT", true},
    {"CONFIRMED", "CFM", true},
    {"DISPATCHED", "DSP", true},
    {"READY_TO_PICKUP", "RTP", true},
    {"READY_TO_DELIVER", "RTD", true},
    {"CONCLUDED", "CON", true},
    {"CANCELLED", "CAN", true},
    {"CANCELLATION_REQUESTED", "CAR", false},
    {"CANCELLATION_REQUEST_FAILED", "CARF", false},
    {"CONSUMER_CANCELLATION_REQUESTED", "CCR", false},
    {"CONSUMER_CANCELLATION_ACCEPTED", "CCA", false},
    {"CONSUMER_CANCELLATION_DENIED", "CCD", false},
    {"ASSIGN_DRIVER", "ADR", false},
    {"GOING_TO_ORIGIN", "GTO", false},
    {"ARRIVED_AT_ORIGIN", "AAO", false},
    {"COLLECTED", "CLT", false},
    {"ARRIVED_AT_DESTINATION", "AAD", false},
}};

// Null for a name outside the table, which NovoEvento accepts: such an event is still sent, but
// changes no state.
const TTipoEvento* TipoEvento(std::string_view fullCode) {
    for (const auto& t : kTiposEvento)
        if (t.fullCode == fullCode) return &t;
    return nullptr;
}

// The details iFood attaches to cancellation events: who cancelled, with which code and reason, at
// which stage of the order, and how the order was paid.
struct TCancelamento {
    // The fields are views, so their texts must live until MetadadosCancelamento has copied them
    // into its Json.
    std::string_view origem;  // "RESTAURANT", "CONSUMER", "IFOOD"
    std::string_view codigo;
    std::string_view motivo;
    std::string_view idSolicitacao;  // the CANCELLATION_REQUESTED event it concludes
};

// `estado` must be the state before the cancellation. Read after the CANCELLED event it would no
// longer be "PLACED", and the stage would come out as "[POST_CONFIRMED]" even for an order nobody
// had confirmed.
Json MetadadosCancelamento(const TCancelamento& c, std::string_view estado, const Json& documento) {
    // A document without payments counts as paid offline.
    const bool online = documento.contains("payments") && documento["payments"].value("prepaid", false);
    return {{"CANCEL_STAGE", estado == "PLACED" ? "[PRE_CONFIRMED]" : "[POST_CONFIRMED]"},
            {"CANCEL_ORIGIN", c.origem},
            {"CANCEL_CODE", c.codigo},
            {"CANCEL_REASON", c.motivo},
            {"CANCEL_USER", c.origem == "RESTAURANT" ? "Loja" : "iFood"},
            {"CANCELLATION_REQUESTED_EVENT_ID", c.idSolicitacao},
            {"PAYMENT_TYPE", online ? "ONLINE" : "OFFLINE"},
            {"TIMEOUT_EVENT", false},
            {"CANCELLATION_OCCURRENCE",
             {{"CONSUMER", {{"FINANCIAL_OCCURRENCE", "REFUND"}, {"PAYMENT_TYPE", "TOTAL"}}},
              {"LOGISTIC", {{"FINANCIAL_OCCURRENCE", "NONE"}, {"PAYMENT_TYPE", "NONE"}}},
              {"RESTAURANT", {{"FINANCIAL_OCCURRENCE", "NONE"}, {"PAYMENT_TYPE", "NONE"}}}}}};
}

// The status is a list with one operation, and the rest of the class reads and changes its element
// 0 without checking, so the list must never be empty.
Json StatusInicial() {
    const auto mensagem = [](std::string_view titulo, const Json& subtitulo) {
        return Json{{"title", titulo}, {"subtitle", subtitulo}, {"description", nullptr}};
    };
    return Json::array({{{"operation", "delivery"},
                         {"salesChannel", "IFOOD"},
                         {"available", true},
                         {"state", "OK"},
                         {"reopenable", {{"identifier", nullptr}, {"type", nullptr}, {"reopenable", false}}},
                         {"validations",
                          {{{"id", "2c7f3a1e-0d2b-4f6e-9a3c-1b8e5d7f9a20"},
                            {"code", "is.connected"},
                            {"state", "OK"},
                            {"message", mensagem("Loja conectada", nullptr)}},
                           {{"id", "8e4b6d2a-5f1c-4a3e-b7d9-0c2f4e6a8b31"},
                            {"code", "opening.hours"},
                            {"state", "OK"},
                            {"message", mensagem("Dentro do horário de funcionamento", nullptr)}}}},
                         {"message", mensagem("Loja aberta", "Recebendo pedidos normalmente")}}});
}

}  // namespace

// The later members are built from FConfig, since `config` has been moved from; FConfig must
// therefore be declared before them.
TServicoIfood::TServicoIfood(TConfigIfood config, TTokensSandbox& tokens, TArquivoEstado& estado)
    : FConfig(std::move(config)),
      FEstado(estado),
      FAutenticacao(FConfig.autenticacao, tokens,
                    [this] {
                        // Salvar does not lock, so this callback does. Code that already holds
                        // FTrava must not set it off.
                        std::lock_guard trava(FTrava);
                        Salvar();
                    }),
      FLimites(FConfig.limites),
      FGerador(FConfig.semente, FConfig.merchantId, FConfig.nomeLoja),
      FStatusLoja(StatusInicial()) {
    // Comes last because it overwrites what the members start with, such as the initial store
    // status. With no saved state those values stay.
    Restaurar(FEstado.Ler(Nome()));
}

void TServicoIfood::Registrar(TServidorSandbox& servidor) {
    FAutenticacao.Registrar(servidor);
    // Gives each order, event, store and dispute route below the same checks before its handler.
    const auto rota = [&](Metodo metodo, const char* padrao,
                          void (TServicoIfood::*tratador)(const httplib::Request&, httplib::Response&)) {
        RotaAutorizada(servidor, metodo, padrao, tratador);
    };
    rota(Metodo::Get, R"(/order/v1\.0/events:polling)", &TServicoIfood::Polling);
    rota(Metodo::Post, R"(/order/v1\.0/events/acknowledgment)", &TServicoIfood::Reconhecer);
    // The patterns are regular expressions and the groups become `req.matches`. "[^/]+" stops at a
    // slash, so this one does not take the longer cancellationReasons path.
    rota(Metodo::Get, R"(/order/v1\.0/orders/([^/]+))", &TServicoIfood::BuscarPedido);
    rota(Metodo::Get, R"(/order/v1\.0/orders/([^/]+)/cancellationReasons)",
         &TServicoIfood::MotivosCancelamento);
    // The last group is the action word that MudarEstado passes on unchanged, so a word added here
    // also needs its own branch in AplicarMudanca.
    rota(
        Metodo::Post,
        R"(/order/v1\.0/orders/([^/]+)/(confirm|dispatch|readyToPickup|requestCancellation|acceptCancellation|denyCancellation))",
        &TServicoIfood::MudarEstado);
    rota(Metodo::Get, R"(/merchant/v1\.0/merchants/([^/]+)/status)", &TServicoIfood::StatusLoja);
    rota(Metodo::Post, R"(/order/v1\.0/disputes/([^/]+)/(accept|reject|alternatives/([^/]+)))",
         &TServicoIfood::ResponderNegociacao);
    RegistrarPosApi(servidor);
    RegistrarNegociacoes(servidor);
    RegistrarControle(servidor);
}

// The order matters: a request without a valid token ends before the limits are consulted, and one
// over the limit ends before any order is touched. Each refusing call writes its own answer.
void TServicoIfood::RotaAutorizada(TServidorSandbox& servidor, Metodo metodo, const char* padrao,
                                   void (TServicoIfood::*tratador)(const httplib::Request&,
                                                                   httplib::Response&)) {
    servidor.Rota(metodo, padrao, [this, tratador](const httplib::Request& req, httplib::Response& res) {
        if (!FAutenticacao.Autorizado(req, res)) return;
        if (!FLimites.Permitir(req.method, req.path, req.get_header_value("Authorization"), res)) return;
        {
            // Overdue orders are cancelled here, just ahead of each authorized request, so the
            // handler already sees them as CANCELLED. The inner scope releases the lock before the
            // handler takes it again.
            std::lock_guard trava(FTrava);
            VencerPrazosConfirmacao();
        }
        (this->*tratador)(req, res);
    });
}

void TServicoIfood::Polling(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(FTrava);
    // Runs before the events are collected so that its effects are already in place for this
    // answer.
    ExpirarNegociacoes();
    const Json eventos = EventosDoPolling(req);
    if (eventos.empty()) {
        // No events means 204 without a body, not an empty list.
        res.status = 204;
        return;
    }
    ResponderJson(res, 200, eventos);
    TServidorSandbox::Anotar(fmt::format("{} evento(s)", eventos.size()));
}

// The whole list is checked before anything changes, so one malformed item leaves every event
// pending.
void TServicoIfood::Reconhecer(const httplib::Request& req, httplib::Response& res) {
    const Json corpo = CorpoJson(req);
    if (!corpo.is_array()) throw ERequisicaoInvalida("o corpo deve ser uma lista de objetos {\"id\"}");
    std::vector<std::string> ids;
    for (const auto& item : corpo) {
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
            throw ERequisicaoInvalida("o corpo deve ser uma lista de objetos {\"id\"}");
        ids.push_back(item["id"].get<std::string>());
    }
    std::lock_guard trava(FTrava);
    size_t reconhecidos = 0;
    // With A pending, the ids A, A, X acknowledge one event and count two as already acknowledged
    // or unknown; the answer is 202 all the same, so a client can repeat an acknowledgment.
    for (const auto& id : ids) {
        for (auto it = FPendentes.begin(); it != FPendentes.end(); ++it) {
            if ((*it)["id"] != id) continue;
            // Copied before the erase, which invalidates `it`; the break then leaves the inner
            // loop without using it again.
            FReconhecidos.push_back({{"id", id},
                                     {"fullCode", (*it)["fullCode"]},
                                     {"orderId", (*it)["orderId"]},
                                     {"reconhecidoEm", MomentoAgora()}});
            if (FReconhecidos.size() > kReconhecidosGuardados) FReconhecidos.pop_front();
            FPendentes.erase(it);
            ++reconhecidos;
            break;
        }
    }
    if (reconhecidos > 0) Salvar();
    res.status = 202;
    TServidorSandbox::Anotar(ids.size() == reconhecidos
                                 ? fmt::format("{} reconhecido(s)", reconhecidos)
                                 : fmt::format("{} reconhecido(s), {} já reconhecido(s) ou desconhecido(s)",
                                               reconhecidos, ids.size() - reconhecidos));
}

void TServicoIfood::BuscarPedido(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(FTrava);
    // The pointer leads into a vector that a new order may reallocate, so it is good only while
    // FTrava is held.
    const TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    ResponderDocumento(res, pedido->texto, pedido->documento);
    TServidorSandbox::Anotar("pedido " + pedido->displayId);
}

void TServicoIfood::MudarEstado(const httplib::Request& req, httplib::Response& res) {
    const std::string acao = req.matches[2];
    // Here the word in the path serves both as the recorded name and as the effect, and the
    // refusals by state apply.
    MudarEstadoPedido(req, res, acao, acao, "reason", true);
}

// `mudanca` is the name recorded in the order's actions and in the notes, `acao` the effect chosen
// in AplicarMudanca; keeping them apart lets another route use its own words for the same effect.
// `campoMotivo` names the body field holding the reason, and `verificarEstado` false skips
// RecusaDeEstado. An accepted change gets 202 without a body.
void TServicoIfood::MudarEstadoPedido(const httplib::Request& req, httplib::Response& res,
                                      const std::string& mudanca, const std::string& acao,
                                      const char* campoMotivo, bool verificarEstado) {
    Json corpo;
    if (acao == "requestCancellation") {
        // Only this action needs a body, and it is checked before the order is looked up: a bad
        // body is refused even for an unknown id.
        corpo = CorpoJson(req);
        if (!corpo.is_object() || !corpo.contains("cancellationCode") ||
            !corpo["cancellationCode"].is_string() || !corpo.contains(campoMotivo) ||
            !corpo[campoMotivo].is_string())
            throw ERequisicaoInvalida(
                fmt::format("o corpo deve ser {{\"cancellationCode\": texto, \"{}\": texto}}", campoMotivo));
    } else if (!req.body.empty()) {
        // For other actions the body is merely recorded, as JSON when it parses and otherwise as
        // plain text.
        corpo = Json::parse(req.body, nullptr, false);
        if (corpo.is_discarded()) corpo = req.body;
    }
    std::lock_guard trava(FTrava);
    TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    // An empty text means no objection. A refused action is not added to the order's actions.
    if (const std::string recusa = verificarEstado ? RecusaDeEstado(*pedido, acao) : ""; !recusa.empty()) {
        TServidorSandbox::Anotar(
            fmt::format("pedido {}: {} recusado: {}", pedido->displayId, mudanca, recusa));
        return ResponderErro(res, 400, "BadRequest", recusa);
    }
    // A copy, because NovoEvento overwrites the state, while the record and the cancellation
    // details need the earlier one.
    const std::string anterior = pedido->estado;
    pedido->acoes.push_back(
        {{"acao", mudanca}, {"momento", MomentoAgora()}, {"corpo", corpo}, {"estadoAnterior", anterior}});
    AplicarMudanca(*pedido, acao, anterior, corpo.is_object() ? corpo.value("cancellationCode", "") : "",
                   corpo.is_object() ? corpo.value(campoMotivo, "") : "");
    Salvar();
    res.status = 202;
    TServidorSandbox::Anotar(fmt::format("pedido {}: {} -> {}", pedido->displayId, anterior, pedido->estado));
}

// `anterior` is the state before the action and `codigo` and `motivo` matter only to
// requestCancellation. The caller saves afterwards, so several events of one action go into a
// single write.
void TServicoIfood::AplicarMudanca(TPedidoSandbox& pedido, const std::string& acao,
                                   const std::string& anterior, const std::string& codigo,
                                   const std::string& motivo) {
    if (acao == "confirm") {
        NovoEvento(pedido, "CONFIRMED");
    } else if (acao == "integration") {
        // The v1.0 route in Registrar does not accept this action word, nor readyToDeliver below.
        NovoEvento(pedido, "INTEGRATED");
    } else if (acao == "dispatch") {
        NovoEvento(pedido, "DISPATCHED");
    } else if (acao == "readyToPickup") {
        NovoEvento(pedido, "READY_TO_PICKUP");
    } else if (acao == "readyToDeliver") {
        NovoEvento(pedido, "READY_TO_DELIVER");
    } else if (acao == "requestCancellation") {
        // The request is only received (202): iFood answers it with a later event, a failure when the
        // code is not among the order's reasons now or the order cannot be cancelled any more.
        bool permitido = false;
        // Checked against the reasons offered in the present state: "505" passes for a PLACED
        // order, but once it is CONFIRMED the same code leads to CANCELLATION_REQUEST_FAILED.
        for (const Json& m : Motivos(pedido)) permitido = permitido || m["cancelCodeId"] == codigo;
        // A refusal set on the order by `recusarCancelamento` wins even over a permitted code,
        // which lets a test force the failure.
        const std::string falha = !pedido.recusaCancelamento.empty() ? pedido.recusaCancelamento
                                  : permitido
                                      ? ""
                                      : "Código de cancelamento " + codigo + " não permitido para o pedido";
        const Json solicitacao =
            NovoEvento(pedido, "CANCELLATION_REQUESTED",
                       MetadadosCancelamento({"RESTAURANT", codigo, motivo, ""}, anterior, pedido.documento));
        // The outcome event carries this id, so the client can tell which request it answers. On
        // failure neither event changes the state.
        const std::string idSolicitacao = solicitacao["id"].get<std::string>();
        if (falha.empty())
            NovoEvento(pedido, "CANCELLED",
                       MetadadosCancelamento({"RESTAURANT", codigo, motivo, idSolicitacao}, anterior,
                                             pedido.documento));
        else
            NovoEvento(
                pedido, "CANCELLATION_REQUEST_FAILED",
                MetadadosCancelamento({"IFOOD", codigo, falha, idSolicitacao}, anterior, pedido.documento));
    } else if (acao == "acceptCancellation") {
        // The acceptance goes out first and only the CANCELLED after it changes the state.
        NovoEvento(pedido, "CONSUMER_CANCELLATION_ACCEPTED");
        NovoEvento(pedido, "CANCELLED",
                   MetadadosCancelamento({"CONSUMER", "", kMotivoCliente, ""}, anterior, pedido.documento));
    } else {
        // Reached by any action word without a branch above, not just denyCancellation. The order
        // keeps its state.
        NovoEvento(pedido, "CONSUMER_CANCELLATION_DENIED");
    }
}

void TServicoIfood::MotivosCancelamento(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard trava(FTrava);
    const TPedidoSandbox* pedido = FPedidos.Buscar(req.matches[1]);
    if (!pedido) return ResponderErro(res, 404, "NotFound", "Order not found");
    // For this word RecusaDeEstado can object only to a cancelled order.
    if (const std::string recusa = RecusaDeEstado(*pedido, "cancellationReasons"); !recusa.empty())
        return ResponderErro(res, 400, "BadRequest", recusa);
    const Json motivos = Motivos(*pedido);
    ResponderJson(res, 200, motivos);
    TServidorSandbox::Anotar(
        fmt::format("pedido {}: {} motivo(s) de cancelamento", pedido->displayId, motivos.size()));
}

// An order still waiting is offered all eleven reasons; after confirmation the five marked true
// drop out and six remain. AplicarMudanca uses the same list, so what is offered and what is
// accepted cannot differ.
Json TServicoIfood::Motivos(const TPedidoSandbox& pedido) {
    struct TMotivo {
        std::string_view codigo, descricao;
        bool antesDaConfirmacao;  // offered only while the order waits for its confirmation
    };
    static constexpr std::array<TMotivo, 11> kMotivos = {{
        {"501", "PROBLEMAS DE SISTEMA", false},
        {"502", "PEDIDO EM DUPLICIDADE", false},
        {"503", "ITEM INDISPONIVEL", false},
        {"504", "RESTAURANTE SEM MOTOBOY", false},
        {"505", "CARDAPIO DESATUALIZADO", true},
        {"506", "PEDIDO FORA DA AREA DE ENTREGA", true},
        {"507", "CLIENTE GOLPISTA / TROTE", false},
        {"508", "FORA DO HORARIO DO DELIVERY", true},
        {"509", "DIFICULDADES INTERNAS DO RESTAURANTE", false},
        {"511", "AREA DE RISCO", true},
        {"512", "RESTAURANTE ABRIRA MAIS TARDE", true},
    }};
    const bool aguardando = pedido.estado == "PLACED" || pedido.estado == "INTEGRATED";
    Json motivos = Json::array();
    for (const TMotivo& m : kMotivos)
        if (aguardando || !m.antesDaConfirmacao)
            motivos.push_back({{"cancelCodeId", m.codigo}, {"description", m.descricao}});
    return motivos;
}

// Refuses just two things: any action on a cancelled order, and dispatching one whose type is not
// DELIVERY or is absent. Other sequences pass, so confirming twice yields two CONFIRMED events.
std::string TServicoIfood::RecusaDeEstado(const TPedidoSandbox& pedido, const std::string& acao) const {
    if (pedido.estado == "CANCELLED") return "O pedido está cancelado";
    if (acao == "dispatch") {
        const std::string tipo = pedido.documento.value("orderType", "");
        if (tipo != "DELIVERY") return "Pedido " + tipo + " não é despachado: use readyToPickup";
    }
    return "";
}

void TServicoIfood::VencerPrazosConfirmacao() {
    // Zero or less turns the deadline off.
    if (FConfig.prazoConfirmacao <= 0) return;
    const TDateTime agora = TDateTime::AgoraUTC();
    bool cancelou = false;
    for (TPedidoSandbox& pedido : FPedidos) {
        if (pedido.estado != "PLACED" && pedido.estado != "INTEGRATED") continue;
        const Json& d = pedido.documento;
        // A scheduled order may be placed long before it is due, so its time runs from the start
        // of preparation.
        const char* chave =
            d.value("orderTiming", "") == "SCHEDULED" ? "preparationStartDateTime" : "createdAt";
        // Falls back to the sandbox's own creation time when the document, which can be altered,
        // lacks the date.
        const auto inicio = d.contains(chave) && d[chave].is_string()
                                ? LerISO8601(d[chave].get<std::string>())
                                : LerISO8601(pedido.criadoEm);
        // With the deadline at 480, an order from 12:00:00 is cancelled by the first authorized
        // request from 12:08:00 on. A date that cannot be read leaves the order waiting.
        if (!inicio || agora < inicio->SomarSegundos(FConfig.prazoConfirmacao)) continue;
        // Built before NovoEvento so that the stage reflects the state the order was waiting in.
        Json metadados = MetadadosCancelamento(
            {"IFOOD", "CANCELLED_BY_TIMEOUT", "Pedido não confirmado no prazo", ""}, pedido.estado, d);
        metadados["TIMEOUT_EVENT"] = true;
        NovoEvento(pedido, "CANCELLED", std::move(metadados));
        TServidorSandbox::Imprimir(
            fmt::format("pedido iFood {} cancelado: não confirmado no prazo", pedido.displayId));
        cancelou = true;
    }
    // One write covers all the orders cancelled in this pass.
    if (cancelou) Salvar();
}

void TServicoIfood::StatusLoja(const httplib::Request& req, httplib::Response& res) {
    // The merchant id is compared before locking, as it comes from the configuration and not from
    // guarded state.
    if (req.matches[1] != FConfig.merchantId)
        return ResponderErro(res, 404, "NotFound", "Merchant not found");
    std::lock_guard trava(FTrava);
    ResponderJson(res, 200, FStatusLoja);
    TServidorSandbox::Anotar(FStatusLoja[0]["available"].get<bool>() ? "loja disponível"
                                                                     : "loja indisponível");
}

void TServicoIfood::RegistrarControle(TServidorSandbox& servidor) {
    Json tipos = Json::array(), pagamentos = Json::array();
    for (auto t : TGeradorPedidosIfood::Tipos()) tipos.push_back(t);
    for (auto p : TGeradorPedidosIfood::Pagamentos()) pagamentos.push_back(p);
    // The callbacks differ in locking: CriarPedido takes FTrava itself, while Salvar relies on it
    // being held.
    RegistrarControlePedidos(servidor, FTrava, FPedidos,
                             {.prefixo = "/_sandbox",
                              .tipos = Json{{"tipos", tipos}, {"pagamentos", pagamentos}},
                              .criar = [this](const Json& descricao) { return CriarPedido(descricao); },
                              .salvar = [this] { Salvar(); }});
    servidor.Controle(
        Metodo::Get, "/_sandbox/eventos", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard trava(FTrava);
            ResponderJson(res, 200, Json{{"pendentes", FPendentes}, {"reconhecidos", FReconhecidos}});
        });
    servidor.Controle(
        Metodo::Post, "/_sandbox/eventos", [this](const httplib::Request& req, httplib::Response& res) {
            const Json corpo = CorpoJson(req);
            if (!corpo.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
            const std::string id = Membro<std::string>(corpo, "pedido", "");
            const std::string fullCode = Membro<std::string>(corpo, "fullCode", "");
            if (fullCode.empty()) throw ERequisicaoInvalida("informe \"fullCode\"");
            std::lock_guard trava(FTrava);
            TPedidoSandbox* pedido = FPedidos.Buscar(id);
            if (!pedido) return ResponderErro(res, 404, "NotFound", "pedido desconhecido: " + id);
            // A "metadata" given as null still counts as given: it suppresses the default details
            // below and the event goes out without the field.
            Json metadata = corpo.contains("metadata") ? corpo["metadata"] : Json();
            // Without "metadata", these three kinds get default details. The origin is IFOOD for
            // CANCELLATION_REQUESTED and CONSUMER for the other two, with the order's state before
            // the event.
            if (!corpo.contains("metadata") &&
                (fullCode == "CANCELLED" || fullCode == "CANCELLATION_REQUESTED" ||
                 fullCode == "CONSUMER_CANCELLATION_REQUESTED"))
                metadata = MetadadosCancelamento(
                    {fullCode == "CANCELLATION_REQUESTED" ? "IFOOD" : "CONSUMER", "", kMotivoCliente, ""},
                    pedido->estado, pedido->documento);
            Json evento = NovoEvento(*pedido, fullCode, std::move(metadata));
            if (corpo.contains("code")) {
                evento["code"] = Membro<std::string>(corpo, "code", "");
                // NovoEvento queued a copy, so the code has to be replaced there as well as in the
                // answer. The lock guarantees that the last pending event is still this one.
                FPendentes.back()["code"] = evento["code"];
            }
            Salvar();
            ResponderJson(res, 201, evento);
        });
    servidor.Controle(Metodo::Get, "/_sandbox/loja", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard trava(FTrava);
        ResponderJson(res, 200, FStatusLoja);
    });
    servidor.Controle(
        Metodo::Post, "/_sandbox/loja", [this](const httplib::Request& req, httplib::Response& res) {
            const Json corpo = CorpoJson(req);
            if (!corpo.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
            std::lock_guard trava(FTrava);
            Json& item = FStatusLoja[0];
            // Left out, availability stays as it was, but the state and the texts do not: they
            // return to the defaults for that availability. {"disponivel": false} alone gives
            // "CLOSED" and "Loja fechada".
            const bool disponivel = Membro<bool>(corpo, "disponivel", item["available"].get<bool>());
            item["available"] = disponivel;
            item["state"] = Membro<std::string>(corpo, "estado", disponivel ? "OK" : "CLOSED");
            const auto texto = [&](const char* nome, const char* chave, std::string padrao) {
                const std::string valor = Membro<std::string>(corpo, nome, padrao);
                // An empty text is stored as null, which is also how the description is cleared
                // when not given.
                item["message"][chave] = valor.empty() ? Json() : Json(valor);
            };
            texto("titulo", "title", disponivel ? "Loja aberta" : "Loja fechada");
            texto("subtitulo", "subtitle",
                  disponivel ? "Recebendo pedidos normalmente" : "Fora do horário de funcionamento");
            texto("descricao", "description", "");
            Salvar();
            ResponderJson(res, 200, FStatusLoja);
        });
}

Json TServicoIfood::CriarPedido(const Json& descricao) {
    if (!descricao.is_object()) throw ERequisicaoInvalida("o corpo deve ser um objeto");
    const std::string tipo = Membro<std::string>(descricao, "tipo", "aleatorio");
    const std::string pagamento = Membro<std::string>(descricao, "pagamento", "");
    std::string evento = "PLACED";
    // No "evento" means PLACED; an empty one creates the order silently, with no event for the
    // client to receive.
    if (descricao.contains("evento")) evento = Membro<std::string>(descricao, "evento", "");

    // Taken before generating, because the generator's sequence is shared with NovoEvento and with
    // saving.
    std::lock_guard trava(FTrava);
    TPedidoGerado gerado;
    try {
        gerado = FGerador.Gerar(tipo, pagamento, TDateTime::AgoraUTC());
    } catch (const std::invalid_argument& e) {
        throw ERequisicaoInvalida(e.what());
    }
    // The order starts as PLACED whatever event was asked for; NovoEvento then moves it on if that
    // event is one that changes the state.
    TPedidoSandbox pedido{gerado.id, gerado.displayId, gerado.tipo,
                          "PLACED",  MomentoAgora(),   std::move(gerado.documento),
                          {},        Json::array(),    {}};
    // Applied before the order is added, so a bad field raises without leaving a half-made order
    // in the list.
    pedido.Alterar(descricao);
    // An order of another store linked to the same integration.
    if (descricao.contains("merchantId"))
        pedido.documento["merchant"]["id"] = Membro<std::string>(descricao, "merchantId", FConfig.merchantId);
    TPedidoSandbox& novo = FPedidos.Adicionar(std::move(pedido));
    // Stays null in the answer when no event was sent.
    Json idEvento;
    if (!evento.empty()) idEvento = NovoEvento(novo, evento)["id"];
    Salvar();
    TServidorSandbox::Imprimir(
        fmt::format("pedido iFood {} criado ({}): {}", novo.displayId, novo.tipo, novo.id));
    Json resumo = novo.Resumo();
    resumo["evento"] = idEvento;
    return resumo;
}

void TServicoIfood::GerarPeriodicamente(int segundos) {
    // The callback needs no lock, as CriarPedido takes it.
    FGeracao.Iniciar(segundos, "pedido iFood", [this] { CriarPedido(Json{{"tipo", "aleatorio"}}); });
}

// Queues the event and returns a separate copy; changing the returned one does not touch the
// queue. If the last event was at millisecond 1000 and the clock still reads 1000 or less, this
// one gets 1001. Saving is left to the caller.
Json TServicoIfood::NovoEvento(TPedidoSandbox& pedido, const std::string& fullCode, Json metadata) {
    const TTipoEvento* tipo = TipoEvento(fullCode);
    // Each event a moment after the one before, so that their order can always be told by createdAt.
    FUltimoEvento =
        std::max(TDateTime::AgoraUTC(), TDateTime::DeMilissegundos(FUltimoEvento.Milissegundos() + 1));
    // For a name outside the table the code repeats the fullCode. The merchant id is taken from
    // the order's document, so an order created for another store announces that store.
    Json evento = {
        {"id", FGerador.NovoIdEvento()},
        {"correlationId", FGerador.NovoIdEvento()},
        {"code", tipo ? std::string(tipo->code) : fullCode},
        {"fullCode", fullCode},
        {"orderId", pedido.id},
        {"merchantId", pedido.documento.contains("merchant") && pedido.documento["merchant"].is_object()
                           ? pedido.documento["merchant"].value("id", FConfig.merchantId)
                           : FConfig.merchantId},
        {"createdAt", EscreverISO8601(FUltimoEvento)},
        {"salesChannel", "IFOOD"}};
    // Null leaves the member out altogether instead of sending "metadata": null.
    if (!metadata.is_null()) evento["metadata"] = std::move(metadata);
    FPendentes.push_back(evento);
    if (tipo && tipo->mudaEstado) pedido.estado = fullCode;
    return evento;
}

void TServicoIfood::TPedidoSandbox::Alterar(const Json& alteracao) {
    AlterarDocumento(alteracao, documento, texto);
    // An empty text removes an earlier refusal, since AplicarMudanca acts only on a non-empty one.
    if (alteracao.contains("recusarCancelamento")) {
        if (!alteracao["recusarCancelamento"].is_string())
            throw ERequisicaoInvalida("\"recusarCancelamento\" deve ser um texto");
        recusaCancelamento = alteracao["recusarCancelamento"].get<std::string>();
    }
}

// Lists only the names of the actions; Completo gives them with time, body and earlier state.
Json TServicoIfood::TPedidoSandbox::Resumo() const {
    Json nomes = Json::array();
    for (const auto& a : acoes) nomes.push_back(a["acao"]);
    return {{"id", id},         {"displayId", displayId}, {"tipo", tipo},
            {"estado", estado}, {"criadoEm", criadoEm},   {"acoes", nomes}};
}

// Salvar writes this form and Restaurar reads it back by the same names, so a member added here is
// lost at restart unless it is read there too.
Json TServicoIfood::TPedidoSandbox::Completo() const {
    return {{"id", id},
            {"displayId", displayId},
            {"tipo", tipo},
            {"estado", estado},
            {"criadoEm", criadoEm},
            {"acoes", acoes},
            {"texto", texto ? Json(*texto) : Json()},
            {"documento", documento},
            {"recusaCancelamento", recusaCancelamento}};
}

Json TServicoIfood::Resumo() {
    std::lock_guard trava(FTrava);
    Json pendentes = Json::array();
    // Shortened to what identifies an event; the control route "/_sandbox/eventos" shows them
    // whole.
    for (const auto& e : FPendentes)
        pendentes.push_back({{"id", e["id"]}, {"fullCode", e["fullCode"]}, {"orderId", e["orderId"]}});
    return {{"merchantId", FConfig.merchantId},     {"lojaDisponivel", FStatusLoja[0]["available"]},
            {"pedidos", FPedidos.Resumos()},        {"eventosPendentes", pendentes},
            {"eventosReconhecidos", FReconhecidos}, {"vinculos", FAutenticacao.Resumo()["vinculos"]}};
}

// Writes the service's whole state each time, not just the change. FTrava must be held, or a
// request could alter the lists while they are copied.
void TServicoIfood::Salvar() {
    // Spares building the document when there is no state file to write.
    if (!FEstado.Ativo()) return;
    Json pedidos = Json::array();
    for (const auto& p : FPedidos) pedidos.push_back(p.Completo());
    FEstado.Gravar(Nome(), Json{{"gerador", FGerador.Exportar()},
                                {"pedidos", pedidos},
                                {"eventosPendentes", FPendentes},
                                {"eventosReconhecidos", FReconhecidos},
                                {"loja", FStatusLoja},
                                {"negociacoes", FNegociacoes},
                                {"autenticacao", FAutenticacao.Exportar()}});
}

// Called from the constructor before any route exists, hence no lock. Missing members fall back to
// empty values, so a state saved without them can still be read.
void TServicoIfood::Restaurar(const Json& estado) {
    if (!estado.is_object()) return;
    FGerador.Importar(estado.value("gerador", Json()));
    for (const auto& p : estado.value("pedidos", Json::array())) {
        // Filled by position: the empty seventh value is `texto`, set below only when a text was
        // saved, since null means the order has none.
        TPedidoSandbox pedido{p.value("id", ""),
                              p.value("displayId", ""),
                              p.value("tipo", ""),
                              p.value("estado", ""),
                              p.value("criadoEm", ""),
                              p.value("documento", Json::object()),
                              {},
                              p.value("acoes", Json::array()),
                              p.value("recusaCancelamento", "")};
        if (p.contains("texto") && p["texto"].is_string()) pedido.texto = p["texto"].get<std::string>();
        // Adding them one by one in saved order rebuilds the index by id and keeps the oldest
        // first.
        FPedidos.Adicionar(std::move(pedido));
    }
    for (const auto& e : estado.value("eventosPendentes", Json::array())) FPendentes.push_back(e);
    for (const auto& e : estado.value("eventosReconhecidos", Json::array())) FReconhecidos.push_back(e);
    // An empty list is ignored in favour of the initial status, because element 0 is read without
    // a check elsewhere.
    if (estado.contains("loja") && estado["loja"].is_array() && !estado["loja"].empty())
        FStatusLoja = estado["loja"];
    FAutenticacao.Importar(estado.value("autenticacao", Json()));
    if (estado.contains("negociacoes") && estado["negociacoes"].is_array())
        FNegociacoes = estado["negociacoes"];
}

}  // namespace pedivia::sandbox
