#pragma once
// What the two printer windows share: the handling of a failed action.
#include <QWidget>
#include <functional>

namespace pedivia {

// Runs a user's action of a printer window. A failure is written to the main daily log ("Erro de
// banco de dados: " or "Erro de integração: " and the message) and shown over the window; answers
// whether the action went through.
bool ExecutarAcaoJanela(QWidget* janela, const std::function<void()>& acao);

}  // namespace pedivia
