/*
 * Tracks unreadable events from poll to poll in memory. IniciarBusca clears the set of keys seen,
 * Visto adds to it and counts polls per event, and ConcluirBusca compares it with the waiting
 * events. The caller must keep that order.
 */
#include "ifood/eventos_ilegiveis.h"

#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "ifood/ifood_comum.h"

namespace pedivia {

// The prefixes keep one event's id from matching another's text.
std::string TEventosIlegiveis::Chave(const merchant::TEventoIlegivel& evento) {
    return evento.id.empty() ? "texto:" + evento.texto : "id:" + evento.id;
}

std::filesystem::path TEventosIlegiveis::Arquivo(const merchant::TEventoIlegivel& evento) {
    const std::string base = !evento.id.empty() ? evento.id : evento.texto;
    // An id such as "a/b" fails IdSeguro, so its MD5 names the file.
    const std::string nome = IdSeguro(evento.id) ? evento.id : TFuncoesIFood().MD5(base);
    // A ".txt" file, pruned with the daily logs of its folder after ten days.
    return PastaLog(AreaLogIfood) / ("evento_ilegivel_" + nome + ".txt");
}

std::string TEventosIlegiveis::Texto(const merchant::TEventoIlegivel& evento) {
    return "Evento iFood ilegível " + (evento.id.empty() ? std::string("sem identificação") : evento.id) +
           ": " + evento.motivo;
}

void TEventosIlegiveis::IniciarBusca() {
    FVistos.clear();
}

TEventosIlegiveis::TSituacao TEventosIlegiveis::Visto(const merchant::TEventoIlegivel& evento) {
    const std::string chave = Chave(evento);
    TSituacao situacao;
    // A repeat within one poll returns both flags false and is not counted.
    if (!FVistos.insert(chave).second) return situacao;
    auto [it, novo] = FEventos.try_emplace(chave);
    TEvento& e = it->second;
    situacao.novo = novo;
    if (novo) e.ordem = ++FOrdem;
    e.texto = Texto(evento);
    ++e.buscas;
    situacao.reconhecer = !evento.id.empty() && e.buscas >= BuscasParaReconhecer;
    return situacao;
}

void TEventosIlegiveis::Reconhecido(const std::string& id) {
    // The key stays in FVistos, so a repeat later in this poll cannot add the event again.
    FEventos.erase("id:" + id);
}

void TEventosIlegiveis::ConcluirBusca(bool listaCompleta) {
    // A partial list cannot prove an event gone.
    if (!listaCompleta) return;
    for (auto it = FEventos.begin(); it != FEventos.end();)
        it = FVistos.count(it->first) ? std::next(it) : FEventos.erase(it);
}

std::string TEventosIlegiveis::MotivoMaisRecente() const {
    const TEvento* maisRecente = nullptr;
    for (const auto& [chave, e] : FEventos)
        if (!maisRecente || e.ordem > maisRecente->ordem) maisRecente = &e;
    return maisRecente ? maisRecente->texto : "";
}

}  // namespace pedivia
