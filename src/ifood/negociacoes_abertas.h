#pragma once
// The negotiations iFood opened for this store's orders and has not settled yet. Each is kept as its
// event's text in a file under LOGS/IFOOD/ until it is settled, so that a restart still knows what
// it asked, by when, and what its settlement does to the sale.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ifood/negociacao_ifood.h"

namespace pedivia {

class TNegociacoesAbertas {
public:
    // Takes up the negotiations kept in `pasta`.
    explicit TNegociacoesAbertas(std::filesystem::path pasta);

    // A negotiation of a HANDSHAKE_DISPUTE event; false when it is known already (the event came again).
    bool Abrir(const TNegociacaoIfood& negociacao, const std::string& textoEvento);
    // The negotiation, or nullptr when it is not open here.
    const TNegociacaoIfood* Buscar(const std::string& disputeId) const;
    // The store answered it: it waits for iFood's settlement and is not offered again.
    void Respondida(const std::string& disputeId);
    // Settled: forgotten, and its file removed.
    void Encerrar(const std::string& disputeId);
    // Those still waiting for the store's answer at `agoraUTC`, the nearest deadline first.
    std::vector<TNegociacaoIfood> AguardandoResposta(TDateTime agoraUTC) const;

private:
    std::filesystem::path ArquivoDe(const std::string& disputeId) const;

    struct TAberta {
        TNegociacaoIfood negociacao;
        bool respondida = false;
    };
    std::filesystem::path FPasta;
    std::map<std::string, TAberta> FAbertas;  // by dispute id
};

}  // namespace pedivia
