// The window's web-partner side on Qt's offscreen platform: the "Tavu Web" panel with the import's lines
// on top and the command queue's at the bottom, and the menu entries "Teste Tavu Web" and "Teste
// Eventos" reaching the partner (the real sandbox) while the integration is switched off.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "apoio_app.h"
#include "app/engine.h"
#include "app/ui/frm_principal.h"
#include "common/ini.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using JsonOrdenado = nlohmann::ordered_json;

// The same key goes into empresas.vitrinet_token and to the sandbox as --chave-parceiro, so both
// ends of the partner API agree on it.
constexpr const char* Chave = "ChaveJanelaParceiro0000000000000000000042";

// The two kinds of line are interleaved on purpose. ExibirLog puts its line on top behind a " : "
// prefix, so the newest import comes first; AcrescentarLinha adds its text unchanged at the
// bottom. Importação 1, comando 1, importação 2, comando 2 therefore end up as importação 2,
// importação 1, comando 1, comando 2.
TEST(JanelaVitrinet, LinhasDaImportacaoNoTopoEDosComandosEmbaixo) {
    teste::AppTeste();
    Engine engine{TParametrosConexao{}};
    TfrmPrincipal janela(engine);
    engine.Iniciar();
    engine.ExecutarAcao([&engine] {
        IPainelLog* painel = engine.PainelVitrinet();
        ExibirLog(painel, "importação 1");
        painel->AcrescentarLinha("comando 1");
        ExibirLog(painel, "importação 2");
        painel->AcrescentarLinha("comando 2");
    });
    auto* memo = janela.findChild<QPlainTextEdit*>("memoLogSite");
    // An empty QPlainTextEdit already counts one block, so waiting for four means waiting for the
    // last line, not just the first.
    ASSERT_TRUE(teste::EsperarAte([&] { return memo->blockCount() == 4; }, 5s));
    engine.Parar();
    const QStringList linhas = memo->toPlainText().split('\n');
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_TRUE(linhas[0].endsWith(" : importação 2")) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].endsWith(" : importação 1")) << linhas[1].toStdString();
    EXPECT_EQ(linhas[2], "comando 1");
    EXPECT_EQ(linhas[3], "comando 2");
}

