#include "app/engine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <stdexcept>
#include <utility>

#include "app/tarefa_sincronizacao.h"
#include "backup/gatilhos_backup.h"
#include "common/aviso_gravacao.h"
#include "common/configuracao.h"
#include "common/log_diario.h"
#include "common/painel_log.h"
#include "common/prompt.h"
#include "common/texto.h"
#include "dashboard/envio_dashboard.h"
#include "db/config_ecommerce.h"
#include "db/database.h"
#include "db/erro_banco.h"
#include "ecommerce/integracao_ecommerce.h"
#include "ifood/ciclo_ifood.h"
#include "ifood/ifood_vincular_app.h"
#include "ifood/pedidos_pendentes.h"
#include "partner/ciclo_vitrinet.h"
#include "platform/pastas.h"
#include "platform/versao_programa.h"
#include "updater/atualizador_automatico.h"

namespace pedivia {

namespace {

// How soon work that found the engine busy tries again.
constexpr std::chrono::milliseconds EsperaOcupado{100};
// The update check, shortly after the start-up.
constexpr std::chrono::milliseconds TempoTimerAtualizacao{300};

QString Texto(const std::string& s) {
    return QString::fromStdString(s);
}

const char* const LegendaRemover = "Remover Inicialização?";

}  // namespace

std::string GetFileVersion() {
    std::string versao(VersaoPrograma());
    const auto inicio = versao.find_first_not_of(" \t");
    const auto fim = versao.find_last_not_of(" \t");
    return inicio == std::string::npos ? std::string() : versao.substr(inicio, fim - inicio + 1);
}

std::string TextoPedidosNaoIntegrados(int quantidade, const std::string& motivo) {
    if (quantidade <= 0) return "Nenhum pedido do iFood aguardando integração";
    if (quantidade == 1) return "1 pedido do iFood aguardando integração: " + motivo;
    return std::to_string(quantidade) + " pedidos do iFood aguardando integração; o mais recente: " + motivo;
}

TTimerMotor::TTimerMotor(Engine& engine, std::string nome, std::chrono::milliseconds intervalo,
                         TDisciplina disciplina, std::function<void()> trabalho)
    : QObject(&engine),
      FEngine(engine),
      FNome(std::move(nome)),
      FDisciplina(disciplina),
      FTrabalho(std::move(trabalho)),
      FTimer(this) {
    FTimer.setInterval(intervalo);
    connect(&FTimer, &QTimer::timeout, this, &TTimerMotor::Disparou);
}

void TTimerMotor::Ligar() {
    FTimer.start();
}
void TTimerMotor::Desligar() {
    FTimer.stop();
}
bool TTimerMotor::Ligado() const {
    return FTimer.isActive();
}

void TTimerMotor::Disparou() {
    FTimer.stop();
    if (!FEngine.Executar(FTrabalho)) {
        QTimer::singleShot(EsperaOcupado, this, &TTimerMotor::Disparou);
        return;
    }
    if (FDisciplina == TDisciplina::Periodico) FTimer.start();
}

struct Engine::TCanalMotor {
    explicit TCanalMotor(Engine* e) : engine(e) {}
    std::mutex trava;
    Engine* engine;

