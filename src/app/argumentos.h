#pragma once
// The program's command line.
#include <QStringList>
#include <chrono>
#include <optional>
#include <string>

namespace pedivia {

struct TArgumentos {
    bool ajuda = false;          // --help: the usage on standard output, then exit
    bool versao = false;         // --version: the version on standard output, then exit
    bool headless = false;       // --headless: the engine without windows
    bool reiniciar = false;      // --reiniciar: started by "Reiniciar"; waits for the old instance to end
    bool vincularIfood = false;  // --vincular-ifood: the iFood linking dialogue on the terminal, then exit
    bool ecommerceImportar = false;  // --ecommerce-importar: one e-commerce import on the terminal, then exit
    // --enviar-vendas [--manual] [--de AAAA-MM-DD --ate AAAA-MM-DD] and --enviar-produtos: one dashboard
    // upload on the terminal, then exit.
    bool enviarVendas = false;
    bool enviarProdutos = false;
    bool manual = false;
    std::optional<QString> de, ate;
    bool sincronizar =
        false;  // --sincronizar: one inter-store synchronisation cycle on the terminal, then exit
    // --intervalo-ifood=MS and --atraso-tarefas=MS: the iFood cycle's interval and the deferred jobs'
    // delay, shortened for tests and demonstrations.
    std::optional<std::chrono::milliseconds> intervaloIfood;
    std::optional<std::chrono::milliseconds> atrasoTarefas;
    // --intervalo-vitrinet=MS and --intervalo-eventos-vitrinet=MS: the partner's import and command
    // queue intervals, likewise.
    std::optional<std::chrono::milliseconds> intervaloVitrinet;
    std::optional<std::chrono::milliseconds> intervaloEventosVitrinet;
    // --intervalo-vendas=MS: the dashboard upload's interval instead of EMPRESAS.TEMPO_ENVIAR_VENDA.
    std::optional<std::chrono::milliseconds> intervaloVendas;
    // --intervalo-sincronizacao=MS: the interval between two synchronisation cycles.
    std::optional<std::chrono::milliseconds> intervaloSincronizacao;
    QStringList todos;          // every argument after the program name, as handed to a running instance
    QStringList desconhecidos;  // arguments that are no option of the program: the start is refused
    // Why options that are the program's cannot be used as given (a bad value, one missing, an option
    // out of place): the start is refused.
    QStringList invalidos;
};

TArgumentos LerArgumentos(const QStringList& argumentos);

// What `pedivia --help` prints: how to call the program and its options.
std::string TextoUso();

}  // namespace pedivia
