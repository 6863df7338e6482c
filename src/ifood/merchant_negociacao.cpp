// The store's side of iFood's negotiation platform: the answers to a negotiation and what its
// settlement does to the sale.
#include <nlohmann/json.hpp>

#include "db/query.h"
#include "ifood/merchant_ifood.h"

namespace pedivia {

namespace {

constexpr const char* Negociacoes = "order/v1.0/disputes/";
// The iFood notes of a sale (VENDA.OBSERVACAO_IFOOD) hold this many characters.
constexpr int LarguraObservacao = 250;

}  // namespace

int32_t TMerchantIfood::AceitarNegociacao(const TNegociacaoIfood& negociacao) {
    Requisitar(TMethod::POST, Negociacoes + negociacao.disputeId + "/accept");
    return FAPI.resposeCode;
}

int32_t TMerchantIfood::RecusarNegociacao(const TNegociacaoIfood& negociacao, const std::string& motivo) {
    Requisitar(TMethod::POST, Negociacoes + negociacao.disputeId + "/reject",
               {nlohmann::json{{"reason", motivo}}.dump()});
    return FAPI.resposeCode;
}

int32_t TMerchantIfood::ProporAlternativa(const TNegociacaoIfood& negociacao,
                                          const TAlternativaNegociacao& alternativa) {
    nlohmann::json corpo{{"type", alternativa.tipo}};
    if (alternativa.valorMaximo)
        corpo["metadata"] = {{"amount",
                              {{"value", std::to_string(alternativa.valorMaximo->Bruto() / 100)},
                               {"currency", alternativa.moeda.empty() ? "BRL" : alternativa.moeda}}}};
    Requisitar(TMethod::POST, Negociacoes + negociacao.disputeId + "/alternatives/" + alternativa.id,
               {corpo.dump()});
    return FAPI.resposeCode;
}

bool TMerchantIfood::AplicarDesfecho(const TDesfechoNegociacao& desfecho, TEfeitoDesfecho efeito) {
    if (efeito == TEfeitoDesfecho::Cancelar) return CancelarPedidoNoBanco(desfecho.orderId);
    if (efeito != TEfeitoDesfecho::ReembolsoParcial || !VerificarPedidoIntegrado(desfecho.orderId))
        return false;
    std::string nota = "REEMBOLSO PARCIAL IFOOD";
    if (desfecho.alternativa && desfecho.alternativa->valorMaximo)
        nota += " " + TextoReais(*desfecho.alternativa->valorMaximo);
    // The note goes first, so that a long note already there is what gets cut; a settlement seen again
    // (its acknowledgement lost) notes nothing twice.
    TQuery anotar(FDM.conexao);
    anotar.SQL(
        "UPDATE venda SET observacao_ifood = left(:NOTA || coalesce(' ' || observacao_ifood, ''), " +
        std::to_string(LarguraObservacao) +
        ") WHERE pedido_ifood = :PEDIDO_IFOOD AND position(:NOTA in coalesce(observacao_ifood, '')) = 0");
    anotar.ParamByName("NOTA").AsString(nota);
    anotar.ParamByName("PEDIDO_IFOOD").AsString(desfecho.orderId);
    anotar.ExecSQL();
    return true;
}

}  // namespace pedivia
