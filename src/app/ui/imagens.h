#pragma once
// The window's pictures, drawn at run time so that the program carries no image files: the logo of the
// top bar, the minimise and close icons, and the notification-area icon.
#include <QIcon>
#include <QPixmap>

namespace pedivia {

QPixmap ImagemLogo(int altura);
QPixmap ImagemMinimizar(int lado);
QPixmap ImagemFechar(int lado);
// `destaque` is the second frame of the icon's animation.
QIcon IconeBandeja(bool destaque);

}  // namespace pedivia
