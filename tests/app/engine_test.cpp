// The engine's timers and deferred jobs: work runs on the engine thread, one piece at a time, and a
// failure is logged without stopping the timer that raised it.
#include "app/engine.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apoio_app.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using teste::TBancoTeste;
using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::duration d) {
    return std::chrono::duration<double>(d).count();
}

class EngineTeste : public ::testing::Test {
protected:
    void SetUp() override { teste::AppTeste(); }

    teste::TPastaTrabalhoTeste FTrabalho;
    TBancoTeste FBanco;
};

// What the engine says of the database while it starts: its status lines, in order, and how many
// times it opened the error dialog.
class TAvisosBanco {
public:
    explicit TAvisosBanco(Engine& engine) {
        QObject::connect(&engine, &Engine::ErroBanco, [this](const QString&) { ++erros; });
        QObject::connect(&engine, &Engine::EstadoBanco, [this](const QString& texto) {
            std::lock_guard<std::mutex> t(FTrava);
            FEstados.push_back(texto.toStdString());
        });
    }
    std::vector<std::string> Estados() const {
        std::lock_guard<std::mutex> t(FTrava);
        return FEstados;
    }

    std::atomic<int> erros{0};

private:
    mutable std::mutex FTrava;
    std::vector<std::string> FEstados;
};

// One run of a handler: when it started and ended, and on which thread.
struct TExecucaoTarefa {
    Relogio::time_point inicio, fim;
    QThread* thread;
};

struct TCasoFalha {
    const char* nome;
    bool erroDeBanco;
    const char* linhaEsperada;  // the start of the main log's line
};

void PrintTo(const TCasoFalha& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class FalhaNoHandler : public EngineTeste, public ::testing::WithParamInterface<TCasoFalha> {};

TEST_P(FalhaNoHandler, FicaRegistradaEOTimerVoltaNoProximoIntervalo) {
    const TCasoFalha caso = GetParam();
    const auto intervalo = 300ms;
    Engine engine(teste::ParametrosTeste(FBanco));
    std::atomic<int> errosBanco{0};
    QObject::connect(&engine, &Engine::ErroBanco, [&](const QString&) { ++errosBanco; });
    std::mutex trava;
    std::vector<TExecucaoTarefa> execucoes;
    engine.Iniciar();
    engine.CriarTimer("tmrTeste", intervalo, true, TDisciplina::Periodico, [&] {
        TExecucaoTarefa e{Relogio::now(), {}, QThread::currentThread()};
        size_t ordem;
        {
            std::lock_guard<std::mutex> t(trava);
            ordem = execucoes.size();
        }
        auto registrar = [&] {
            e.fim = Relogio::now();
            std::lock_guard<std::mutex> t(trava);
            execucoes.push_back(e);
        };
        if (ordem == 0) {
            registrar();
            if (!caso.erroDeBanco) throw std::runtime_error("falha de teste");
            engine.DM().qry.SQL("select * from tabela_que_nao_existe");
            engine.DM().qry.Open();
        }
        // The connection still serves after the failed statement.
        engine.DM().qry.SQL("select 1 as um");
        engine.DM().qry.Open();
        registrar();
    });

    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            std::lock_guard<std::mutex> t(trava);
            return execucoes.size() >= 3;
        },
        10s));
    engine.Parar();

    const std::string log = FTrabalho.LerLog();
    EXPECT_EQ(teste::Ocorrencias(log, std::string(" - ") + caso.linhaEsperada), 1) << log;
    if (caso.erroDeBanco) {
        EXPECT_NE(log.find("tabela_que_nao_existe"), std::string::npos) << log;
        EXPECT_EQ(errosBanco.load(), 1);
    } else {
        EXPECT_NE(log.find("Erro de integração: falha de teste"), std::string::npos) << log;
        EXPECT_EQ(errosBanco.load(), 0);
    }
    std::lock_guard<std::mutex> t(trava);
    for (const TExecucaoTarefa& e : execucoes) EXPECT_NE(e.thread, QThread::currentThread());
    // The next run counts its interval from the end of the failed one.
    EXPECT_GE(Segundos(execucoes[1].inicio - execucoes[0].fim), Segundos(intervalo) * 0.9);
}

