// The real program, headless, against a test database: the start-up writes its log line and stamps the
// version, a second start hands over and ends, a restart waits for the old instance, signals end it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <fstream>
#include <functional>
#include <regex>

#include "apoio_app.h"
#include "app/engine.h"
#include "common/data_hora.h"
#include "pasta_teste.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "platform/versao_programa.h"
#include "release_teste.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::TBancoTeste;

const QString Executavel = PEDIVIA_BINARY_DIR "/src/app/pedivia";

// A working folder holding a program folder with the settings files for the test database and a runtime
// folder of its own, so that runs of parallel tests never meet.
class ProcessoTeste : public ::testing::Test {
protected:
    // The database comes up with the fixture; the settings written here point the program at it:
    // config.ini holds host and name, pedivia.ini the port and an empty password.
    void SetUp() override {
        teste::AppTeste();
        const auto prog = Programa();
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(Execucao());
        // A runtime folder is meant to be accessible to its owner alone, mode 0700, whatever the
        // umask of the test run gave it.
        std::filesystem::permissions(Execucao(), std::filesystem::perms::owner_all);
        teste::EscreverConfigIni(prog, FBanco.host(), FBanco.nome());
        std::ofstream(prog / "pedivia.ini") << "[database]\nport=" << FBanco.porta() << "\npassword=\n";
        // The one company row: the version stamp the tests look for is read from it.
        FBanco.Executar("INSERT INTO empresas (emp_001, emp_002) VALUES (1, 'RESTAURANTE DE TESTE')");
    }

    std::filesystem::path Trabalho() const { return FTrabalho.Pasta(); }
    std::filesystem::path Programa() const { return Trabalho() / "programa"; }
    std::filesystem::path Execucao() const { return Trabalho() / "run"; }
    std::string Log() const { return FTrabalho.LerLog(); }

    // Starts the program with this test's folders in its environment. The returned QProcess kills
    // a program that is still running when it is destroyed, so a test that fails halfway leaves
    // none behind.
    std::unique_ptr<QProcess> Iniciar(QStringList argumentos, const QString& executavel = Executavel,
                                      const std::function<void(QProcessEnvironment&)>& mudarAmbiente = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("PEDIVIA_HOME", QString::fromStdString(Programa().string()));
        ambiente.insert("XDG_RUNTIME_DIR", QString::fromStdString(Execucao().string()));
        // A value set in the shell that runs the tests must not reach the program.
        ambiente.remove("PEDIVIA_SETTINGS");
        // Applied last, so a test can also undo what was set above.
        if (mudarAmbiente) mudarAmbiente(ambiente);
        p->setProcessEnvironment(ambiente);
        p->setWorkingDirectory(QString::fromStdString(Trabalho().string()));
        // Standard output and error stay apart, since the tests check which of the two a message
        // went to.
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(executavel, argumentos);
        // EXPECT rather than ASSERT: the fatal form returns without a value, which does not
        // compile in a function that returns one.
        EXPECT_TRUE(p->waitForStarted(5000)) << executavel.toStdString();
        return p;
    }

    // Waits until the process's standard output holds the text; what it printed so far.
    bool EsperarSaida(QProcess& p, const QString& texto, QByteArray& saida,
                      std::chrono::milliseconds limite = 30s) {
        return teste::EsperarAte(
            [&] {
                saida += p.readAllStandardOutput();
                return saida.contains(texto.toUtf8());
            },
            limite);
    }

    bool EsperarLog(const std::string& texto, int vezes = 1) {
        // Satisfied by at least that many occurrences; tests that need an exact number count again
        // afterwards.
        return teste::EsperarAte([&] { return teste::Ocorrencias(Log(), texto) >= vezes; }, 30s);
    }

