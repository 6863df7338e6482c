#include "app/argumentos.h"

namespace pedivia {

namespace {

// The milliseconds of "--name=MS" when `argumento` is that option with a positive whole number.
std::optional<std::chrono::milliseconds> Milissegundos(const QString& argumento, const QString& nome) {
    if (!argumento.startsWith(nome + "=")) return std::nullopt;
    bool ok = false;
    const qlonglong ms = argumento.mid(nome.size() + 1).toLongLong(&ok);
    if (!ok || ms <= 0) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

}  // namespace

TArgumentos LerArgumentos(const QStringList& argumentos) {
    TArgumentos lidos;
    lidos.todos = argumentos.mid(1);
    for (const QString& a : lidos.todos) {
        if (a == "--headless")
            lidos.headless = true;
        else if (a == "--reiniciar")
            lidos.reiniciar = true;
        else if (a == "--vincular-ifood")
            lidos.vincularIfood = true;
        else if (a == "--sincronizar")
            lidos.sincronizar = true;
        else if (auto ms = Milissegundos(a, "--intervalo-ifood"))
            lidos.intervaloIfood = ms;
        else if (auto ms = Milissegundos(a, "--atraso-tarefas"))
            lidos.atrasoTarefas = ms;
        else if (auto ms = Milissegundos(a, "--intervalo-sincronizacao"))
            lidos.intervaloSincronizacao = ms;
        else
            lidos.desconhecidos << a;
    }
    return lidos;
}

}  // namespace pedivia