INSTANTIATE_TEST_SUITE_P(Engine, FalhaNoHandler,
                         ::testing::Values(TCasoFalha{"Comum", false, "Erro de integração: "},
                                           TCasoFalha{"Banco", true, "Erro de banco de dados: "}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EngineTeste, TimerDeUmaVezNaoVoltaDepoisDeFalhar) {
    Engine engine(teste::ParametrosTeste(FBanco));
    std::atomic<int> vezes{0};
    engine.Iniciar();
    engine.CriarTimer("tmrUmaVez", 100ms, true, TDisciplina::UmaVez, [&] {
        ++vezes;
        throw std::runtime_error("uma vez");
    });
    teste::Aguardar(800ms);
    engine.Parar();
    EXPECT_EQ(vezes.load(), 1);
}

TEST_F(EngineTeste, TarefaAdiadaRodaCincoSegundosDepoisNoMotorEForaDeOutroTrabalho) {
    Engine engine(teste::ParametrosTeste(FBanco));
    engine.Iniciar();
    std::atomic<bool> dentroDoHandler{false};
    std::atomic<bool> rodouDentro{false};
    std::mutex trava;
    std::optional<TExecucaoTarefa> tarefa, handler;

    const auto inicio = Relogio::now();
    // A handler that keeps events flowing while it works (as a repainting panel would) and is still at
    // work when the job falls due.
    engine.CriarTimer("tmrLongo", 4500ms, true, TDisciplina::UmaVez, [&] {
        TExecucaoTarefa e{Relogio::now(), {}, QThread::currentThread()};
        dentroDoHandler = true;
        while (Relogio::now() - e.inicio < 1200ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        dentroDoHandler = false;
        e.fim = Relogio::now();
        std::lock_guard<std::mutex> t(trava);
        handler = e;
    });
    engine.AgendarTarefa([&] {
        rodouDentro = dentroDoHandler.load();
        std::lock_guard<std::mutex> t(trava);
        tarefa = TExecucaoTarefa{Relogio::now(), Relogio::now(), QThread::currentThread()};
    });
    QThread* threadMotor = engine.thread();

    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            std::lock_guard<std::mutex> t(trava);
            return tarefa.has_value();
        },
        10s));
    engine.Parar();

    std::lock_guard<std::mutex> t(trava);
    ASSERT_TRUE(handler.has_value());
    EXPECT_FALSE(rodouDentro.load());
    EXPECT_GE(tarefa->inicio, handler->fim);
    EXPECT_EQ(tarefa->thread, threadMotor);
    EXPECT_NE(tarefa->thread, QThread::currentThread());
    EXPECT_GE(Segundos(tarefa->inicio - inicio), 4.9);
}

TEST_F(EngineTeste, TarefaAdiadaSemOutroTrabalhoRodaEmCincoSegundos) {
    Engine engine(teste::ParametrosTeste(FBanco));
    engine.Iniciar();
    std::atomic<bool> rodou{false};
    std::atomic<QThread*> thread{nullptr};
    const auto inicio = Relogio::now();
    Relogio::time_point momento;
    engine.AgendarTarefa([&] {
        momento = Relogio::now();
        thread = QThread::currentThread();
        rodou = true;
    });
    teste::Aguardar(4500ms);
    EXPECT_FALSE(rodou.load());
    ASSERT_TRUE(teste::EsperarAte([&] { return rodou.load(); }, 3s));
    engine.Parar();
    EXPECT_LT(Segundos(momento - inicio), 5.8);
    EXPECT_NE(thread.load(), QThread::currentThread());
}

