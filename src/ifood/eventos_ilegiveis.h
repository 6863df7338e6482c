#pragma once
// The iFood events that keep coming back unreadable. iFood throttles an integration that leaves events
// unacknowledged, and an unreadable event would come back in every poll for as long as iFood keeps it:
// each is shown once, kept in a file under LOGS/IFOOD/ for whoever looks into it, counted among the
// items that wait, and acknowledged once it has come in three polls (when its id can be read; one
// whose id cannot be read cannot be acknowledged and waits until iFood drops it).
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "ifood/merchant_polling.h"

namespace pedivia {

class TEventosIlegiveis {
public:
    static constexpr int BuscasParaReconhecer = 3;

    // What becomes of an unreadable event seen in this poll.
    struct TSituacao {
        bool novo = false;        // first seen now: show it and keep its file
        bool reconhecer = false;  // seen in enough polls: acknowledge it now
    };

    // A new poll begins.
    void IniciarBusca();
    // One unreadable event of this poll.
    TSituacao Visto(const merchant::TEventoIlegivel& evento);
    // The event was acknowledged: it is no longer waited for.
    void Reconhecido(const std::string& id);
    // The poll ends. When it read iFood's whole list, an event that did not come back is gone.
    void ConcluirBusca(bool listaCompleta);

    int Quantidade() const { return static_cast<int>(FEventos.size()); }
    // The newest one's line ("Evento iFood ilegível <id>: <motivo>"); empty when none waits.
    std::string MotivoMaisRecente() const;

    // The file that keeps an unreadable event's text, in the folder of the iFood daily logs.
    static std::filesystem::path Arquivo(const merchant::TEventoIlegivel& evento);
    // The panel's line for it.
    static std::string Texto(const merchant::TEventoIlegivel& evento);

private:
    static std::string Chave(const merchant::TEventoIlegivel& evento);

    struct TEvento {
        std::string texto;  // its panel line
        int buscas = 0;
        long ordem = 0;
    };
    std::map<std::string, TEvento> FEventos;  // by id, or by text when the id cannot be read
    std::set<std::string> FVistos;            // in this poll
    long FOrdem = 0;
};

}  // namespace pedivia
