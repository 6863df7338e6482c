#include "app/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>

#include "app/engine.h"
#include "app/instancia_unica.h"
#include "app/sinais_encerramento.h"

namespace pedivia {

TConsole::TConsole(Engine& engine, TInstanciaUnica& instancia) {
    [[maybe_unused]] int ok = pipe2(FInterromper, O_CLOEXEC | O_NONBLOCK);
    MostrarPainel(engine.SinalIfood());
    MostrarPainel(engine.SinalVitrinet());
    connect(&engine, &Engine::ErroBanco, this,
            [this](const QString& msg) { Escrever(stderr, "Erro de banco de dados: " + msg.toStdString()); });
    connect(&engine, &Engine::AberturaConcluida, this, [this] {
        Escrever(stdout, "Pedivia " + GetFileVersion() + " em execução sem janela; Ctrl+C ou SIGTERM encerra.");
    });
    connect(&instancia, &TInstanciaUnica::ArgumentosRecebidos, this, [this](const QStringList& argumentos) {
        Escrever(stdout, "Outra execução do Pedivia foi iniciada e encerrada (argumentos: " +
                             argumentos.join(' ').toStdString() + ")");
    });
}

TConsole::~TConsole() {
    for (int fd : FInterromper)
        if (fd >= 0) close(fd);
}

void TConsole::MostrarPainel(const TPainelSinal& painel) {
    const std::string prefixo = "[" + painel.Titulo().toStdString() + "] ";
    connect(&painel, &TPainelSinal::Linha, this,
            [this, prefixo](const QString& linha) { Escrever(stdout, prefixo + linha.toStdString()); });
}

void TConsole::Escrever(std::FILE* destino, const std::string& texto) {
    std::lock_guard<std::mutex> trava(FSaida);
    std::fputs(texto.c_str(), destino);
    std::fputc('\n', destino);
    std::fflush(destino);
}

void TConsole::Encerrar() {
    FEncerrando = true;
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(FInterromper[1], &c, 1);
}

std::optional<std::string> TConsole::LerLinha() {
    std::string linha;
    while (!FEncerrando) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {FInterromper[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return std::nullopt;
        char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) return std::nullopt;  // end of input: nobody answers
        if (c == '\n') return linha;
        if (c != '\r') linha += c;
    }
    return std::nullopt;
}

bool TConsole::Confirmar(std::string_view msg) {
    if (FEncerrando) return false;
    Escrever(stdout, std::string(msg) + " [s/n]");
    const auto resposta = LerLinha();
    return resposta && (*resposta == "s" || *resposta == "S" || *resposta == "sim" || *resposta == "Sim");
}

std::optional<std::string> TConsole::Perguntar(std::string_view titulo, std::string_view pergunta,
                                               std::string_view padrao) {
    if (FEncerrando) return std::nullopt;
    std::string texto = std::string(titulo) + " - " + std::string(pergunta);
    if (!padrao.empty()) texto += " [" + std::string(padrao) + "]";
    Escrever(stdout, texto);
    auto resposta = LerLinha();
    if (resposta && resposta->empty()) return std::string(padrao);
    return resposta;
}

void TConsole::Informar(std::string_view msg) { Escrever(stdout, std::string(msg)); }

void TConsole::Erro(std::string_view msg) { Escrever(stderr, "Erro: " + std::string(msg)); }

int ExecutarSemJanela(QCoreApplication& app, Engine& engine, TInstanciaUnica& instancia) {
    TConsole console(engine, instancia);
    DefinirPrompt(&console);
    TSinaisEncerramento sinais;
    engine.Iniciar();
    engine.Abrir();
    const int codigo = app.exec();
    console.Encerrar();
    engine.Parar();
    DefinirPrompt(nullptr);
    return codigo;
}

}  // namespace pedivia
