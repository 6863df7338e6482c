/*
 * Builds the fonts and flat coloured panels of the program's windows, with sizes and places in
 * pixels.
 */
#include "common/ui/estilo_janela.h"

namespace pedivia {

QFont Fonte(const char* familia, int pixels, bool negrito) {
    QFont fonte(familia);
    fonte.setPixelSize(pixels);
    fonte.setBold(negrito);
    return fonte;
}

QFrame* PainelLiso(QWidget* pai, const char* nome, const QColor& cor, const QRect& area) {
    auto* painel = new QFrame(pai);
    painel->setObjectName(nome);
    painel->setFrameShape(QFrame::NoFrame);
    // The #name selector keeps this background off child frames, which a bare QFrame rule would
    // also paint.
    painel->setStyleSheet(QString("QFrame#%1 { background: %2; }").arg(nome, cor.name()));
    painel->setGeometry(area);
    return painel;
}

}  // namespace pedivia