TEST_F(EngineTeste, FalhaDeTarefaAdiadaFicaRegistrada) {
    TIntervalos intervalos;
    intervalos.TarefaAdiada = 200ms;
    Engine engine(teste::ParametrosTeste(FBanco), intervalos);
    engine.Iniciar();
    std::atomic<bool> rodou{false};
    engine.AgendarTarefa([&] {
        rodou = true;
        throw std::runtime_error("tarefa falhou");
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return rodou.load(); }, 3s));
    engine.Parar();
    const std::string log = FTrabalho.LerLog();
    EXPECT_NE(log.find("Erro de integração: tarefa falhou"), std::string::npos) << log;
}

// A restaurant PC booting: Pedivia starts before the point of sale's server takes connections. The
// start-up waits and tries again, shows why in the status line, opens the error dialog once, and once
// the database answers the start-up goes on and the timers run.
TEST_F(EngineTeste, InicioEsperaOBancoETentaDeNovoAteConseguir) {
    FBanco.PermitirConexoes(false);
    Engine engine(teste::ParametrosTeste(FBanco), TIntervalos{.RetentativaInicio = 300ms});
    TAvisosBanco avisos(engine);
    engine.Iniciar();
    engine.Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return avisos.Estados().size() >= 3; }, 30s)) << "tries again";
    std::atomic<int> ligados{-1};
    engine.ExecutarAcao([&] {
        ligados = engine.Timer("tmrIFoodSite")->Ligado() + engine.Timer("TmrTocaPedidos")->Ligado() +
                  engine.Timer("tmrEnvioBkpFtp")->Ligado();
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return ligados.load() >= 0; }, 10s));
    EXPECT_EQ(ligados.load(), 0) << "nothing runs before the start-up went through";
    std::atomic<bool> avisado{false};
    QObject::connect(&engine.SinalIfood(), &TPainelSinal::Linha, [&](const QString& linha) {
        if (linha.contains("Backup DropBox não iniciado: a inicialização ainda não foi concluída"))
            avisado = true;
    });
    engine.ExecutarAcao([&] { engine.FazerBackupDropBox(); });
    EXPECT_TRUE(teste::EsperarAte([&] { return avisado.load(); }, 10s))
        << "a manual backup says why none started";

    FBanco.PermitirConexoes(true);
    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            const std::vector<std::string> estados = avisos.Estados();
            return !estados.empty() && estados.back().empty();
        },
        30s));
    ligados = -1;
    engine.ExecutarAcao([&] {
        ligados = engine.Iniciado() + engine.Timer("tmrIFoodSite")->Ligado() +
                  engine.Timer("TmrTocaPedidos")->Ligado() + engine.Timer("tmrEnvioBkpFtp")->Ligado();
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return ligados.load() >= 0; }, 10s));
    engine.Parar();
    EXPECT_EQ(ligados.load(), 4);

    EXPECT_EQ(avisos.erros.load(), 1) << "the dialog opens once, not at every try";
    const std::vector<std::string> estados = avisos.Estados();
    for (size_t i = 0; i + 1 < estados.size(); ++i)
        EXPECT_EQ(estados[i].rfind("Aguardando o banco de dados: ", 0), 0u) << estados[i];
    EXPECT_NE(estados.front().find("not currently accepting connections"), std::string::npos)
        << estados.front();
    const std::string log = FTrabalho.LerLog();
    EXPECT_EQ(teste::Ocorrencias(log, "Erro de banco de dados: "), 1) << log;
    EXPECT_EQ(teste::Ocorrencias(log, "Inicializando a aplicação - Pedivia: "), 1) << log;
    EXPECT_EQ(teste::Ocorrencias(log, "Banco de dados disponível: inicialização concluída"), 1) << log;
    EXPECT_EQ(FBanco.ConsultarValor("select count(*) from information_schema.tables where table_name = "
                                    "'eventos_vitrinet'"),
              "1")
        << "the schema upgrade ran once the database answered";
}

