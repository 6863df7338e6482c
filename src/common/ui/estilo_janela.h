#pragma once
// The look every window of the program shares: its typefaces at a size in pixels, the colours as the
// point-of-sale's tools number them, plain coloured panels, and the program's texts (UTF-8) on widgets.
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QRect>
#include <QString>
#include <string_view>

namespace pedivia {

// A typeface ("Tahoma", "Inter") at a size in pixels.
QFont Fonte(const char* familia, int pixels, bool negrito = false);

// A colour numbered 0xBBGGRR.
inline QColor CorBGR(unsigned bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// A panel without a bevel, filled with one colour, at its place in the parent.
QFrame* PainelLiso(QWidget* pai, const char* nome, const QColor& cor, const QRect& area);

// A text of the program (UTF-8) for a widget.
inline QString Texto(std::string_view texto) {
    return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

}  // namespace pedivia
