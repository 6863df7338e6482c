// pedivia-icones PASTA: writes the program's icon, the brand mark the window draws, as the PNG files of
// the desktop's icon theme (PASTA/hicolor/<n>x<n>/apps/pedivia.png), for the package. Runs without a
// display.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "app/ui/imagens.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: pedivia-icones PASTA\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString base = QString::fromLocal8Bit(argv[1]);
    for (int lado : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString pasta = QString("%1/hicolor/%2x%2/apps").arg(base).arg(lado);
        const QString arquivo = pasta + "/pedivia.png";
        if (!QDir().mkpath(pasta) || !pedivia::ImagemMarca(lado).save(arquivo, "PNG")) {
            std::fprintf(stderr, "pedivia-icones: não foi possível gravar %s\n",
                         arquivo.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
