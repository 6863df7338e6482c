#pragma once
// The engine: the thread on which all of the program's work runs. It owns the data module (the one
// database connection), the timers and the deferred jobs, and runs them one at a time on its own event
// loop, so that the shared queries are never used by two pieces of work at once. The window and the
// headless console only show what it reports through its signals and its two log panels.
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/inicializacao.h"
#include "app/janela_atualizador_sinal.h"
#include "app/painel_sinal.h"
#include "app/thread_eventos.h"
#include "common/funcoes_ifood.h"
#include "db/dm.h"
#include "db/trava_importacao.h"

namespace pedivia {

// The program's four-part file version, as the window shows it and the database records it.
std::string GetFileVersion();

// The status line's words on the iFood orders that keep failing to import: how many, and why the
// newest failed.
std::string TextoPedidosNaoIntegrados(int quantidade, const std::string& motivo);

// Intervals of the engine's own timers and of the deferred job; tests shorten them.
struct TIntervalos {
    std::chrono::milliseconds Timer3{5000};
    std::chrono::milliseconds TarefaAdiada{5000};
    std::chrono::milliseconds tmrIFoodSite{30000};
    std::chrono::milliseconds TmrTocaPedidos{10000};
    std::chrono::milliseconds TmrVitrinet{20000};
    std::chrono::milliseconds TmrVitrinet_Eventos{5000};
    std::chrono::milliseconds tmrEnvioBkpFtp{10000};
    // Replaces the dashboard upload's interval of EMPRESAS.TEMPO_ENVIAR_VENDA.
    std::optional<std::chrono::milliseconds> TmrEnviarVendas{};
    std::chrono::milliseconds tmrSincronizacao{300000};
    // The wait before start-up steps that did not go through are tried again.
    std::chrono::milliseconds RetentativaInicio{10000};
};

// How a timer treats itself around its handler.
enum class TDisciplina {
    Periodico,  // off while the handler works, on again afterwards (also after a failure)
    UmaVez,     // off for good once it has fired
};

class Engine;
class TCicloIfood;
class TCicloVitrinet;
class TConfigECommerce;
class TEnvioDashboard;
class TGatilhosBackup;
class TIntegracaoEcommerce;
class TTarefaSincronizacao;

// One timer of the engine. Created, switched and fired on the engine thread only.
class TTimerMotor : public QObject {
    Q_OBJECT
public:
    TTimerMotor(Engine& engine, std::string nome, std::chrono::milliseconds intervalo, TDisciplina disciplina,
                std::function<void()> trabalho);

    const std::string& Nome() const { return FNome; }
    void Ligar();
    void Desligar();
    bool Ligado() const;

private:
    void Disparou();

    Engine& FEngine;
    std::string FNome;
    TDisciplina FDisciplina;
    std::function<void()> FTrabalho;
    QTimer FTimer;
};

class Engine : public QObject {
    Q_OBJECT
public:
    // The program's engine: the data module reads its connection from the local settings when it opens.
    explicit Engine(TIntervalos intervalos = {});
    // An engine on a given connection (tests); the local settings are not read.
    explicit Engine(TParametrosConexao parametros, TIntervalos intervalos = {});
    ~Engine() override;

    // Starts the engine thread with the timers that run from the start.
    void Iniciar();
    // Opens the program on the engine thread: the data module's connection, then the start-up sequence.
    // Emits AberturaConcluida after the first attempt, whether the start-up went through or stopped at
    // a failure. Steps that failed are tried again every RetentativaInicio until they go through (a
    // database that is not ready yet: EstadoBanco); then the rest of the start-up follows in its order
    // and the iFood and pending-order timers start.
    void Abrir();
    // Whether every start-up step has gone through.
    bool Iniciado() const { return FInicio.Concluida(); }
    // Finishes the work in progress, frees what the engine owns and ends its thread; returns once the
    // thread is gone. Called on the thread that created the engine; keeps that thread's events flowing
    // while it waits.
    void Parar();

