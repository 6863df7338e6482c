/*
 * Turns the argument list into a TArgumentos in one pass and holds the usage text. LerArgumentos
 * compares each argument with the fixed options and hands what matches none of them to
 * LerIntervalo, which looks it up in a table of millisecond options. Bad input does not stop the
 * pass: it is collected in `invalidos` or `desconhecidos`, so the caller gets the complaints
 * together and has to look at both lists before using the rest.
 */
#include "app/argumentos.h"

namespace pedivia {

namespace {

// The options "--name=MS".
struct TIntervalo {
    const char* nome;
    // The member that takes the value, so one loop serves the whole table: a new option of this
    // kind needs a field in TArgumentos and a row below.
    std::optional<std::chrono::milliseconds> TArgumentos::*campo;
};
constexpr TIntervalo Intervalos[] = {
    {"--intervalo-ifood", &TArgumentos::intervaloIfood},
    {"--atraso-tarefas", &TArgumentos::atrasoTarefas},
    {"--intervalo-vitrinet", &TArgumentos::intervaloVitrinet},
    {"--intervalo-eventos-vitrinet", &TArgumentos::intervaloEventosVitrinet},
    {"--intervalo-vendas", &TArgumentos::intervaloVendas},
    {"--intervalo-sincronizacao", &TArgumentos::intervaloSincronizacao},
};

// Takes `argumento` when it is one of the options "--name=MS": its value when it is a whole number
// above 0, otherwise the reason it is refused.
bool LerIntervalo(const QString& argumento, TArgumentos& lidos) {
    for (const TIntervalo& intervalo : Intervalos) {
        // The "=" is part of the match: "--intervalo-ifood=500" matches on its first 18 characters
        // and leaves "500", while a bare "--intervalo-ifood" matches no row and ends up among the
        // unknown arguments.
        const QString nome = QString(intervalo.nome) + "=";
        if (!argumento.startsWith(nome)) continue;
        const QString valor = argumento.mid(nome.size());
        bool ok = false;
        const qlonglong ms = valor.toLongLong(&ok);
        // `ok` is false for an empty text, for "1.5" and for a number beyond 64 bits; "0" and "-5"
        // do parse and are refused by the second test.
        if (ok && ms > 0)
            lidos.*intervalo.campo = std::chrono::milliseconds(ms);
        else
            lidos.invalidos << QString(
                                   "valor inválido para %1: \"%2\" (milissegundos, um número inteiro "
                                   "acima de 0)")
                                   .arg(intervalo.nome, valor);
        // True for a refused value too: its reason is already in `invalidos`, and false would make
        // the caller list the option as unknown as well.
        return true;
    }
    return false;
}

}  // namespace

TArgumentos LerArgumentos(const QStringList& argumentos) {
    TArgumentos lidos;
    lidos.todos = argumentos.mid(1);
    // The option whose value is the next argument.
    std::optional<QString>* valor = nullptr;
    for (const QString& a : lidos.todos) {
        // The argument after --de or --ate is taken as it stands, before any option is compared;
        // whether it is a date is checked in EnviarVendasNoTerminal.
        if (valor) {
            *valor = a;
            valor = nullptr;
            continue;
        }
        if (a == "--help" || a == "-h")
            lidos.ajuda = true;
        else if (a == "--version")
            lidos.versao = true;
        else if (a == "--headless")
            lidos.headless = true;
        else if (a == "--reiniciar")
            lidos.reiniciar = true;
        else if (a == "--vincular-ifood")
            lidos.vincularIfood = true;
        else if (a == "--ecommerce-importar")
            lidos.ecommerceImportar = true;
        else if (a == "--enviar-vendas")
            lidos.enviarVendas = true;
        else if (a == "--enviar-produtos")
            lidos.enviarProdutos = true;
        else if (a == "--manual")
            lidos.manual = true;
        else if (a == "--de")
            valor = &lidos.de;
        else if (a == "--ate")
            valor = &lidos.ate;
        else if (a == "--sincronizar")
            lidos.sincronizar = true;
        else if (!LerIntervalo(a, lidos))
            lidos.desconhecidos << a;
    }
    // Still set when the list ended on --de or --ate, so the list is not empty and last() is that
    // option: "--enviar-vendas --de" reports the date missing after --de.
    if (valor) lidos.invalidos << QString("falta a data depois de %1 (AAAA-MM-DD)").arg(lidos.todos.last());
    // Tested after the loop so that the order of the options does not matter: "--manual
    // --enviar-vendas" passes.
    if ((lidos.de || lidos.ate || lidos.manual) && !lidos.enviarVendas)
        lidos.invalidos << "--de, --ate e --manual só valem com --enviar-vendas";
    return lidos;
}

// Nothing ties this text to LerArgumentos: an option added there has to be written here by hand.
std::string TextoUso() {
    return "Uso: pedivia [opções]\n"
           "Integra os pedidos do iFood ao banco de dados do ponto de venda.\n"
           "\n"
           "  --headless             roda sem janela: as linhas dos painéis vão para a saída padrão\n"
           "  --vincular-ifood       vincula a loja ao iFood no terminal e termina\n"
           "  --sincronizar          roda um ciclo da sincronização entre lojas no terminal e termina\n"
           "  --ecommerce-importar   importa os pedidos do site no terminal e termina\n"
           "  --enviar-vendas [--manual] [--de AAAA-MM-DD --ate AAAA-MM-DD]\n"
           "                         envia as vendas ao painel no terminal e termina\n"
           "  --enviar-produtos      envia os produtos e categorias ao painel no terminal e termina\n"
           "  --reiniciar            espera a execução anterior terminar (usado por \"Reiniciar\")\n"
           "  --intervalo-ifood=MS   intervalo do ciclo do iFood em milissegundos (testes e demonstrações)\n"
           "  --atraso-tarefas=MS    atraso das tarefas adiadas em milissegundos (testes e demonstrações)\n"
           "  --intervalo-vitrinet=MS\n"
           "                         intervalo da importação do Tavu Web em milissegundos\n"
           "  --intervalo-eventos-vitrinet=MS\n"
           "                         intervalo da fila de comandos do Tavu Web em milissegundos\n"
           "  --intervalo-vendas=MS  intervalo do envio de vendas ao painel em milissegundos\n"
           "  --intervalo-sincronizacao=MS\n"
           "                         intervalo da sincronização entre lojas em milissegundos\n"
           "  --version              mostra a versão e termina\n"
           "  --help                 mostra esta ajuda e termina\n"
           "\n"
           "As configurações ficam na pasta do programa (config.ini, configuracao.ini, pedivia.ini ou\n"
           "PEDIVIA_HOME); os logs e pedidos, na pasta em que o programa é iniciado.\n";
}

}  // namespace pedivia