    bool Aberto() {
        std::lock_guard bloqueio(trava);
        return engine != nullptr;
    }
    void Enviar(std::function<void(Engine&)> acao) {
        std::lock_guard bloqueio(trava);
        if (engine) engine->ExecutarAcao([e = engine, acao = std::move(acao)] { acao(*e); });
    }
    void Fechar() {
        std::lock_guard bloqueio(trava);
        engine = nullptr;
    }
};

Engine::Engine(TIntervalos intervalos)
    : FIntervalos(intervalos),
      FDM(std::make_unique<TDM>()),
      FParametrosConexao(FDM->conexao.Parametros()),
      FLerConfiguracao(true),
      FFuncao(std::make_unique<TFuncoesIFood>()),
      FCanal(std::make_shared<TCanalMotor>(this)),
      FPainelIfood("Ifood"),
      FPainelVitrinet("Tavu Web") {}

Engine::Engine(TParametrosConexao parametros, TIntervalos intervalos)
    : FIntervalos(intervalos),
      FDM(std::make_unique<TDM>(std::move(parametros))),
      FParametrosConexao(FDM->conexao.Parametros()),
      FLerConfiguracao(false),
      FFuncao(std::make_unique<TFuncoesIFood>()),
      FCanal(std::make_shared<TCanalMotor>(this)),
      FPainelIfood("Ifood"),
      FPainelVitrinet("Tavu Web") {}

Engine::~Engine() {
    Parar();
}

void Engine::Iniciar() {
    if (FThread.Rodando()) return;
    // Said once when it starts and once when it is over, from whichever thread wrote; orders go on.
    DefinirOuvinteGravacao([this](const std::string& aviso) {
        GravarLog(aviso);
        ExibirLog(PainelIfood(), aviso);
        emit AvisoGravacao(Texto(TextoDeUmaLinha(aviso)));
    });
    TfAtualizadorAutomatico::DefinirJanela(&FJanelaAtualizador);
    moveToThread(FThread.Iniciar().thread());
    QMetaObject::invokeMethod(this, &Engine::CriarTimersIniciais, Qt::QueuedConnection);
}

void Engine::Abrir() {
    QMetaObject::invokeMethod(this, &Engine::AbrirNoMotor, Qt::QueuedConnection);
}

void Engine::Parar() {
    FCanal->Fechar();
    if (!FThread.Rodando()) return;
    QThread* origem = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, origem] {
            QuandoLivre([this, origem] {
                Desligar();
                moveToThread(origem);
                FThread.Sair();
            });
        },
        Qt::QueuedConnection);
    // Work in progress may still hand panel lines or questions to this thread.
    auto manterEventos = [] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    while (!FThread.Aguardar(std::chrono::milliseconds(20))) manterEventos();
    // A question still open ends unanswered once the prompt is closing; a window's prompt answers on
    // this thread.
    if (!FPerguntador.valid()) return;
    while (FPerguntador.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) manterEventos();
    FPerguntador = {};  // joins its thread
}

void Engine::Desligar() {
    DefinirOuvinteGravacao({});
    // A backup in progress is stopped; its outcome, posted back, finds no triggers and is dropped.
    FGatilhosBackup.reset();
    TfAtualizadorAutomatico::Encerrar();
    TfAtualizadorAutomatico::DefinirJanela(nullptr);
    FSincronizacao.reset();
    for (auto& [nome, timer] : FTimers) delete timer;
    FTimers.clear();
    FEnvioDashboard.reset();
    FCicloIfood.reset();
    FCicloVitrinet.reset();
    FEcommerce.reset();
    FECommerceConf.reset();
    FFuncao.reset();
    FTravaImportacao.reset();
    FDM.reset();
}

// The iFood, pending-order and Dropbox trigger timers start once the start-up has gone through.
void Engine::CriarTimersIniciais() {
    CriarTimer("Timer3", FIntervalos.Timer3, true, TDisciplina::UmaVez, [this] { emit Minimizar(); });
    CriarTimer("tmrIFoodSite", FIntervalos.tmrIFoodSite, false, TDisciplina::Periodico,
               [this] { tmrIFoodSiteTimer(); });
    CriarTimer("TmrTocaPedidos", FIntervalos.TmrTocaPedidos, false, TDisciplina::Periodico,
               [this] { TmrTocaPedidosTimer(); });
    CriarTimer("tmrEnvioBkpFtp", FIntervalos.tmrEnvioBkpFtp, false, TDisciplina::Periodico, [this] {
        if (FGatilhosBackup) FGatilhosBackup->BackupDropBox(false);
    });
    CriarTimer("tmrInicializacao", FIntervalos.RetentativaInicio, false, TDisciplina::UmaVez,
               [this] { TentarInicio(); });
}

// The FTP backup schedule check first (it only hands a due backup to the worker), then the iFood cycle.
void Engine::tmrIFoodSiteTimer() {
    if (FGatilhosBackup) FGatilhosBackup->BkpFTP();
    if (FCicloIfood) FCicloIfood->PedidoIFoodVersaoMerchant();
}

// The backup start-up step: the triggers, with their worker, and the FTP schedule. The triggers exist
// once the schedule was read, so a retried step never leaves a second set behind.
void Engine::IniciarBackups() {
    TGatilhosBackup::TEngate engate;
    engate.NoMotor = [this](std::function<void()> fim) {
        QMetaObject::invokeMethod(
            this,
            [this, fim = std::move(fim)]() mutable {
                if (FGatilhosBackup) Rodar(std::move(fim));
            },
            Qt::QueuedConnection);
    };
    auto gatilhos = std::make_unique<TGatilhosBackup>(*FDM, PainelIfood(), std::move(engate));
    try {
        gatilhos->LerHorarioBackup();
    } catch (const EDatabaseError&) {
        throw;  // the step is tried again with the rest of the start-up
    } catch (const std::exception& e) {
        // The schedule is read once per run, so trying again would only hold the orders back with it.
        const std::string aviso =
            "Erro de integração: horario_bkp inválido, nenhum backup FTP nesta execução: ";
        GravarLog(aviso + e.what());
    }
    FGatilhosBackup = std::move(gatilhos);
}