    // SIGTERM, and the clean end that follows it.
    void Encerrar(QProcess& p) {
        p.terminate();
        // A fatal failure here leaves this helper but not the test that called it.
        ASSERT_TRUE(p.waitForFinished(15000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // The processes are local to the test bodies and are destroyed before these members, so the
    // program is gone before its database and folder are.
    TBancoTeste FBanco;
    teste::TPastaTrabalhoTeste FTrabalho;
};

// The version is that of the test program, so both it and the program under test must be built
// with the same one.
const std::string LinhaInicio = "Inicializando a aplicação - Pedivia: " + GetFileVersion();

TEST_F(ProcessoTeste, SemJanelaRegistraOInicioEGravaAVersao) {
    auto p = Iniciar({"--headless"});
    ASSERT_TRUE(EsperarLog(LinhaInicio)) << Log();
    // Waited for on its own: the log line being there does not mean the stamp has been written
    // yet.
    ASSERT_TRUE(teste::EsperarAte(
        [&] { return FBanco.ConsultarValor("SELECT versaoserver FROM empresas") == GetFileVersion(); }, 10s));
    Encerrar(*p);
    // Counted after the end, when the program can add no more lines.
    EXPECT_EQ(teste::Ocorrencias(Log(), LinhaInicio), 1);
    EXPECT_EQ(FBanco.ConsultarValor("SELECT count(*) FROM information_schema.tables WHERE table_name = "
                                    "'eventos_vitrinet'"),
              "1");
}

// The e-commerce settings load at start, after the iFood step and before the start-up line and the
// version stamp: a company row they cannot be read from stops the start-up there.
TEST_F(ProcessoTeste, EcommerceNaPartidaVemAntesDoRegistroDaVersao) {
    // With the column gone the settings cannot be read, and the error in the log names it, which
    // ties the failure to this step.
    FBanco.Executar("ALTER TABLE empresas DROP COLUMN ecommerce_id5");
    auto p = Iniciar({"--headless"});
    QByteArray saida;
    // A failed start-up step does not end the program: it still reports that it is running.
    ASSERT_TRUE(EsperarSaida(*p, "em execução", saida));
    ASSERT_TRUE(EsperarLog("Erro de banco de dados: ")) << Log();
    EXPECT_NE(Log().find("ecommerce_id5"), std::string::npos) << Log();
    EXPECT_EQ(teste::Ocorrencias(Log(), LinhaInicio), 0) << Log();
    // No value at all: the row exists, but its version was never stamped.
    EXPECT_EQ(FBanco.ConsultarValor("SELECT versaoserver FROM empresas"), std::nullopt);
    Encerrar(*p);
}

TEST_F(ProcessoTeste, SegundaExecucaoEntregaOsArgumentosESaiSemAtualizarDeNovo) {
    auto primeira = Iniciar({"--headless"});
    QByteArray saida;
    // The edit below has to wait for this message; made earlier, the first start's own upgrade
    // could overwrite it and the final check would fail.
    ASSERT_TRUE(EsperarSaida(*primeira, "em execução", saida));
    // The upgrade rewrites this description at every start; it stays as edited unless the upgrade runs.
    FBanco.Executar("UPDATE pgtos_ifood SET descricao = 'EDITADA' WHERE code = 'CASH'");

    // An option of the program's own, so the second start is not refused before it hands over.
    auto segunda = Iniciar({"--headless", "--atraso-tarefas=4321"});
    ASSERT_TRUE(segunda->waitForFinished(15000));
    // Handing over counts as success, so the exit code is 0.
    EXPECT_EQ(segunda->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda->exitCode(), 0);
    // Compared whole: the second start prints this line and nothing else.
    EXPECT_EQ(segunda->readAllStandardOutput().toStdString(), "Pedivia já está em execução\n");
    EXPECT_TRUE(EsperarSaida(*primeira, "argumentos: --headless --atraso-tarefas=4321", saida, 10s))
        << saida.toStdString();

    // Still edited, so the second start ended without running the upgrade.
    EXPECT_EQ(FBanco.ConsultarValor("SELECT descricao FROM pgtos_ifood WHERE code = 'CASH'"), "EDITADA");
    EXPECT_EQ(teste::Ocorrencias(Log(), LinhaInicio), 1) << Log();
    Encerrar(*primeira);
}

TEST_F(ProcessoTeste, ReinicioEsperaAAnteriorTerminarEAssume) {
    auto antiga = Iniciar({"--headless"});
    QByteArray saidaAntiga;
    ASSERT_TRUE(EsperarSaida(*antiga, "em execução", saidaAntiga));

    auto nova = Iniciar({"--headless", "--reiniciar"});
    // That something does not happen can only be checked by giving it time: the new instance must
    // neither end, as a plain second start does, nor write its start-up line.
    teste::Aguardar(1500ms);
    EXPECT_EQ(nova->state(), QProcess::Running);
    EXPECT_EQ(teste::Ocorrencias(Log(), LinhaInicio), 1);

    Encerrar(*antiga);
    // Both instances write to the same log, so the second line is the new one's.
    EXPECT_TRUE(EsperarLog(LinhaInicio, 2)) << Log();
    QByteArray saidaNova;
    EXPECT_TRUE(EsperarSaida(*nova, "em execução", saidaNova));
    Encerrar(*nova);
}

TEST_F(ProcessoTeste, SigintTambemEncerraLimpo) {
    auto p = Iniciar({"--headless"});
    QByteArray saida;
    // The signal must meet a program that is already up: before a handler is installed, SIGINT's
    // default action would end it at once.
    ASSERT_TRUE(EsperarSaida(*p, "em execução", saida));
    ::kill(static_cast<pid_t>(p->processId()), SIGINT);
    ASSERT_TRUE(p->waitForFinished(15000));
    // Tells a handled signal from a deadly one: Qt reports a process killed by a signal as
    // CrashExit.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(ProcessoTeste, BancoInacessivelViraLinhaNoErroPadraoEOProgramaSegue) {
    teste::EscreverConfigIni(Programa(), FBanco.host(), "banco_que_nao_existe");
    auto p = Iniciar({"--headless"});
    QByteArray erros;
    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            erros += p->readAllStandardError();
            return erros.contains("Erro: banco de dados: ");
        },
        30s));
    QByteArray saida;
    EXPECT_TRUE(EsperarSaida(*p, "em execução", saida));
    EXPECT_EQ(teste::Ocorrencias(Log(), LinhaInicio), 0);
    EXPECT_NE(Log().find("Erro de banco de dados: "), std::string::npos);
    Encerrar(*p);
}

