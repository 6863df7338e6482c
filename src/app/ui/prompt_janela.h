#pragma once
// Questions to the user as dialogs (QMessageBox, QInputDialog). The engine thread asks; the dialog runs
// on the GUI thread while the engine waits for the answer. While the program ends nothing is asked and
// every question gets the answer "no".
#include <QObject>
#include <atomic>
#include <functional>

#include "common/prompt.h"

namespace pedivia {

class TPromptJanela : public QObject, public IPrompt {
    Q_OBJECT
public:
    bool Confirmar(std::string_view msg, std::string_view titulo = {}) override;
    std::optional<std::string> Perguntar(std::string_view titulo, std::string_view pergunta,
                                         std::string_view padrao) override;
    // A small window with the options in a list.
    std::optional<size_t> Escolher(std::string_view titulo, std::string_view pergunta,
                                   const std::vector<std::string>& opcoes) override;
    void Informar(std::string_view msg, std::string_view titulo = {}) override;
    void Erro(std::string_view msg) override;
    // In the desktop's browser.
    void AbrirEndereco(std::string_view endereco) override;

    void Encerrar() { FEncerrando = true; }

private:
    // Runs the dialog on the GUI thread and waits for it.
    void NaJanela(const std::function<void()>& dialogo);

    std::atomic<bool> FEncerrando{false};
};

}  // namespace pedivia
