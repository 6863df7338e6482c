#include "ifood/negociacao_ifood.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ifood/ifood_comum.h"

namespace pedivia {

namespace {

using Json = nlohmann::json;

Json LerEvento(std::string_view evento, const char* oQue) {
    Json json = Json::parse(evento, nullptr, false);
    if (!json.is_object() || !json.contains("metadata") || !json["metadata"].is_object())
        throw std::runtime_error(std::string(oQue) + " sem metadados");
    return json;
}

std::string Texto(const Json& objeto, const char* chave, bool obrigatorio = false) {
    if (objeto.contains(chave) && objeto[chave].is_string()) return objeto[chave].get<std::string>();
    if (obrigatorio || (objeto.contains(chave) && !objeto[chave].is_null()))
        throw std::runtime_error(std::string("\"") + chave + "\" ausente ou não é texto");
    return "";
}

std::string IdNegociacao(const Json& metadata) {
    const std::string id = Texto(metadata, "disputeId", true);
    if (!IdSeguro(id)) throw std::runtime_error("identificador de negociação inválido: " + id);
    return id;
}

// The order's id names a request path, like the dispute's.
std::string IdPedidoNegociado(const Json& evento) {
    const std::string id = Texto(evento, "orderId", true);
    if (!IdSeguro(id)) throw std::runtime_error("identificador de pedido inválido: " + id);
    return id;
}

TAlternativaNegociacao LerAlternativa(const Json& a) {
    if (!a.is_object()) throw std::runtime_error("alternativa que não é objeto");
    TAlternativaNegociacao alternativa{Texto(a, "id", true), Texto(a, "type", true), std::nullopt, ""};
    if (!IdSeguro(alternativa.id))
        throw std::runtime_error("identificador de alternativa inválido: " + alternativa.id);
    const Json* valor = nullptr;
    if (a.contains("metadata") && a["metadata"].is_object())
        for (const char* chave : {"maxAmount", "amount"})
            if (a["metadata"].contains(chave) && a["metadata"][chave].is_object())
                valor = &a["metadata"][chave];
    if (valor) {
        const Json& v = (*valor)["value"];
        std::optional<Currency> centavos;
        if (v.is_string())
            centavos = Currency::DeTexto(v.get<std::string>());
        else if (v.is_number_integer())
            centavos = Currency::DeInteiro(v.get<int64_t>());
        if (!centavos) throw std::runtime_error("valor de alternativa ilegível");
        alternativa.valorMaximo = Currency::DeBruto(centavos->Bruto() / 100);
        alternativa.moeda = Texto(*valor, "currency");
    }
    return alternativa;
}

}  // namespace

TNegociacaoIfood LerNegociacao(std::string_view evento) {
    const Json json = LerEvento(evento, "negociação");
    const Json& m = json["metadata"];
    TNegociacaoIfood n;
    n.disputeId = IdNegociacao(m);
    n.orderId = IdPedidoNegociado(json);
    n.acao = Texto(m, "action");
    n.tipo = Texto(m, "handshakeType");
    n.mensagem = Texto(m, "message");
    n.acaoSemResposta = Texto(m, "timeoutAction");
    const auto prazo = LerISO8601(Texto(m, "expiresAt", true));
    if (!prazo) throw std::runtime_error("prazo \"expiresAt\" ilegível");
    n.prazo = *prazo;
    if (m.contains("alternatives") && m["alternatives"].is_array())
        for (const Json& a : m["alternatives"]) n.alternativas.push_back(LerAlternativa(a));
    return n;
}

TDesfechoNegociacao LerDesfechoNegociacao(std::string_view evento) {
    const Json json = LerEvento(evento, "desfecho de negociação");
    const Json& m = json["metadata"];
    TDesfechoNegociacao d;
    d.disputeId = IdNegociacao(m);
    d.orderId = IdPedidoNegociado(json);
    d.status = Texto(m, "status", true);
    if (m.contains("selectedDisputeAlternative") && m["selectedDisputeAlternative"].is_object())
        d.alternativa = LerAlternativa(m["selectedDisputeAlternative"]);
    return d;
}

TEfeitoDesfecho EfeitoDesfecho(const TDesfechoNegociacao& d, const TNegociacaoIfood* n) {
    if (d.status == "ALTERNATIVE_REPLIED")
        return d.alternativa && d.alternativa->tipo == "REFUND" ? TEfeitoDesfecho::ReembolsoParcial
                                                                : TEfeitoDesfecho::Nenhum;
    // Without the negotiation the request is not known: iFood's CANCELLED event says what was cancelled.
    if (!n) return TEfeitoDesfecho::Nenhum;
    const bool aceito =
        d.status == "ACCEPTED" || (d.status == "EXPIRED" && n->acaoSemResposta == "ACCEPT_CANCELLATION");
    if (!aceito) return TEfeitoDesfecho::Nenhum;
    if (n->acao == "CANCELLATION") return TEfeitoDesfecho::Cancelar;
    if (n->acao == "PARTIAL_CANCELLATION" || n->acao == "PROPOSED_AMOUNT_REFUND")
        return TEfeitoDesfecho::ReembolsoParcial;
    return TEfeitoDesfecho::Nenhum;
}

std::string TextoReais(Currency valor) {
    return "R$ " + valor.Formatar(2, ',');
}

std::string TextoSemResposta(const std::string& acaoSemResposta) {
    if (acaoSemResposta == "ACCEPT_CANCELLATION") return "o iFood aceita o cancelamento";
    if (acaoSemResposta == "REJECT_CANCELLATION") return "o iFood recusa o cancelamento";
    return "nada acontece automaticamente";
}

std::string TextoProposta(const TAlternativaNegociacao& a) {
    if (a.tipo == "REFUND") return a.valorMaximo ? "reembolso de " + TextoReais(*a.valorMaximo) : "reembolso";
    return a.tipo;
}

std::string TextoAlternativa(const TAlternativaNegociacao& a) {
    return "Propor " + TextoProposta(a);
}

std::string TextoPrazo(TDateTime prazo) {
    return FormatarDataHora("dd/mm/yyyy hh:nn", prazo.UTCParaLocal());
}

std::string TextoNegociacao(const TNegociacaoIfood& n, const std::string& numeroPedido) {
    std::string pedido;
    if (n.acao == "CANCELLATION")
        pedido = "cancelamento do pedido";
    else if (n.acao == "PARTIAL_CANCELLATION")
        pedido = "cancelamento parcial do pedido";
    else if (n.acao == "PROPOSED_AMOUNT_REFUND")
        pedido = "reembolso de parte do pedido";
    else if (n.acao == "PROPOSED_ADDITIONAL_TIME")
        pedido = "mais tempo para o pedido";
    else
        pedido = "negociação (" + n.acao + ") do pedido";
    std::string texto = "Negociação iFood: o cliente pede " + pedido + " " + numeroPedido;
    if (!n.mensagem.empty()) texto += " (\"" + n.mensagem + "\")";
    texto +=
        "; responda até " + TextoPrazo(n.prazo) + "; sem resposta, " + TextoSemResposta(n.acaoSemResposta);
    return texto;
}

std::string TextoDesfecho(const TDesfechoNegociacao& d, const std::string& numeroPedido) {
    std::string como;
    if (d.status == "ACCEPTED")
        como = "aceita";
    else if (d.status == "REJECTED")
        como = "recusada";
    else if (d.status == "EXPIRED")
        como = "encerrada sem resposta no prazo";
    else if (d.status == "ALTERNATIVE_REPLIED")
        como = d.alternativa ? "acordada: " + TextoProposta(*d.alternativa) : "acordada";
    else
        como = d.status;
    return "Negociação iFood do pedido " + numeroPedido + " " + como;
}

}  // namespace pedivia