void Engine::FazerBackupDropBox() {
    if (!FGatilhosBackup) {
        // The start-up has not reached the backups yet: the database is still being waited for.
        ExibirLog(PainelIfood(), "Backup DropBox não iniciado: a inicialização ainda não foi concluída");
        return;
    }
    FGatilhosBackup->BackupDropBox(true);
}

// The query needs the columns of the schema upgrade.
void Engine::TmrTocaPedidosTimer() {
    if (FEsquemaAtualizado && TemPedidosEmAprovacao(*FDM)) ToqueIfood();
}

// Once per start: the timer is off for good after this.
void Engine::TimerAtualizacaoTimer() {
    if (TfAtualizadorAutomatico::ExisteAtualizacao()) TfAtualizadorAutomatico::AtualizarVersao(true);
}

void Engine::ToqueIfood() {
    if (auto arquivo = ArquivoToqueIfood()) emit TocarSom(QString::fromStdString(arquivo->string()));
}

TParametrosConexao Engine::ParametrosConexao() const {
    std::lock_guard trava(FTravaParametros);
    return FParametrosConexao;
}

TTimerMotor* Engine::CriarTimer(std::string nome, std::chrono::milliseconds intervalo, bool ligado,
                                TDisciplina disciplina, std::function<void()> trabalho) {
    if (QThread::currentThread() != thread()) {
        TTimerMotor* criado = nullptr;
        QMetaObject::invokeMethod(
            this,
            [&] { criado = CriarTimer(std::move(nome), intervalo, ligado, disciplina, std::move(trabalho)); },
            Qt::BlockingQueuedConnection);
        return criado;
    }
    auto* timer = new TTimerMotor(*this, nome, intervalo, disciplina, std::move(trabalho));
    delete FTimers[nome];
    FTimers[nome] = timer;
    if (ligado) timer->Ligar();
    return timer;
}

TTimerMotor* Engine::Timer(const std::string& nome) const {
    auto it = FTimers.find(nome);
    return it == FTimers.end() ? nullptr : it->second;
}

void Engine::AgendarTarefa(std::function<void()> trabalho) {
    QMetaObject::invokeMethod(
        this,
        [this, trabalho = std::move(trabalho)]() mutable {
            QTimer::singleShot(
                FIntervalos.TarefaAdiada, this,
                [this, trabalho = std::move(trabalho)]() mutable { Rodar(std::move(trabalho)); });
        },
        Qt::AutoConnection);
}

void Engine::ExecutarAcao(std::function<void()> trabalho) {
    QMetaObject::invokeMethod(
        this, [this, trabalho = std::move(trabalho)]() mutable { Rodar(std::move(trabalho)); },
        Qt::QueuedConnection);
}

void Engine::Rodar(std::function<void()> trabalho) {
    QuandoLivre([this, trabalho = std::move(trabalho)] { Executar(trabalho); });
}

void Engine::QuandoLivre(std::function<void()> acao) {
    if (!FOcupado) {
        acao();
        return;
    }
    QTimer::singleShot(EsperaOcupado, this,
                       [this, acao = std::move(acao)]() mutable { QuandoLivre(std::move(acao)); });
}

