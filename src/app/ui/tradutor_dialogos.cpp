/*
 * Looks up Portuguese dialog captions in one table, both for direct callers of LegendaDialogo and
 * for Qt, which asks through translate.
 */
#include "app/ui/tradutor_dialogos.h"

#include <cstring>

#include "common/funcoes_ifood.h"

namespace pedivia {

namespace {

QString SemAcelerador(std::string_view texto) {
    return QString::fromUtf8(texto.data(), texto.size()).remove('&');
}

}  // namespace

QString LegendaDialogo(std::string_view ingles) {
    // An exact match wins over a loose one, so the whole table is searched before accelerators and
    // case are ignored; only then would "yes" find an entry "&Yes".
    const auto tabela = TFuncoesIFood::TraduzirMsgDialog();
    for (const TLegendaDialogo& legenda : tabela)
        if (legenda.ingles == ingles)
            return QString::fromUtf8(legenda.portugues.data(), legenda.portugues.size());
    const QString procurado = SemAcelerador(ingles);
    for (const TLegendaDialogo& legenda : tabela)
        if (SemAcelerador(legenda.ingles).compare(procurado, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(legenda.portugues.data(), legenda.portugues.size());
    return QString::fromUtf8(ingles.data(), ingles.size());
}

QString TTradutorDialogos::translate(const char* contexto, const char* texto, const char*, int) const {
    // Qt names the captions of its standard buttons in this context.
    if (!contexto || !texto || std::strcmp(contexto, "QPlatformTheme") != 0) return {};
    const QString traduzido = LegendaDialogo(texto);
    // An unchanged caption means no translation: a null string lets Qt go on to its other
    // translators or the source text.
    return traduzido == QString::fromUtf8(texto) ? QString() : traduzido;
}

}  // namespace pedivia
