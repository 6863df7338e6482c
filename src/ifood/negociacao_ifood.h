#pragma once
// iFood's negotiation platform as the store sees it: a consumer's cancellation request or complaint
// arrives as a negotiation (a HANDSHAKE_DISPUTE event) with a deadline, what iFood does when nobody
// answers, and the alternatives the store may offer instead; it ends with a HANDSHAKE_SETTLEMENT event
// saying how it was settled. Records read from those events, and the texts the operator reads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/currency.h"
#include "common/data_hora.h"

namespace pedivia {

// One answer the store may give instead of accepting or rejecting (a refund of up to an amount).
struct TAlternativaNegociacao {
    std::string id;
    std::string tipo;                     // "REFUND", …
    std::optional<Currency> valorMaximo;  // in reais; iFood sends it in centavos
    std::string moeda;                    // "BRL"
};

struct TNegociacaoIfood {
    std::string disputeId;  // named by the answers; one answer per negotiation
    std::string orderId;
    std::string acao;             // "CANCELLATION", "PARTIAL_CANCELLATION", "PROPOSED_AMOUNT_REFUND", …
    std::string tipo;             // "AFTER_DELIVERY", "PREPARATION_TIME", "DELAY", …
    std::string mensagem;         // the consumer's own words
    std::string acaoSemResposta;  // timeoutAction: "ACCEPT_CANCELLATION", "REJECT_CANCELLATION", "VOID"
    TDateTime prazo;              // expiresAt, UTC
    std::vector<TAlternativaNegociacao> alternativas;
};

// How a negotiation ended.
struct TDesfechoNegociacao {
    std::string disputeId;
    std::string orderId;
    std::string status;  // "ACCEPTED", "REJECTED", "EXPIRED", "ALTERNATIVE_REPLIED"
    // The alternative settled on, when one was.
    std::optional<TAlternativaNegociacao> alternativa;
};

// What a settled negotiation does to the sale.
enum class TEfeitoDesfecho { Nenhum, Cancelar, ReembolsoParcial };

// Read from the event's JSON text; raise std::runtime_error naming what is missing or malformed. A
// dispute id that could not name one address segment of the answers (letters, digits, '-' and '_')
// is malformed.
TNegociacaoIfood LerNegociacao(std::string_view evento);
TDesfechoNegociacao LerDesfechoNegociacao(std::string_view evento);

// What the settlement does to the sale, given the negotiation it settles (absent when unknown here).
TEfeitoDesfecho EfeitoDesfecho(const TDesfechoNegociacao& desfecho, const TNegociacaoIfood* negociacao);

// The operator's words: what is asked, by when (this computer's time, as the panel's) and what happens
// without an answer.
std::string TextoNegociacao(const TNegociacaoIfood& n, const std::string& numeroPedido);
std::string TextoSemResposta(const std::string& acaoSemResposta);
// "reembolso de R$ 8,00"; as an option to choose, "Propor reembolso de R$ 8,00".
std::string TextoProposta(const TAlternativaNegociacao& a);
std::string TextoAlternativa(const TAlternativaNegociacao& a);
std::string TextoPrazo(TDateTime prazoUTC);
std::string TextoDesfecho(const TDesfechoNegociacao& d, const std::string& numeroPedido);
// Money as the operator reads it: "R$ 8,00".
std::string TextoReais(Currency valor);

}  // namespace pedivia
