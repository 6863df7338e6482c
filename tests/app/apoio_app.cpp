/*
 * Waits that keep Qt's events flowing, and the real program run as a child process. EsperarAte is
 * the base: Aguardar and TProgramaTeste::Iniciar both poll through it. A TProgramaTeste goes
 * through Iniciar, then Saida as often as needed, then Encerrar, and its output gathers in FSaida
 * because the QProcess is destroyed at the end. The database, config.ini and environment helpers
 * prepare what such a program finds when it starts.
 */
#include "apoio_app.h"

#include <QThread>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pg_database.h"

namespace pedivia::teste {

QApplication& AppTeste() {
    // QApplication keeps a reference to argc and the argv pointers, so these must live as long as
    // the application; hence static.
    static int argc = 1;
    static char nome[] = "test_app";
    static char* argv[] = {nome, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool EsperarAte(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        // The last check at the deadline catches a condition that became true during the final
        // round of events.
        if (std::chrono::steady_clock::now() >= fim) return condicao();
        // Up to 10 ms of events, then a 5 ms sleep so the loop does not spin; a wait can overrun
        // its limit by about one round.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void Aguardar(std::chrono::milliseconds tempo) {
    EsperarAte([] { return false; }, tempo);
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

void PrepararRestauranteDemo(TBancoTeste& banco) {
    const std::string semente = LerArquivo(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql");
    // LerArquivo reports a failed read only as an empty text, which would otherwise load nothing.
    if (semente.empty()) throw std::runtime_error("scripts/demo_seed.sql não pôde ser lido");
    banco.Executar(semente);
    TDM dm(ParametrosTeste(banco));
    TDataBase(dm).ExecutarQuerys();
}

void EscreverConfigIni(const std::filesystem::path& programa, const std::string& servidor,
                       const std::string& nome) {
    std::filesystem::create_directories(programa);
    std::ofstream(programa / "config.ini")
        << "[BANCO_DADOS]\nSERVER=" << servidor << "\nNOMEBD=" << nome << "\n";
}

QProcessEnvironment AmbientePrograma(const std::filesystem::path& programa,
                                     const std::filesystem::path& trabalho) {
    const auto execucao = trabalho / "run";
    std::filesystem::create_directories(execucao);
    // The XDG rules require a runtime folder that only its owner can access.
    std::filesystem::permissions(execucao, std::filesystem::perms::owner_all);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("PEDIVIA_HOME", QString::fromStdString(programa.string()));
    ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(execucao.string()));
    // A value inherited from the shell running the tests would otherwise reach the program.
    ambiente.remove("PEDIVIA_SETTINGS");
    return ambiente;
}

TProgramaTeste::TProgramaTeste(std::filesystem::path programa, std::filesystem::path trabalho)
    : FPrograma(std::move(programa)), FTrabalho(std::move(trabalho)) {}

TProgramaTeste::~TProgramaTeste() {
    if (FProcesso) Encerrar();
}

bool TProgramaTeste::Iniciar(const QStringList& argumentos) {
    FProcesso = std::make_unique<QProcess>();
    FProcesso->setProcessEnvironment(AmbientePrograma(FPrograma, FTrabalho));
    FProcesso->setWorkingDirectory(QString::fromStdString(FTrabalho.string()));
    FProcesso->start(PEDIVIA_BINARY_DIR "/src/app/pedivia", QStringList{"--headless"} + argumentos);
    if (!FProcesso->waitForStarted(5000)) return false;
    return EsperarAte([&] { return Saida().find("em execução") != std::string::npos; },
                      std::chrono::seconds(30));
}

bool TProgramaTeste::Encerrar() {
    Saida();
    FProcesso->terminate();
    const bool terminou = FProcesso->waitForFinished(60000);
    // Collects what was printed between the first drain and the exit, before the process object
    // goes.
    FSaida += FProcesso->readAllStandardOutput().toStdString();
    FErros = FProcesso->readAllStandardError().toStdString();
    // The exit code means something only after a normal exit, so that is tested first.
    const bool limpo =
        terminou && FProcesso->exitStatus() == QProcess::NormalExit && FProcesso->exitCode() == 0;
    FProcesso.reset();
    return limpo;
}

const std::string& TProgramaTeste::Saida() {
    if (FProcesso) FSaida += FProcesso->readAllStandardOutput().toStdString();
    return FSaida;
}

int Ocorrencias(const std::string& texto, const std::string& procurado) {
    int n = 0;
    // Resumes after each match, so matches do not overlap: "aa" occurs twice in "aaaa". The
    // searched text must not be empty, or the position would never advance.
    for (size_t p = texto.find(procurado); p != std::string::npos;
         p = texto.find(procurado, p + procurado.size()))
        ++n;
    return n;
}

}  // namespace pedivia::teste
