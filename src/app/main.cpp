// Pedivia: the integration service beside the point-of-sale. `pedivia` shows the window, `pedivia
// --headless` runs the same engine on the terminal, `pedivia --vincular-ifood` links the store to iFood
// on the terminal, `pedivia --ecommerce-importar` imports the e-commerce site's new orders once,
// `pedivia --enviar-vendas` and `--enviar-produtos` run one dashboard upload, `pedivia --sincronizar`
// runs one inter-store synchronisation cycle on the terminal.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/argumentos.h"
#include "app/comandos_terminal.h"
#include "app/console.h"
#include "app/engine.h"
#include "app/instancia_unica.h"
#include "app/sincronizacao_terminal.h"
#include "app/ui/modo_janela.h"
#include "app/ui/tradutor_dialogos.h"
#include "common/funcoes_ifood.h"
#include "db/dm.h"

namespace {

constexpr const char* SemTela =
    "Erro: não há tela para abrir a janela (DISPLAY ou WAYLAND_DISPLAY não definido ou inacessível).\n"
    "Para rodar sem janela: pedivia --headless\n";

// Whether a window can be tried: a display is named, or Qt's platform is chosen (offscreen, say).
bool TelaNomeada() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// While the window's platform starts: a display that cannot be reached ends the program with the
// message above instead of Qt's abort, and the platform plugin's own complaints stay out of the way.
QtMessageHandler FTratadorAnterior = nullptr;
void TratarMensagemDaPlataforma(QtMsgType tipo, const QMessageLogContext& contexto, const QString& mensagem) {
    if (tipo == QtFatalMsg) {
        std::fputs(SemTela, stderr);
        std::_Exit(1);
    }
    if (contexto.category && QByteArray(contexto.category).startsWith("qt.qpa")) return;
    if (FTratadorAnterior)
        FTratadorAnterior(tipo, contexto, mensagem);
    else
        std::fprintf(stderr, "%s\n", mensagem.toLocal8Bit().constData());
}

std::optional<std::string> TextoOpcional(const std::optional<QString>& valor) {
    if (!valor) return std::nullopt;
    return valor->toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pedivia;

    QStringList linha;
    for (int i = 0; i < argc; ++i) linha << QString::fromLocal8Bit(argv[i]);
    const TArgumentos argumentos = LerArgumentos(linha);
    if (!argumentos.desconhecidos.isEmpty() || !argumentos.invalidos.isEmpty()) {
        for (const QString& a : argumentos.desconhecidos)
            std::fprintf(stderr, "Erro: opção desconhecida: %s\n", a.toLocal8Bit().constData());
        for (const QString& motivo : argumentos.invalidos)
            std::fprintf(stderr, "Erro: %s\n", motivo.toLocal8Bit().constData());
        std::fputs(TextoUso().c_str(), stderr);
        return 2;
    }
    if (argumentos.ajuda) {
        std::fputs(TextoUso().c_str(), stdout);
        return 0;
    }
    if (argumentos.versao) {
        std::printf("Pedivia %s\n", GetFileVersion().c_str());
        return 0;
    }

    // A setting the connection cannot use is refused before anything starts.
    try {
        PortaBancoConfigurada();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Erro: %s\n", e.what());
        return 1;
    }

    // The linking dialogue, the e-commerce import, the dashboard uploads and the synchronisation cycle are
    // short tasks of their own beside a running instance (which keeps its iFood tokens until it is
    // restarted).
    if (argumentos.vincularIfood) return VincularIfoodNoTerminal();
    if (argumentos.ecommerceImportar) return ImportarEcommerceNoTerminal();
    if (argumentos.enviarVendas)
        return EnviarVendasNoTerminal(argumentos.manual, TextoOpcional(argumentos.de),
                                      TextoOpcional(argumentos.ate));
    if (argumentos.enviarProdutos) return EnviarProdutosNoTerminal();
    if (argumentos.sincronizar) return SincronizarNoTerminal();

    std::unique_ptr<QCoreApplication> app;
    if (argumentos.headless) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        if (!TelaNomeada()) {
            std::fputs(SemTela, stderr);
            return 1;
        }
        FTratadorAnterior = qInstallMessageHandler(TratarMensagemDaPlataforma);
        app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(FTratadorAnterior);
    }
    app->setApplicationName("Pedivia");
    app->setApplicationVersion(QString::fromStdString(GetFileVersion()));

    // A second start hands over to the running instance before anything else happens.
    TInstanciaUnica instancia;
    if (instancia.Assumir(argumentos.todos, argumentos.reiniciar) ==
        TInstanciaUnica::TResultado::OutraEmExecucao) {
        std::puts("Pedivia já está em execução");
        return 0;
    }

    TTradutorDialogos tradutor;
    app->installTranslator(&tradutor);
    TFuncoesIFood::DefinirEncerramento([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit); });

    TIntervalos intervalos;
    if (argumentos.intervaloIfood) intervalos.tmrIFoodSite = *argumentos.intervaloIfood;
    if (argumentos.atrasoTarefas) intervalos.TarefaAdiada = *argumentos.atrasoTarefas;
    if (argumentos.intervaloVitrinet) intervalos.TmrVitrinet = *argumentos.intervaloVitrinet;
    if (argumentos.intervaloEventosVitrinet)
        intervalos.TmrVitrinet_Eventos = *argumentos.intervaloEventosVitrinet;
    intervalos.TmrEnviarVendas = argumentos.intervaloVendas;
    if (argumentos.intervaloSincronizacao) intervalos.tmrSincronizacao = *argumentos.intervaloSincronizacao;
    Engine engine(intervalos);
    if (argumentos.headless) return ExecutarSemJanela(*app, engine, instancia);
    return ExecutarComJanela(static_cast<QApplication&>(*app), engine, instancia);
}
