#pragma once
// The window's pictures, drawn at run time so that the program carries no image files: the logo of the
// top bar, the minimise and close icons, and the notification-area icon. The package's icon files are
// drawn by the same code (tools/icones).
#include <QIcon>
#include <QPixmap>

namespace pedivia {

QPixmap ImagemLogo(int altura);
// The brand mark alone, a square of the given side: the program's icon.
QPixmap ImagemMarca(int lado);
QPixmap ImagemMinimizar(int lado);
QPixmap ImagemFechar(int lado);
// `destaque` is the second frame of the icon's animation.
QIcon IconeBandeja(bool destaque);

}  // namespace pedivia