// The command line as a newcomer meets it.
TEST_F(ProcessoTeste, LinhaDeComando) {
    const auto semTela = [](QProcessEnvironment& a) {
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) a.remove(v);
    };
    const auto telaInacessivel = [semTela](QProcessEnvironment& a) {
        semTela(a);
        a.insert("DISPLAY", ":97");
    };
    const auto semConfiguracao = [this](QProcessEnvironment&) {
        std::filesystem::remove(Programa() / "config.ini");
    };
    const auto portaInvalida = [this](QProcessEnvironment&) {
        const auto arquivo = Programa() / "pedivia.ini";
        teste::TPastaTeste::Escrever(arquivo, std::regex_replace(teste::TPastaTeste::Ler(arquivo),
                                                                 std::regex("\nport=[0-9]+"), "\nport=abc"));
    };
    const std::string programa = Programa().string();
    struct Caso {
        const char* nome;
        QStringList argumentos;
        std::function<void(QProcessEnvironment&)> ambiente;
        int codigo;  // -1: keeps running until terminated once the texts are there
        std::vector<std::string> naSaida, nosErros, ausentes;
    };
    const Caso casos[] = {
        {"ajuda",
         {"--help"},
         {},
         0,
         {"Uso: pedivia [opções]", "--headless", "--vincular-ifood", "--version"},
         {},
         {}},
        {"versão", {"--version"}, {}, 0, {"Pedivia " + GetFileVersion() + "\n"}, {}, {}},
        {"opção desconhecida",
         {"--headless", "--sem-isso"},
         {},
         2,
         {},
         {"Erro: opção desconhecida: --sem-isso", "Uso: pedivia [opções]"},
         {"em execução"}},
        {"intervalo que não é número",
         {"--headless", "--intervalo-ifood=abc"},
         {},
         2,
         {},
         {"Erro: valor inválido para --intervalo-ifood: \"abc\""},
         {"desconhecida", "em execução"}},
        {"intervalo zero",
         {"--headless", "--intervalo-vitrinet=0"},
         {},
         2,
         {},
         {"Erro: valor inválido para --intervalo-vitrinet: \"0\""},
         {"em execução"}},
        {"--de depois de --ate",
         {"--enviar-vendas", "--de", "2026-03-10", "--ate", "2026-03-01"},
         {},
         2,
         {},
         {"Erro: a data de --de (2026-03-10) é posterior à de --ate (2026-03-01)"},
         {"[Vendas]"}},
        {"--de sem --enviar-vendas",
         {"--headless", "--de", "2026-03-01", "--ate", "2026-03-02"},
         {},
         2,
         {},
         {"Erro: --de, --ate e --manual só valem com --enviar-vendas"},
         {"em execução"}},
        {"--de sem data",
         {"--enviar-vendas", "--de"},
         {},
         2,
         {},
         {"Erro: falta a data depois de --de"},
         {"desconhecida", "[Vendas]"}},
        {"sem tela",
         {},
         semTela,
         1,
         {},
         {"Erro: não há tela para abrir a janela", "Para rodar sem janela: pedivia --headless"},
         {"qt.qpa", "Aborted", "abort"}},
        {"tela inacessível",
         {},
         telaInacessivel,
         1,
         {},
         {"não há tela para abrir a janela", "Para rodar sem janela: pedivia --headless"},
         {"qt.qpa", "could not connect", "Aborted"}},
        {"sem config.ini",
         {"--headless"},
         semConfiguracao,
         -1,
         {},
         {"Não há config.ini na pasta do programa " + programa, "CONF/SERVER.XML"},
         {}},
        // Last: it spoils the settings file.
        {"porta do banco que não é número",
         {"--headless"},
         portaInvalida,
         1,
         {},
         {"Erro: " + (Programa() / "pedivia.ini").string() + ": [database] port=abc não é uma porta"},
         {"em execução"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto p = Iniciar(caso.argumentos, Executavel, caso.ambiente);
        QByteArray saida, erros;
        const auto tudoLa = [&] {
            saida += p->readAllStandardOutput();
            erros += p->readAllStandardError();
            for (const std::string& t : caso.naSaida)
                if (!saida.contains(QByteArray::fromStdString(t))) return false;
            for (const std::string& t : caso.nosErros)
                if (!erros.contains(QByteArray::fromStdString(t))) return false;
            return true;
        };
        if (caso.codigo < 0) {
            EXPECT_TRUE(teste::EsperarAte(tudoLa, 30s)) << saida.toStdString() << erros.toStdString();
            EXPECT_EQ(p->state(), QProcess::Running) << "the start-up goes on";
            Encerrar(*p);
        } else {
            ASSERT_TRUE(p->waitForFinished(30000));
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), caso.codigo);
            EXPECT_TRUE(tudoLa()) << saida.toStdString() << erros.toStdString();
        }
        for (const std::string& t : caso.ausentes) {
            EXPECT_FALSE(saida.contains(QByteArray::fromStdString(t))) << t << ": " << saida.toStdString();
            EXPECT_FALSE(erros.contains(QByteArray::fromStdString(t))) << t << ": " << erros.toStdString();
        }
    }
}