bool Engine::Executar(const std::function<void()>& trabalho) {
    // A nested event loop inside work (a dialog, a pumping log panel) must not start other work.
    if (FOcupado) return false;
    FOcupado = true;
    try {
        trabalho();
    } catch (const EDatabaseError& e) {
        GravarLog(std::string("Erro de banco de dados: ") + e.what());
        emit ErroBanco(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        GravarLog(std::string("Erro de integração: ") + e.what());
    } catch (...) {
        GravarLog("Erro de integração: exceção desconhecida");
    }
    FOcupado = false;
    return true;
}

void Engine::AbrirNoMotor() {
    FormCreate();
    Executar([this] { TentarInicio(); });
    emit AberturaConcluida();
}

// The start-up steps, in their fixed order. The integrations add their own steps at their place in
// this order: the iFood and e-commerce objects after the start-up entry's caption, the backup schedule
// after the version stamp, the update check and the partner timers after the log pruning.
void Engine::FormCreate() {
    FInicio.Adicionar("endereços dos serviços", [this] {
        for (const TEnderecoRecusado& recusado : EnderecosRecusados()) {
            GravarLog(recusado.mensagem);
            const bool vitrinet = recusado.chave == TChaveConfiguracao::PartnerApi ||
                                  recusado.chave == TChaveConfiguracao::EcommerceUrl;
            ExibirLog(vitrinet ? PainelVitrinet() : PainelIfood(), recusado.mensagem);
        }
    });
    if (FLerConfiguracao) {
        FInicio.Adicionar("conexão com o banco de dados", [this] {
            // The parameters are set before the connection opens, so the workers' copy is taken
            // whether it opened or not.
            auto copiarParametros = [this] {
                std::lock_guard trava(FTravaParametros);
                FParametrosConexao = FDM->conexao.Parametros();
            };
            try {
                FDM->DataModuleCreate();
            } catch (const EDatabaseError&) {
                copiarParametros();
                throw;
            } catch (const std::exception& e) {
                // The settings could not be read: the connection keeps its initial parameters.
                if (IPrompt* prompt = Prompt()) prompt->Erro(e.what());
            }
            copiarParametros();
        });
    }
    FInicio.Adicionar("atualização do banco de dados", [this] {
        {
            TDataBase banco(*FDM);
            banco.ExecutarQuerys();
        }
        FEsquemaAtualizado = true;
    });
    FInicio.Adicionar("versão e início automático", [this] {
        emit TextoVersao(Texto("Versão : " + GetFileVersion()));
        emit LegendaIniciarAuto(TFuncoesIFood::ExisteInicializacao() ? "Inicio automatico"
                                                                     : "iniciar automaticamente?");
    });
    FInicio.Adicionar("integração iFood", [this] { IniciarCicloIfood(); });
    FInicio.Adicionar("integração e-commerce", [this] {
        FEcommerce = std::make_unique<TIntegracaoEcommerce>(*FDM, PainelVitrinet());
        FECommerceConf = std::make_unique<TConfigECommerce>(*FDM);
    });
    FInicio.Adicionar("título", [this] {
        const std::string titulo = "Pedivia: " + GetFileVersion();
        emit TituloJanela(Texto(titulo));
        GravarLog("Inicializando a aplicação - " + titulo);
    });
    FInicio.Adicionar("versão no banco de dados", [this] { GravarVersaoServidor(*FDM, GetFileVersion()); });
    FInicio.Adicionar("agenda dos backups", [this] { IniciarBackups(); });
    FInicio.Adicionar("limpeza dos logs", [] {
        for (const char* area : {"Logs\\IFOOD\\", "Logs\\MOTOBOY\\"})
            DeleteFileOld(PastaSemCaixa(PastaTrabalho(), area), 10, "txt");
    });
    FInicio.Adicionar("verificação de atualização", [this] {
        CriarTimer("TimerAtualizacao", TempoTimerAtualizacao, true, TDisciplina::UmaVez,
                   [this] { TimerAtualizacaoTimer(); });
    });
    FInicio.Adicionar("integração Tavu Web", [this] { IniciarVitrinet(); });
    FInicio.Adicionar("sincronização entre lojas", [this] { IniciarSincronizacao(); });
    FInicio.Adicionar("envio ao painel", [this] { IniciarEnvioDashboard(); });
}

void Engine::IniciarCicloIfood() {
    FCicloIfood = std::make_unique<TCicloIfood>(
        *FDM, PainelIfood(),
        TCicloIfood::TEngate{
            [this](TClienteIfood::TAcompanhamento acompanhamento) {
                AgendarTarefa([this, acompanhamento = std::move(acompanhamento)] {
                    if (FCicloIfood) acompanhamento(FCicloIfood->Cliente());
                });
            },
            [this](const std::string& status) { emit StatusIfood(Texto(TextoDeUmaLinha(status))); },
            [this](int quantidade, const std::string& motivo) {
                emit PedidosNaoIntegradosIfood(quantidade, Texto(TextoDeUmaLinha(motivo)));
            },
            [this](const std::string& aviso) { emit AvisoPedidoIfood(Texto(TextoDeUmaLinha(aviso))); },
            [this](const std::string& aviso) { emit NegociacaoIfood(Texto(TextoDeUmaLinha(aviso))); },
            [this] { return ImportacaoLiberada(PainelIfood()); }});
}

bool Engine::ImportacaoLiberada(IPainelLog* painel) {
    if (!FTravaImportacao) FTravaImportacao = std::make_unique<TTravaImportacao>(FDM->conexao);
    std::string aviso;
    try {
        if (!FTravaImportacao->Tomar()) aviso = FTravaImportacao->AvisoOcupada();
    } catch (const EDatabaseError&) {
        // Without the database nothing can be imported: the work goes on to fail at its own statements,
        // as it does with the database away, and the next cycle asks for the lock again.
        return true;
    }
    if (aviso.empty() && !FAvisoTrava.empty()) {
        const std::string assumiu = "Pedivia passou a integrar os pedidos desta loja";
        GravarLog(assumiu);
        for (const auto& [avisado, texto] : FAvisosTrava) ExibirLog(avisado, assumiu);
        FAvisosTrava.clear();
    }
    if (!aviso.empty() && aviso != FAvisoTrava) GravarLog(aviso);
    FAvisoTrava = aviso;
    if (aviso.empty()) return true;
    if (std::string& mostrado = FAvisosTrava[painel]; mostrado != aviso) {
        ExibirLog(painel, aviso);
        mostrado = aviso;
    }
    return false;
}

void Engine::TentarInicio() {
    try {
        FInicio.Continuar();
    } catch (const EDatabaseError& e) {
        // A table the point of sale holds is nothing for the operator to act on: no dialog for it.
        AguardarBanco(e.what(), e.SqlState() != "55P03");
        if (TTimerMotor* t = Timer("tmrInicializacao")) t->Ligar();
        return;
    } catch (const std::exception& e) {
        // Not the database: logged once per reason, and tried again all the same.
        if (e.what() != FUltimaFalhaInicio) GravarLog(std::string("Erro de integração: ") + e.what());
        FUltimaFalhaInicio = e.what();
        if (TTimerMotor* t = Timer("tmrInicializacao")) t->Ligar();
        return;
    }
    if (FAguardandoBanco) {
        FAguardandoBanco = false;
        FDialogoBancoMostrado = false;
        GravarLog("Banco de dados disponível: inicialização concluída");
        emit EstadoBanco(QString());
    }
    for (const char* nome : {"tmrIFoodSite", "TmrTocaPedidos", "tmrEnvioBkpFtp"})
        if (TTimerMotor* t = Timer(nome)) t->Ligar();
}

// The dialog and the log hear of the wait once (and of a new reason); the status line at every try.
void Engine::AguardarBanco(const std::string& motivo, bool mostrarDialogo) {
    if (mostrarDialogo && !FDialogoBancoMostrado) {
        FDialogoBancoMostrado = true;
        emit ErroBanco(QString::fromStdString(motivo));
    }
    if (!FAguardandoBanco || motivo != FUltimaFalhaInicio)
        GravarLog(std::string("Erro de banco de dados: ") + motivo);
    FAguardandoBanco = true;
    FUltimaFalhaInicio = motivo;
    std::string resumo = motivo.substr(0, motivo.find('\n'));
    emit EstadoBanco(Texto("Aguardando o banco de dados: " + TextoDeUmaLinha(resumo)));
}

void Engine::IniciarVitrinet() {
    FCicloVitrinet = std::make_unique<TCicloVitrinet>(
        *FDM, PainelVitrinet(),
        [this](std::function<void(TCicloVitrinet&)> tarefa) {
            AgendarTarefa([this, tarefa = std::move(tarefa)] {
                if (FCicloVitrinet) tarefa(*FCicloVitrinet);
            });
        },
        [this] { return ImportacaoLiberada(PainelVitrinet()); });
    const bool ativa = TCicloVitrinet::VitrinetAtivada(*FDM);
    CriarTimer("TmrVitrinet_Eventos", FIntervalos.TmrVitrinet_Eventos, ativa, TDisciplina::Periodico,
               [this] { FCicloVitrinet->TmrVitrinet_EventosTimer(); });
    CriarTimer("TmrVitrinet", FIntervalos.TmrVitrinet, ativa, TDisciplina::Periodico,
               [this] { FCicloVitrinet->TmrVitrinetTimer(); });
}

void Engine::TesteTavuWeb() {
    if (!FCicloVitrinet) throw std::runtime_error("a integração Tavu Web não foi iniciada");
    FCicloVitrinet->Vitrinet_Pedidos();
}

void Engine::TesteEnvento() {
    if (!FCicloVitrinet) throw std::runtime_error("a integração Tavu Web não foi iniciada");
    // The queue timer runs from here on whatever this pass did.
    struct LigarAoSair {
        TTimerMotor* timer;
        ~LigarAoSair() {
            if (timer) timer->Ligar();
        }
    } ligar{Timer("TmrVitrinet_Eventos")};
    FCicloVitrinet->TesteEnvento();
}

// The inter-store synchronisation runs beside the engine, on a thread and a connection of its own; it
// needs the columns of the schema upgrade.
void Engine::IniciarSincronizacao() {
    FSincronizacao =
        std::make_unique<TTarefaSincronizacao>(ParametrosConexao(), FIntervalos.tmrSincronizacao);
    FSincronizacao->Iniciar();
}

// The dashboard uploads run on their worker, so the timer's turn on the engine only starts one.
void Engine::IniciarEnvioDashboard() {
    const TAgendaDashboard agenda = LerAgendaDashboard(*FDM);
    if (!agenda.Ativo) return;
    FEnvioDashboard = std::make_unique<TEnvioDashboard>(ParametrosConexao(), agenda.ComProdutos);
    const std::chrono::milliseconds intervalo = FIntervalos.TmrEnviarVendas.value_or(agenda.Intervalo);
    CriarTimer("TmrEnviarVendas", intervalo, true, TDisciplina::Periodico,
               [this] { FEnvioDashboard->Disparar(); });
}

void Engine::IniciarAutomaticamente(const std::string& legendaAtual) {
    if (legendaAtual == LegendaRemover) {
        TFuncoesIFood::RemoverInicializacao();
        emit LegendaIniciarAuto("Iniciar automaticamente?");
        return;
    }
    const std::filesystem::path lancador = LancadorPrograma();
    // An installed package brings its desktop launcher, and its program folder is not the user's.
    if (lancador == ArquivoPrograma()) FFuncao->CreateShortcut(lancador);
    TFuncoesIFood::CriarInicializacao(lancador);
    emit LegendaIniciarAuto(LegendaRemover);
}

void Engine::VincularApp() {
    TIfoodVincularAPP vincular(*FDM, PainelIfood());
    vincular.GerarUserCode();
}

void Engine::PerguntarNegociacoesIfood() {
    ExecutarAcao([this] {
        IPrompt* prompt = Prompt();
        if (!FCicloIfood || !prompt) return;
        if (FPerguntandoNegociacoes) {
            FNovasNegociacoes = true;
            return;
        }
        auto perguntas = FCicloIfood->PerguntasNegociacoes();
        if (perguntas.empty()) {
            FCicloIfood->Cliente().ExibirLog("Nenhuma negociação do iFood aguardando resposta");
            return;
        }
        FPerguntandoNegociacoes = true;
        // The one before has told it is done; what is left of it ends at once.
        if (FPerguntador.valid()) FPerguntador.wait();
        auto perguntar = [canal = FCanal, prompt, perguntas = std::move(perguntas)] {
            for (const auto& pergunta : perguntas) {
                if (!canal->Aberto()) return;
                if (auto resposta = TCicloIfood::Perguntar(*prompt, pergunta))
                    canal->Enviar([resposta = *resposta](Engine& e) {
                        if (e.FCicloIfood) e.FCicloIfood->ResponderNegociacao(resposta);
                    });
            }
            canal->Enviar([](Engine& e) { e.PerguntasNegociacoesConcluidas(); });
        };
        FPerguntador = std::async(std::launch::async, std::move(perguntar));
    });
}

void Engine::PerguntasNegociacoesConcluidas() {
    FPerguntandoNegociacoes = false;
    if (std::exchange(FNovasNegociacoes, false)) PerguntarNegociacoesIfood();
}

void Engine::TesteIntegracaoIFood() {
    auto ligar = [this](bool ligado) {
        for (const char* nome : {"tmrIFoodSite", "Timer3", "TmrTocaPedidos"})
            if (TTimerMotor* t = Timer(nome)) ligado ? t->Ligar() : t->Desligar();
    };
    ligar(false);
    // On again whatever the test's outcome, so a bad test file never leaves the cycle off.
    try {
        if (!FCicloIfood) throw std::runtime_error("a integração iFood não foi iniciada");
        FCicloIfood->TesteMerchant(LerArquivoTesteIfood());
    } catch (...) {
        ligar(true);
        throw;
    }
    ligar(true);
}

}  // namespace pedivia
