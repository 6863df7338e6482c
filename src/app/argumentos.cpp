#include "app/argumentos.h"

namespace pedivia {

TArgumentos LerArgumentos(const QStringList& argumentos) {
    TArgumentos lidos;
    lidos.todos = argumentos.mid(1);
    for (const QString& a : lidos.todos) {
        if (a == "--headless")
            lidos.headless = true;
        else if (a == "--reiniciar")
            lidos.reiniciar = true;
        else
            lidos.desconhecidos << a;
    }
    return lidos;
}

}  // namespace pedivia