// The program in its own program folder finds a newer build published with pedivia-release on the
// sandbox's update server, installs it in the background and, started again, is the new version, which
// finds nothing newer.
TEST_F(ProcessoTeste, AtualizaSeERecomecaNaVersaoNova) {
    // The update replaces the file the program runs from, so the test works on a copy and the
    // built program stays as it is.
    const std::filesystem::path programa = Programa() / "pedivia";
    std::filesystem::copy_file(Executavel.toStdString(), programa);
    const auto chaves = Trabalho() / "chaves";
    ASSERT_EQ(teste::ExecutarRelease({"chaves", chaves.string()}), 0);
    // Started before the settings are written, because the update address is known from the
    // running sandbox.
    teste::TSandboxTeste sandbox({"--atualizacoes", (Trabalho() / "publicadas").string()});
    ASSERT_EQ(
        teste::ExecutarRelease({"publicar", "--programa", PEDIVIA_BINARY_DIR "/src/app/pedivia-seguinte",
                                "--chave", (chaves / "chave_privada.pem").string(), "--destino",
                                (Trabalho() / "publicadas").string()}),
        0);
    // Appended, so the [database] section from SetUp stays. The temporary stream closes at the end
    // of the statement, and the file is complete before the program starts.
    std::ofstream(Programa() / "pedivia.ini", std::ios::app)
        << "\n[update]\nurl=" << sandbox.Valor("ATUALIZACAO")
        << "\npublic_key=" << (chaves / "chave_publica.pem").string() << "\n";
    const QString executavel = QString::fromStdString(programa.string());

    auto antiga = Iniciar({"--headless"}, executavel);
    QByteArray saida;
    // A longer limit than elsewhere, as it covers the download and the installation.
    ASSERT_TRUE(EsperarSaida(*antiga, "[Atualização] Atualização concluída! Reinicie o sistema", saida, 120s))
        << saida.toStdString() << "\n"
        << teste::TPastaTeste::Ler(Trabalho() / "LOGS" / "ATUALIZACAO" /
                                   (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    EXPECT_TRUE(saida.contains("[Atualização] Realizando download da atualização do sistema..."));
    EXPECT_TRUE(saida.contains("[Atualização] Download da atualização: 100% de "));
    // It goes on with its old code until it is started again.
    EXPECT_TRUE(
        saida.contains(QString::fromStdString("Pedivia " + GetFileVersion() + " em execução").toUtf8()));
    Encerrar(*antiga);
    // The new build now stands under the program's name, and the one that was running is kept
    // beside it as pedivia.old.
    EXPECT_EQ(LerVersaoArquivo(programa), LerVersaoArquivo(PEDIVIA_BINARY_DIR "/src/app/pedivia-seguinte"));
    EXPECT_EQ(LerVersaoArquivo(Programa() / "pedivia.old"), LerVersaoArquivo(Executavel.toStdString()));

    auto nova = Iniciar({"--headless"}, executavel);
    QByteArray saidaNova;
    EXPECT_TRUE(EsperarSaida(*nova, "Pedivia " PEDIVIA_VERSAO_SEGUINTE " em execução", saidaNova))
        << saidaNova.toStdString();
    EXPECT_TRUE(EsperarLog("Inicializando a aplicação - Pedivia: " PEDIVIA_VERSAO_SEGUINTE));
    auto vezes = [&](const std::string& linha) {
        int n = 0;
        // Counts the sandbox's output lines that hold the text; a line counts once however often
        // it holds it.
        for (const auto& l : sandbox.Saida()) n += l.find(linha) != std::string::npos;
        return n;
    };
    // Two version requests, one for each start: the updated program did ask.
    EXPECT_TRUE(teste::EsperarAte([&] { return vezes("GET /Pedivia/versao 200") == 2; }, 30s));
    // Leaves time for an unwanted second download to show; the single one belongs to the old
    // version.
    teste::Aguardar(1s);
    EXPECT_EQ(vezes("GET /Pedivia/Pedivia.zip 200"), 1);
    Encerrar(*nova);
}

// `--sincronizar`: one cycle on the terminal, after the schema upgrade that adds its columns.
TEST_F(ProcessoTeste, SincronizarRodaUmCicloNoTerminal) {
    auto p = Iniciar({"--sincronizar"});
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    QString saida = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_TRUE(saida.contains(" : Iniciado a Sincronização de dados entre bases\n")) << saida.toStdString();
    EXPECT_TRUE(saida.startsWith("[Sincronização] ")) << saida.toStdString();
    EXPECT_FALSE(saida.contains("Exportação")) << saida.toStdString();
    EXPECT_TRUE(saida.contains("A sincronização entre bases está desligada")) << saida.toStdString();

    const auto saidaLoja = Trabalho() / "para_loja_2";
    const auto entradaLoja = Trabalho() / "da_loja_2";
    std::filesystem::create_directories(entradaLoja);
    std::ofstream(entradaLoja / "05_03_2024_14_07_09_3MAT.json")
        << R"({"mat_001":3,"mat_003":"Suco de Laranja","mat_004":"S-3","mat_008":7.5})"
        << "\r\n";
    FBanco.Executar("UPDATE empresas SET sicronizacao_dados = true");
    FBanco.Executar(
        "INSERT INTO empresa_sincronizacao (descricao, pastasaida, pastaentrada) VALUES ('Loja 2', $1, $2)",
        {saidaLoja.string(), entradaLoja.string()});
    FBanco.Executar("INSERT INTO categoria (cat_001, cat_002) VALUES (12, 'Bebidas')");
    p = Iniciar({"--sincronizar"});
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    saida = QString::fromUtf8(p->readAllStandardOutput());
    EXPECT_TRUE(saida.contains(" : Exportando categoria 1 de 1\n")) << saida.toStdString();
    EXPECT_TRUE(saida.contains(" : Importando Material:  (Cadastro : 0) Suco de Laranja\n"))
        << saida.toStdString();
    ASSERT_TRUE(std::filesystem::is_directory(saidaLoja));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saidaLoja), {}), 1);
    EXPECT_TRUE(std::filesystem::exists(entradaLoja / "Importados" / "05_03_2024_14_07_09_3MAT.json"));
    EXPECT_EQ(FBanco.ConsultarValor("SELECT mat_008 FROM materiais WHERE mat_004 = 'S-3'"), "7.50");
    EXPECT_NE(FTrabalho.LerLog("SINCRONIZACAO\\").find(" - Exportando categoria 1 de 1"), std::string::npos);

    teste::EscreverConfigIni(Programa(), FBanco.host(), "banco_que_nao_existe");
    p = Iniciar({"--sincronizar"});
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 1);
    EXPECT_TRUE(p->readAllStandardError().contains("banco_que_nao_existe"));
}