// The menu entries on an opened engine with the demo restaurant's database and the partner switched
// off, so that only the menu starts its work.
class MenuVitrinet : public ::testing::Test {
protected:
    // The order matters: the seed is loaded before TDataBase works on that database, and the
    // company row and pedivia.ini are written before the engine starts. A failed ASSERT here skips
    // the test body, but TearDown still runs.
    void SetUp() override {
        std::ifstream semente(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql");
        std::stringstream texto;
        texto << semente.rdbuf();
        FBanco.Executar(texto.str());
        TDM dm(teste::ParametrosTeste(FBanco));
        TDataBase(dm).ExecutarQuerys();
        FBanco.Executar("UPDATE empresas SET vitrinet_ativo = false, vitrinet_token = $1", {Chave});
        TIniFile ini(FPasta.Caminho() / "pedivia.ini");
        ini.Escrever("http", "ca_file", FSandbox.ArquivoCA().string());
        ini.Escrever("partner", "api", FSandbox.Endereco() + "api/partner/v1/");
        ini.Escrever("postal_code", "url", FSandbox.Endereco() + "ws/");
        ini.Salvar(true);
        bool aberto = false;
        // Connected before Iniciar and Abrir so that the signal cannot be missed. With FJanela as
        // context, the lambda runs in the window's thread.
        QObject::connect(&FEngine, &Engine::AberturaConcluida, &FJanela, [&] { aberto = true; });
        FEngine.Iniciar();
        FEngine.Abrir();
        ASSERT_TRUE(teste::EsperarAte([&] { return aberto; }, 30s));
    }
    // Stops the engine while the window, sandbox and database still exist; the members are
    // destroyed only afterwards.
    void TearDown() override { FEngine.Parar(); }

    // click() does nothing on a disabled button, so that state is checked first instead of showing
    // up later as a timeout.
    void Clicar(const char* item) {
        auto* botao = FJanela.findChild<QPushButton*>(item);
        ASSERT_NE(botao, nullptr);
        ASSERT_TRUE(botao->isEnabled());
        botao->click();
    }
    int64_t CriarPedido() {
        return FSandbox.Controle("POST", "_sandbox/vitrinet/pedidos", JsonOrdenado::object())["id"]
            .get<int64_t>();
    }
    std::string Estado(int64_t pedido) {
        return FSandbox.Controle("GET", "_sandbox/vitrinet/pedidos/" + std::to_string(pedido))["estado"];
    }
    // The row starts with executou = false, which marks the command as still to be run.
    void Enfileirar(const char* evento, int64_t pedido) {
        FBanco.Executar(
            "INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES (now(), false, $1, $2)",
            {evento, std::to_string(pedido)});
    }
    QString Painel() const { return FJanela.findChild<QPlainTextEdit*>("memoLogSite")->toPlainText(); }

    static TIntervalos Intervalos() {
        TIntervalos i;
        // One hour far exceeds the waits here, at most 30 s each, so this period does not elapse
        // during a test.
        i.Timer3 = 1h;
        // Short enough for the queue to come round many times within a 30 s wait.
        i.TmrVitrinet_Eventos = 300ms;
        return i;
    }

    // Members are built in this order and destroyed in reverse: the engine needs the database's
    // parameters, and the window holds on to the engine.
    QApplication& FApp = teste::AppTeste();  // before the window
    teste::TPastaTemporaria FPasta;
    teste::TBancoTeste FBanco;
    teste::TSandboxTeste FSandbox{{"--chave-parceiro", Chave}};
    Engine FEngine{teste::ParametrosTeste(FBanco), Intervalos()};
    TfrmPrincipal FJanela{FEngine};
};

TEST_F(MenuVitrinet, TesteTavuWebImportaOsPedidosEsperando) {
    const int64_t id = CriarPedido();
    Clicar("SpeedButton1");
    EXPECT_TRUE(teste::EsperarAte(
        [&] {
            // The sale is found by the partner's order id in pedido_ifood; comparing with "1" also
            // rejects a duplicate import.
            return FBanco.ConsultarValor("SELECT count(*) FROM venda WHERE pedido_ifood = $1",
                                         {std::to_string(id)}) == "1";
        },
        30s));
    // Waited for separately, because a row in venda does not prove that the panel already shows
    // its line.
    EXPECT_TRUE(teste::EsperarAte(
        [&] { return Painel().contains(QString(" : Pedido %1 integrado com sucesso.").arg(id)); }, 5s))
        << Painel().toStdString();
}

TEST_F(MenuVitrinet, TesteEventosExecutaAFilaEDeixaOTimerLigado) {
    const int64_t id = CriarPedido();
    Enfileirar("A", id);
    Clicar("SpeedButton2");
    ASSERT_TRUE(teste::EsperarAte([&] { return Estado(id) == "confirmed"; }, 30s));
    ASSERT_TRUE(teste::EsperarAte([&] { return Painel().contains("Executando comando"); }, 5s));
    const QStringList linhas = Painel().split('\n');
    // At least two, not exactly two, since the running timer may add more lines.
    ASSERT_GE(linhas.size(), 2);
    EXPECT_EQ(linhas[0], "Teste Eventos Tavu Web.");
    EXPECT_EQ(linhas[1], QString("Executando comando \"A\" do Pedido %1.").arg(id));
    // The queue now runs by itself, although the integration is switched off.
    Enfileirar("P", id);
    // There is no second click, so only the timer left on by the first one can take "P" and move
    // the order from confirmed to ready.
    EXPECT_TRUE(teste::EsperarAte([&] { return Estado(id) == "ready"; }, 30s));
}

}  // namespace
}  // namespace pedivia
