/*
 * Connects the engine's signals to lines on the terminal and runs the program's event loop without
 * windows. TConsole makes its connections in the constructor and remembers the last state shown,
 * so that repeated signals do not repeat their lines. ExecutarSemJanela sets the order of start
 * and stop around that loop, while VincularIfoodNoTerminal runs the linking dialogue directly,
 * without engine or loop. Both register their terminal with DefinirPrompt while they run and clear
 * it before it is destroyed.
 */
#include "app/console.h"

#include <QCoreApplication>
#include <exception>

#include "app/engine.h"
#include "app/instancia_unica.h"
#include "app/sinais_encerramento.h"
#include "common/painel_log.h"
#include "db/database.h"
#include "db/dm.h"
#include "ifood/ifood_vincular_app.h"

namespace pedivia {

TConsole::TConsole(Engine& engine, TInstanciaUnica& instancia) {
    MostrarPainel(engine.SinalIfood());
    MostrarPainel(engine.SinalVitrinet());
    MostrarAtualizador(engine);
    connect(&engine, &Engine::ErroBanco, this,
            [this](const QString& msg) { Escrever(stderr, "Erro: banco de dados: " + msg.toStdString()); });
    connect(&engine, &Engine::StatusIfood, this, [this](const QString& status) {
        if (status == FStatusIfood) return;
        FStatusIfood = status;
        Escrever(stdout, "[Status Ifood] " + status.toStdString());
    });
    connect(&engine, &Engine::EstadoBanco, this, [this](const QString& texto) {
        const bool aguardando = !texto.isEmpty();
        // Only the change between waiting and not waiting is shown. Signals with "A", "B" and ""
        // print "A" and then the available line; a first signal with "" prints nothing, because
        // the flag starts false.
        if (aguardando == FAguardandoBanco) return;
        FAguardandoBanco = aguardando;
        Escrever(stdout,
                 "[Banco de dados] " + (aguardando ? texto.toStdString()
                                                   : "Banco de dados disponível: inicialização concluída"));
    });
    connect(&engine, &Engine::PedidosNaoIntegradosIfood, this, [this](int quantidade, const QString& motivo) {
        // The count alone decides: a new reason with the same count stays silent, and so does a
        // first signal with 0. Going from 3 back to 0 does print a line.
        if (quantidade == FPedidosNaoIntegrados) return;
        FPedidosNaoIntegrados = quantidade;
        Escrever(stdout, "[Pedidos Ifood] " + TextoPedidosNaoIntegrados(quantidade, motivo.toStdString()));
    });
    // A negotiation has a deadline: it is asked on the terminal at once.
    connect(&engine, &Engine::NegociacaoIfood, this, [this, &engine](const QString& aviso) {
        Escrever(stdout, "[Negociação Ifood] " + aviso.toStdString());
        engine.PerguntarNegociacoesIfood();
    });
    connect(&engine, &Engine::AvisoGravacao, this,
            [this](const QString& aviso) { Escrever(stdout, "[Gravação] " + aviso.toStdString()); });
    connect(&engine, &Engine::AberturaConcluida, this, [this] {
        Escrever(stdout,
                 "Pedivia " + GetFileVersion() + " em execução sem janela; Ctrl+C ou SIGTERM encerra.");
    });
    connect(&instancia, &TInstanciaUnica::ArgumentosRecebidos, this, [this](const QStringList& argumentos) {
        Escrever(stdout, "Outra execução do Pedivia foi iniciada e encerrada (argumentos: " +
                             argumentos.join(' ').toStdString() + ")");
    });
}

void TConsole::MostrarPainel(const TPainelSinal& painel) {
    // Copied into the lambda below, which outlives this call; the title is read once, when the
    // panel is connected.
    const std::string prefixo = "[" + painel.Titulo().toStdString() + "] ";
    auto escrever = [this, prefixo](const QString& linha) {
        Escrever(stdout, prefixo + linha.toStdString());
    };
    connect(&painel, &TPainelSinal::Linha, this, escrever);
    connect(&painel, &TPainelSinal::LinhaAoFinal, this, escrever);
}

void TConsole::MostrarAtualizador(Engine& engine) {
    const TJanelaAtualizadorSinal& janela = engine.JanelaAtualizador();
    // -1 equals no tenth, so the next download shows its 0% line even if the last one also stopped
    // there.
    connect(&janela, &TJanelaAtualizadorSinal::Aberta, this, [this] { FDecimoDownload = -1; });
    connect(&janela, &TJanelaAtualizadorSinal::Balao, this,
            [this](const QString& texto) { Escrever(stdout, "[Atualização] " + texto.toStdString()); });
    connect(&janela, &TJanelaAtualizadorSinal::Progresso, this, [this](qint64 posicao, qint64 maximo) {
        // Without a known size there is no percentage, and the division below would be by zero.
        if (maximo <= 0) return;
        // Multiplied before dividing, since whole-number division would otherwise give 0 until the
        // end: 5300000 of 10000000 gives 5, shown as 50%. Progress inside the same tenth prints
        // nothing.
        const int decimo = static_cast<int>(posicao * 10 / maximo);
        if (decimo == FDecimoDownload) return;
        FDecimoDownload = decimo;
        Escrever(stdout, "[Atualização] Download da atualização: " + std::to_string(decimo * 10) + "% de " +
                             std::to_string(maximo) + " bytes");
    });
}

int ExecutarSemJanela(QCoreApplication& app, Engine& engine, TInstanciaUnica& instancia) {
    // Built before Iniciar and Abrir, so signals they emit already find their connections; the
    // prompt is registered before them for the same reason.
    TConsole console(engine, instancia);
    DefinirPrompt(&console);
    TSinaisEncerramento sinais;
    engine.Iniciar();
    engine.Abrir();
    const int codigo = app.exec();
    console.Encerrar();
    engine.Parar();
    // Cleared after the engine has stopped, so the prompt stays registered during Parar, and
    // before `console` goes out of scope, so no pointer to it is left behind.
    DefinirPrompt(nullptr);
    return codigo;
}

int VincularIfoodNoTerminal() {
    TPromptTerminal terminal;
    TPainelTerminal painel(terminal, "[Ifood] ");
    DefinirPrompt(&terminal);
    int codigo = 0;
    try {
        TDM dm;
        dm.DataModuleCreate();
        {
            // The inner block ends the schema updater before the linking starts; the data module
            // stays open for the dialogue.
            TDataBase banco(dm);
            banco.ExecutarQuerys();
        }
        TIfoodVincularAPP vincular(dm, &painel);
        if (!vincular.GerarUserCode()) codigo = 1;
    } catch (const std::exception& e) {
        terminal.Erro(e.what());
        codigo = 1;
    }
    // Reached after success and after an exception alike, while `terminal` still exists.
    DefinirPrompt(nullptr);
    return codigo;
}

}  // namespace pedivia