// The running program synchronises on its own at every interval while the switch is on.
TEST_F(ProcessoTeste, SemJanelaSincronizaACadaIntervalo) {
    const auto saidaLoja = Trabalho() / "para_loja_2";
    auto p = Iniciar({"--headless", "--intervalo-sincronizacao=300"});
    QByteArray saida;
    ASSERT_TRUE(EsperarSaida(*p, "em execução", saida));
    FBanco.Executar("INSERT INTO empresa_sincronizacao (descricao, pastasaida) VALUES ('Loja 2', $1)",
                    {saidaLoja.string()});
    FBanco.Executar("INSERT INTO categoria (cat_001, cat_002) VALUES (12, 'Bebidas')");
    // Several of the short intervals are meant to pass here with the switch off; the store's
    // folder, which the test never creates, must still not exist.
    teste::Aguardar(1s);
    EXPECT_FALSE(std::filesystem::exists(saidaLoja));
    FBanco.Executar("UPDATE empresas SET sicronizacao_dados = true");
    // The row is marked once it has been exported, so this waits for the export without a restart
    // after the switch was turned on.
    EXPECT_TRUE(teste::EsperarAte(
        [&] { return FBanco.ConsultarValor("SELECT sincronizado FROM categoria") == "1"; }, 30s))
        << FTrabalho.LerLog("SINCRONIZACAO\\");
    // A single file for the single category.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saidaLoja), {}), 1);
    Encerrar(*p);
}

}  // namespace
}  // namespace pedivia
