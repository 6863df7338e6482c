#pragma once
// Helpers of the application tests: the one QApplication of the test program on Qt's offscreen
// platform, and waiting while its events flow.
#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pedivia::teste {

class TBancoTeste;

// Created on first use; QT_QPA_PLATFORM is set to "offscreen" before it.
QApplication& AppTeste();

// Processes events until the condition holds or the time runs out; the condition's last answer.
bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite);
// Processes events for the given time.
void Aguardar(std::chrono::milliseconds tempo);

// The whole content of a file; empty when it cannot be read.
std::string LerArquivo(const std::filesystem::path& arquivo);

// Loads the demo restaurant of scripts/demo into the test database and runs the schema upgrade on it,
// as a start of the program would.
void PrepararRestauranteDemo(TBancoTeste& banco);
// The program folder's config.ini naming the database `nome` on `servidor`, as an installation has it.
void EscreverConfigIni(const std::filesystem::path& programa, const std::string& servidor,
                       const std::string& nome);

// The environment the real program runs in for a test: its program folder (PEDIVIA_HOME) and a runtime
// folder of its own under the working folder, and no other settings file.
QProcessEnvironment AmbientePrograma(const std::filesystem::path& programa,
                                     const std::filesystem::path& trabalho);

// The real program for one test, run headless in a working folder with its program folder
// (PEDIVIA_HOME) and a runtime folder of its own, its standard output collected as it goes.
class TProgramaTeste {
public:
    TProgramaTeste(std::filesystem::path programa, std::filesystem::path trabalho);
    ~TProgramaTeste();

    // Starts `pedivia --headless` with the arguments and waits until it runs; false when it does not
    // (what it printed is in Saida()).
    bool Iniciar(const QStringList& argumentos);
    // Ends it with SIGTERM; false when it did not end cleanly with exit code 0 (its standard error in
    // Erros()).
    bool Encerrar();
    bool Rodando() const { return FProcesso != nullptr; }

    // Everything it printed so far, and its standard error once it has ended.
    const std::string& Saida();
    const std::string& Erros() const { return FErros; }

private:
    std::filesystem::path FPrograma;
    std::filesystem::path FTrabalho;
    std::unique_ptr<QProcess> FProcesso;
    std::string FSaida;
    std::string FErros;
};

// How many times the text occurs in the other.
int Ocorrencias(const std::string& texto, const std::string& procurado);

}  // namespace pedivia::teste
