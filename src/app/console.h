#pragma once
// The headless console: the engine without windows. Panel lines go to standard output prefixed by their
// panel ("[Ifood] ", "[Tavu Web] "), questions are asked and answered on the terminal, the database error
// dialog becomes a line on standard error, and SIGTERM/SIGINT end the program cleanly.
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "common/prompt.h"

class QCoreApplication;

namespace pedivia {

class Engine;
class TInstanciaUnica;
class TPainelSinal;

class TConsole : public QObject, public IPrompt {
    Q_OBJECT
public:
    TConsole(Engine& engine, TInstanciaUnica& instancia);
    ~TConsole() override;

    bool Confirmar(std::string_view msg) override;
    std::optional<std::string> Perguntar(std::string_view titulo, std::string_view pergunta,
                                         std::string_view padrao) override;
    void Informar(std::string_view msg) override;
    void Erro(std::string_view msg) override;

    // The program is ending: a question waiting for its answer gets none, and so do later ones.
    void Encerrar();

private:
    void MostrarPainel(const TPainelSinal& painel);
    void Escrever(std::FILE* destino, const std::string& texto);
    std::optional<std::string> LerLinha();

    std::mutex FSaida;
    int FInterromper[2] = {-1, -1};
    std::atomic<bool> FEncerrando{false};
};

// Runs the engine headless until a signal ends it; the exit code of the event loop.
int ExecutarSemJanela(QCoreApplication& app, Engine& engine, TInstanciaUnica& instancia);

}  // namespace pedivia
