#pragma once
// The program's command line.
#include <QStringList>

namespace pedivia {

struct TArgumentos {
    bool headless = false;   // --headless: the engine without windows
    bool reiniciar = false;  // --reiniciar: started by "Reiniciar"; waits for the old instance to end
    QStringList todos;       // every argument after the program name, as handed to a running instance
    QStringList desconhecidos;
};

TArgumentos LerArgumentos(const QStringList& argumentos);

}  // namespace pedivia
