/*
 * Puts the prompt, the error dialog, the main window and the updater's controller around the
 * engine, runs the event loop and then takes them down in a fixed order. The objects live on this
 * function's stack, so they last exactly as long as the loop and the shutdown after it.
 */
#include "app/ui/modo_janela.h"

#include <QApplication>
#include <QScreen>

#include "app/engine.h"
#include "app/instancia_unica.h"
#include "app/sinais_encerramento.h"
#include "app/ui/dialogo_erro_banco.h"
#include "app/ui/frm_principal.h"
#include "app/ui/janela_atualizador.h"
#include "app/ui/prompt_janela.h"
#include "common/prompt.h"

namespace pedivia {

int ExecutarComJanela(QApplication& app, Engine& engine, TInstanciaUnica& instancia) {
    // The window hides to the notification area; only closing it ends the program.
    app.setQuitOnLastWindowClosed(false);

    TPromptJanela prompt;
    DefinirPrompt(&prompt);
    TDialogoErroBanco dialogoErroBanco;
    QObject::connect(&engine, &Engine::ErroBanco, &dialogoErroBanco, &TDialogoErroBanco::Exibir);

    TfrmPrincipal janela(engine);
    TControleJanelaAtualizador atualizador(engine.JanelaAtualizador());
    QObject::connect(&instancia, &TInstanciaUnica::ArgumentosRecebidos, &janela,
                     [&janela] { janela.RestaurarDaBandeja(); });
    if (QScreen* tela = QGuiApplication::primaryScreen())
        janela.move(tela->availableGeometry().center() - janela.rect().center());
    janela.show();

    TSinaisEncerramento sinais;
    // Started only after the connections above are made, so that what the engine emits from here
    // on finds its receivers.
    engine.Iniciar();
    engine.Abrir();
    const int codigo = app.exec();

    // The prompt is closed first, so that a question asked while the engine stops opens no dialog.
    // It stays registered until Parar returns and is withdrawn before it goes out of scope.
    prompt.Encerrar();
    dialogoErroBanco.Encerrar();
    engine.Parar();
    DefinirPrompt(nullptr);
    return codigo;
}

}  // namespace pedivia