    // The data module; used on the engine thread only.
    TDM& DM() { return *FDM; }
    // The parameters of the data module's connection, for a window with a connection of its own. Any
    // thread.
    TParametrosConexao ParametrosConexao() const;
    IPainelLog* PainelIfood() { return &FPainelIfood; }
    IPainelLog* PainelVitrinet() { return &FPainelVitrinet; }
    TPainelSinal& SinalIfood() { return FPainelIfood; }
    TPainelSinal& SinalVitrinet() { return FPainelVitrinet; }
    // The automatic updater's window, as the window or the console shows it.
    TJanelaAtualizadorSinal& JanelaAtualizador() { return FJanelaAtualizador; }

    // Adds a timer whose handler runs on the engine thread under the engine's failure handling.
    // Callable from any thread; the timer belongs to the engine.
    TTimerMotor* CriarTimer(std::string nome, std::chrono::milliseconds intervalo, bool ligado,
                            TDisciplina disciplina, std::function<void()> trabalho);
    // A timer by name, or nullptr. Engine thread only.
    TTimerMotor* Timer(const std::string& nome) const;

    // A deferred job: the work runs on the engine thread once the job's delay has passed, after any
    // work in progress. Nothing waits for it. Callable from any thread.
    void AgendarTarefa(std::function<void()> trabalho);
    // A user's action (a menu item): runs on the engine thread as soon as it is free. Any thread.
    void ExecutarAcao(std::function<void()> trabalho);

    // Adds or removes the start-up entry, given the menu item's caption; reports the new caption.
    void IniciarAutomaticamente(const std::string& legendaAtual);
    // Links the store to its iFood merchant account through the process's prompt ("Vincular app -
    // Ifood").
    void VincularApp();
    // "Negociações iFood": the iFood negotiations that wait for the store are asked through the process's
    // prompt on a thread of their own, so that the engine goes on working while the operator thinks,
    // and each answer is sent to iFood on the engine thread. Asked again, while the questions of an
    // earlier call are still open, it asks once those are done. Any thread.
    void PerguntarNegociacoesIfood();
    // The manual iFood test ("Teste Ifood"): imports the order of the test file with the iFood, Timer3
    // and pending-order timers off, and switches them on again afterwards.
    void TesteIntegracaoIFood();
    // Plays the pending-order sound once, when its file exists (the window plays it; headless is
    // silent).
    void ToqueIfood();
    // "Teste Tavu Web": one partner import at once, whether or not the integration is switched on.
    void TesteTavuWeb();
    // "Teste Eventos": one pass over the partner's command queue, then the 5-second queue timer runs
    // from here on, also when the integration is switched off.
    void TesteEnvento();
    // "Fazer Backup DropBox": a Dropbox backup now, whether or not a register was closed.
    void FazerBackupDropBox();

    // Runs one piece of work under the failure handling: an exception is logged (a database error is
    // also reported through ErroBanco) and goes no further. Answers false, without running it, when
    // called inside other work; the caller tries again later.
    bool Executar(const std::function<void()>& trabalho);