// A backup schedule that is not one costs the run its FTP backups: the start-up goes on, the timers
// start and the manual Dropbox backup stays at hand.
TEST_F(EngineTeste, HorarioDeBackupInvalidoNaoSeguraOInicio) {
    FBanco.Executar("INSERT INTO empresas (emp_001, emp_003, horario_bkp) VALUES (1, 'Loja', '02:30')");
    Engine engine(teste::ParametrosTeste(FBanco), TIntervalos{.RetentativaInicio = 300ms});
    std::atomic<bool> aberta{false};
    QObject::connect(&engine, &Engine::AberturaConcluida, [&] { aberta = true; });
    engine.Iniciar();
    engine.Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return aberta.load(); }, 30s));
    std::atomic<int> ligados{-1};
    engine.ExecutarAcao([&] {
        ligados = engine.Iniciado() + engine.Timer("tmrIFoodSite")->Ligado() +
                  engine.Timer("tmrEnvioBkpFtp")->Ligado();
    });
    ASSERT_TRUE(teste::EsperarAte([&] { return ligados.load() >= 0; }, 10s));
    engine.Parar();
    EXPECT_EQ(ligados.load(), 3);
    const std::string log = FTrabalho.LerLog();
    const std::string linha = "Erro de integração: horario_bkp inválido, nenhum backup FTP nesta execução: ";
    EXPECT_EQ(teste::Ocorrencias(log, linha), 1) << log;
}

// A terminal of the point of sale has VENDA open in a transaction while Pedivia starts and its upgrade
// must alter that table. The terminals' next queries of VENDA do not queue behind the upgrade for
// longer than its lock timeout, no dialog opens for it, and once the terminal's transaction ends the
// upgrade completes and the start-up goes on.
TEST_F(EngineTeste, InicioComAVendaEmUsoNaoSeguraOCaixa) {
    teste::TSessaoBanco caixa1(FBanco), caixa2(FBanco);
    caixa1.Executar("BEGIN; SELECT count(*) FROM venda");
    Engine engine(teste::ParametrosTeste(FBanco), TIntervalos{.RetentativaInicio = 300ms});
    TAvisosBanco avisos(engine);
    engine.Iniciar();
    engine.Abrir();
    ASSERT_TRUE(FBanco.EsperarBloqueio()) << "the upgrade waits for the terminal's lock";

    // Another terminal's query of the table, while the first terminal still holds it.
    std::atomic<bool> respondeu{false};
    const auto inicio = Relogio::now();
    Relogio::time_point fim;
    std::thread consulta([&] {
        caixa2.Executar("SELECT count(*) FROM venda");
        fim = Relogio::now();
        respondeu = true;
    });
    const bool aTempo = teste::EsperarAte([&] { return respondeu.load(); }, 30s);
    caixa1.Executar("COMMIT");  // frees the table, and a query still queued behind the upgrade
    consulta.join();
    ASSERT_TRUE(aTempo) << "the terminal's query waited for the upgrade, which waited for the other terminal";
    EXPECT_LT(Segundos(fim - inicio), Segundos(TempoEsperaBloqueio) + 10);

    std::atomic<int> iniciado{-1};
    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            engine.ExecutarAcao([&] { iniciado = engine.Iniciado(); });
            return teste::EsperarAte([&] { return iniciado.load() >= 0; }, 10s) && iniciado.exchange(-1) == 1;
        },
        60s))
        << "the upgrade completes once the table is free";
    engine.Parar();

    EXPECT_EQ(avisos.erros.load(), 0) << "a table in use opens no dialog";
    {
        const std::vector<std::string> estados = avisos.Estados();
        ASSERT_FALSE(estados.empty());
        EXPECT_EQ(
            estados.front().rfind("Aguardando o banco de dados: A atualização do banco de dados aguarda a "
                                  "tabela venda, em uso por outro programa",
                                  0),
            0u)
            << estados.front();
        EXPECT_TRUE(estados.back().empty());
    }
    EXPECT_EQ(
        FBanco.ConsultarValor("select count(*) from information_schema.columns where table_name = 'venda' "
                              "and column_name = 'pedido_ifood'"),
        "1");
}

}  // namespace
}  // namespace pedivia
