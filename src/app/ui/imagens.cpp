/*
 * Draws the program's pictures at run time with QPainter instead of loading files, so the shapes
 * follow from the height or side asked for. The pictures start from a transparent pixmap, and the
 * logo, the mark and the tray icon share DesenharMarca, which leaves its font, pen and
 * antialiasing set on the caller's painter.
 */
#include "app/ui/imagens.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace pedivia {

namespace {

const QColor Verde(0x2e, 0xcc, 0x71);
const QColor VerdeClaro(0x7d, 0xe8, 0xa8);

QPixmap Transparente(int largura, int altura) {
    QPixmap p(largura, altura);
    // A new QPixmap holds undefined pixels, so it must be filled before anything is painted on it.
    p.fill(Qt::transparent);
    return p;
}

// A rounded square with a white "P": the brand mark.
void DesenharMarca(QPainter& pintor, const QRectF& area, const QColor& cor) {
    pintor.setRenderHint(QPainter::Antialiasing);
    QPainterPath marca;
    // For a side of 32 the radius is 7.04 and the letter 21 pixels, 21.76 cut to a whole number.
    const qreal raio = area.width() * 0.22;
    marca.addRoundedRect(area, raio, raio);
    pintor.fillPath(marca, cor);
    QFont fonte("DejaVu Sans");
    fonte.setBold(true);
    fonte.setPixelSize(static_cast<int>(area.height() * 0.68));
    pintor.setFont(fonte);
    pintor.setPen(Qt::white);
    pintor.drawText(area, Qt::AlignCenter, "P");
}

}  // namespace

QPixmap ImagemLogo(int altura) {
    const int largura = altura * 4;
    QPixmap p = Transparente(largura, altura);
    QPainter pintor(&p);
    DesenharMarca(pintor, QRectF(1, 1, altura - 2, altura - 2), Verde);
    QFont fonte("DejaVu Sans");
    fonte.setBold(true);
    // Integer arithmetic: a height of 34 gives letters of 34 * 11 / 20 = 18 pixels, starting at x
    // = 34 + 34 / 5 = 40.
    fonte.setPixelSize(altura * 11 / 20);
    pintor.setFont(fonte);
    pintor.setPen(Qt::white);
    pintor.drawText(QRect(altura + altura / 5, 0, largura - altura, altura), Qt::AlignVCenter | Qt::AlignLeft,
                    "Pedivia");
    return p;
}

QPixmap ImagemMarca(int lado) {
    QPixmap p = Transparente(lado, lado);
    QPainter pintor(&p);
    DesenharMarca(pintor, QRectF(0, 0, lado, lado), Verde);
    return p;
}

QPixmap ImagemMinimizar(int lado) {
    QPixmap p = Transparente(lado, lado);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(Qt::white, lado / 10.0, Qt::SolidLine, Qt::RoundCap));
    pintor.drawLine(QPointF(lado * 0.2, lado * 0.7), QPointF(lado * 0.8, lado * 0.7));
    return p;
}

QPixmap ImagemFechar(int lado) {
    QPixmap p = Transparente(lado, lado);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(QPen(Qt::white, lado / 10.0, Qt::SolidLine, Qt::RoundCap));
    pintor.drawLine(QPointF(lado * 0.25, lado * 0.25), QPointF(lado * 0.75, lado * 0.75));
    pintor.drawLine(QPointF(lado * 0.75, lado * 0.25), QPointF(lado * 0.25, lado * 0.75));
    return p;
}

QIcon IconeBandeja(bool destaque) {
    QIcon icone;
    for (int lado : {16, 22, 32, 64}) {
        QPixmap p = Transparente(lado, lado);
        QPainter pintor(&p);
        DesenharMarca(pintor, QRectF(0, 0, lado, lado), destaque ? VerdeClaro : Verde);
        // The painter must be finished with the pixmap before it goes into the icon, which ends up
        // holding four sizes to choose from.
        pintor.end();
        icone.addPixmap(p);
    }
    return icone;
}

}  // namespace pedivia