    const TIntervalos& Intervalos() const { return FIntervalos; }

signals:
    void TextoVersao(const QString& texto);
    void TituloJanela(const QString& titulo);
    void LegendaIniciarAuto(const QString& legenda);
    // Timer3: hide the window to the notification area.
    void Minimizar();
    // A database error for the database error dialog.
    void ErroBanco(const QString& mensagem);
    void AberturaConcluida();
    // The iFood store status for the status line.
    void StatusIfood(const QString& status);
    // While the start-up waits for the database: "Aguardando o banco de dados: <reason>", at every try;
    // an empty text once it went through after waiting.
    void EstadoBanco(const QString& texto);
    // How many iFood orders have failed to import in three cycles in a row, and why the newest failed
    // (0 and empty when none); when either changes.
    void PedidosNaoIntegradosIfood(int quantidade, const QString& motivo);
    // One of those orders, announced once (the tray balloon).
    void AvisoPedidoIfood(const QString& aviso);
    // A negotiation iFood has just opened for one of the store's orders: what is asked, by when and
    // what happens without an answer (the notification area; the terminal's question when headless).
    void NegociacaoIfood(const QString& aviso);
    // Play this sound file once.
    void TocarSom(const QString& arquivo);
    // A folder of logs or order files that cannot be written ("Não foi possível gravar em <pasta>:
    // <motivo>"), or that works again; for the status line. From any thread.
    void AvisoGravacao(const QString& aviso);

private:
    void CriarTimersIniciais();
    void AbrirNoMotor();
    // The start-up steps, in their fixed order.
    void FormCreate();
    // Runs the pending start-up steps; schedules another try when one fails.
    void TentarInicio();
    void AguardarBanco(const std::string& motivo, bool mostrarDialogo);
    void IniciarCicloIfood();
    // Whether this installation imports the store's orders now: it holds the store's import lock on the
    // engine's connection, or takes it. While another installation holds it, the panel hears who once
    // (and again when that changes), as does the log; taking over is said too.
    bool ImportacaoLiberada(IPainelLog* painel);
    void tmrIFoodSiteTimer();
    void TmrTocaPedidosTimer();
    // The partner start-up step: its two timers, running when the integration is switched on.
    void IniciarVitrinet();
    void IniciarBackups();
    void IniciarEnvioDashboard();
    void TimerAtualizacaoTimer();
    void IniciarSincronizacao();
    // Runs the work under the failure handling once the engine is free.
    void Rodar(std::function<void()> trabalho);
    // Runs the action at once, or after the work in progress when called inside it.
    void QuandoLivre(std::function<void()> acao);
    void Desligar();

    TIntervalos FIntervalos;
    std::unique_ptr<TDM> FDM;
    mutable std::mutex FTravaParametros;
    TParametrosConexao FParametrosConexao;  // a copy of the data module's, under FTravaParametros
    bool FLerConfiguracao;
    std::unique_ptr<TFuncoesIFood> FFuncao;
    std::unique_ptr<TCicloIfood> FCicloIfood;
    std::unique_ptr<TCicloVitrinet> FCicloVitrinet;
    std::unique_ptr<TGatilhosBackup> FGatilhosBackup;
    // The e-commerce start-up step's objects; nothing of the engine starts an import with them.
    std::unique_ptr<TIntegracaoEcommerce> FEcommerce;
    std::unique_ptr<TConfigECommerce> FECommerceConf;
    // The periodic dashboard upload, while the switch is on; its worker has a connection of its own.
    std::unique_ptr<TEnvioDashboard> FEnvioDashboard;
    std::unique_ptr<TTarefaSincronizacao> FSincronizacao;
    bool FEsquemaAtualizado = false;  // the schema upgrade of this start went through
    // The way back to the engine for threads that outlive it; closed when the engine stops.
    struct TCanalMotor;
    std::shared_ptr<TCanalMotor> FCanal;
    bool FPerguntandoNegociacoes = false;  // an asker thread is open
    bool FNovasNegociacoes = false;        // asked for again meanwhile
    // The asker thread: it uses the process's prompt, so Parar waits for it before the prompt goes.
    std::future<void> FPerguntador;
    void PerguntasNegociacoesConcluidas();
    TInicializacao FInicio;
    bool FAguardandoBanco = false;       // the start-up is waiting for the database
    bool FDialogoBancoMostrado = false;  // the database error dialog has told of this wait
    std::string FUltimaFalhaInicio;
    TPainelSinal FPainelIfood;
    TPainelSinal FPainelVitrinet;
    TJanelaAtualizadorSinal FJanelaAtualizador;
    std::unique_ptr<TTravaImportacao> FTravaImportacao;
    std::string FAvisoTrava;                          // what the log last heard of the lock; empty: held
    std::map<IPainelLog*, std::string> FAvisosTrava;  // what each panel last heard of it
    std::map<std::string, TTimerMotor*> FTimers;
    bool FOcupado = false;
    TThreadEventos FThread{"engine"};
};

}  // namespace pedivia
