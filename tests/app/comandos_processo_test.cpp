// The one-shot commands of the real program against the real pedivia-sandbox and a point-of-sale
// database with the demo restaurant: `pedivia --ecommerce-importar`, alone and beside a running Pedivia,
// `pedivia --enviar-vendas` and `pedivia --enviar-produtos`.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apoio_app.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/trava_importacao.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The build folder is joined to the path at compile time, so the tests run the program of their
// own build.
const QString Executavel = PEDIVIA_BINARY_DIR "/src/app/pedivia";
// What a finished command printed and answered.
struct TExecucao {
    // Stays at -1 when the program did not end normally, which keeps a crash apart from the codes
    // 0, 1 and 2 that the tests expect.
    int codigo = -1;
    std::string saida;
    std::string erros;
};

// Each test gets its own database, sandbox and folder. Executar runs one command to its end and
// returns what it printed, while FPedivia is a second, long-running program that a test starts
// only when it needs one beside the command.
class ComandosProcesso : public ::testing::Test {
protected:
    void SetUp() override {
        teste::AppTeste();
        teste::PrepararRestauranteDemo(FBanco);
        teste::EscreverConfigIni(Programa(), FBanco.host(), FBanco.nome());
        EscreverConfiguracao(FSandbox.Endereco() + "gerente1");
    }
    // Only the test that called IniciarPedivia has something to end here. It also runs after a
    // failed assertion, so the program does not outlive its test.
    void TearDown() override {
        if (FPedivia.Rodando()) {
            EXPECT_TRUE(FPedivia.Encerrar()) << FPedivia.Erros();
        }
    }

    std::filesystem::path Trabalho() const { return FTrabalho.Pasta(); }
    std::filesystem::path Programa() const { return Trabalho() / "programa"; }

    // The dashboard is the sandbox's unless another address is given.
    void EscreverConfiguracao(const std::string& site, std::string dashboard = "") {
        // The sandbox's address ends in a slash, and the dashboard's must not, so the last
        // character is dropped.
        if (dashboard.empty()) dashboard = FSandbox.Endereco().substr(0, FSandbox.Endereco().size() - 1);
        // Writes the whole file anew, so a test can call it again to point the next command at
        // another site or dashboard.
        std::ofstream(Programa() / "pedivia.ini")
            << "[database]\nport=" << FBanco.porta()
            << "\n\n[http]\nca_file=" << FSandbox.ArquivoCA().string() << "\n\n[ecommerce]\nurl=" << site
            << "\ntoken_prefix=Sbx7Q2pL9w\n\n[dashboard]\nurl=" << dashboard << "\n";
    }

    // Blocks until the command ends, at most two minutes. A failed start or wait is recorded but
    // does not stop the test, which then sees the code -1 or whatever the process gave.
    TExecucao Executar(const QStringList& argumentos) {
        QProcess processo;
        processo.setProcessEnvironment(teste::AmbientePrograma(Programa(), Trabalho()));
        processo.setWorkingDirectory(QString::fromStdString(Trabalho().string()));
        processo.start(Executavel, argumentos);
        EXPECT_TRUE(processo.waitForStarted(5000));
        EXPECT_TRUE(processo.waitForFinished(120000));
        // Qt gives a meaningful exit code only after a normal exit, hence the check before it is
        // used.
        return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
                processo.readAllStandardOutput().toStdString(),
                processo.readAllStandardError().toStdString()};
    }

    // The window's engine, headless, as a user runs it.
    void IniciarPedivia() { ASSERT_TRUE(FPedivia.Iniciar({})) << FPedivia.Saida(); }

    // Takes a whole statement, and counts no row or a null as 0.
    int Contar(const std::string& sql) { return std::stoi(FBanco.ConsultarValor(sql).value_or("0")); }

    // FPedivia takes its folders from FTrabalho, so it must be declared after it; as the last
    // member it is destroyed before the sandbox and the database.
    teste::TPastaTrabalhoTeste FTrabalho;
    teste::TBancoTeste FBanco;
    teste::TSandboxTeste FSandbox;
    teste::TProgramaTeste FPedivia{Programa(), Trabalho()};
};

TEST_F(ComandosProcesso, EcommerceImportarGravaOLoteMesmoComOPediviaAberto) {
    IniciarPedivia();
    // Four orders of which three can become sales; the last has a customer who cannot be
    // identified and must be left out without failing the run.
    for (const char* tipo : {"pizza", "normal", "dinheiro_troco", "cliente_nao_autorizado"})
        FSandbox.Controle("POST", "_sandbox/site/pedidos", Json{{"tipo", tipo}});

    const TExecucao execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2"), 3);
    EXPECT_NE(execucao.saida.find("[Ecommerce] "), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.saida.find(" : venda gerada com ID "), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.saida.find("NÃO INTEGRADO, CLIENTE NÃO IDENTIFICADO"), std::string::npos)
        << execucao.saida;
    int integrados = 0;
    // The temporary list lives until the loop ends because the loop iterates over it directly.
    // Adding up the flags gives the number of orders the site has as imported, which must be 3 and
    // not 4: the refused one stays unmarked.
    for (const Json& p : Json(FSandbox.Controle("GET", "_sandbox/site/pedidos")))
        integrados += p["integrado"].get<int>();
    EXPECT_EQ(integrados, 3);
    // The running Pedivia was not asked to do anything.
    EXPECT_EQ(FPedivia.Saida().find("Outra execução"), std::string::npos) << FPedivia.Saida();
    EXPECT_EQ(execucao.saida.find("nenhum pedido novo"), std::string::npos) << execucao.saida;

    // A second run finds nothing new, and says so.
    const TExecucao outra = Executar({"--ecommerce-importar"});
    // Nothing to import is a success, so the code is 0, and the count of sales below stays at 3.
    EXPECT_EQ(outra.codigo, 0) << outra.saida << outra.erros;
    EXPECT_NE(outra.saida.find(" : nenhum pedido novo\n"), std::string::npos) << outra.saida;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2"), 3);
}

// While another installation imports the store's orders, the command imports nothing and says who.
TEST_F(ComandosProcesso, EcommerceImportarComOutraInstalacaoImportandoNaoGravaNada) {
    FSandbox.Controle("POST", "_sandbox/site/pedidos", Json{{"tipo", "normal"}});
    // The test plays the other installation: it takes the import lock on a connection of its own,
    // and the command finds it taken.
    TConexao outra(teste::ParametrosTeste(FBanco));
    TTravaImportacao trava(outra);
    ASSERT_TRUE(trava.Tomar());

    TExecucao execucao = Executar({"--ecommerce-importar"});
    // Being kept out is a failure for whoever called the command, so it ends with 1 and not with a
    // quiet 0.
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida;
    EXPECT_NE(
        execucao.erros.find("outra instalação do Pedivia já integra os pedidos desta loja: Pedivia em "),
        std::string::npos)
        << execucao.erros;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2"), 0);

    // Once the lock is free the same order comes in, so the refused run changed nothing that would
    // hide it.
    trava.Liberar();
    execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2"), 1);
}

TEST_F(ComandosProcesso, EcommerceImportarSemSiteTerminaComErro) {
    // Port 1 of the local machine, where no site is expected to answer, so the search for orders
    // fails at the connection.
    EscreverConfiguracao("https://127.0.0.1:1/gerente1");
    const TExecucao execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida;
    // The failure is reported twice: the step that failed goes to the standard output and the
    // final error to the standard error.
    EXPECT_NE(execucao.saida.find("TIntegracaoEcommerce.BuscarPedidos : "), std::string::npos)
        << execucao.saida;
    EXPECT_NE(execucao.erros.find("Erro: "), std::string::npos) << execucao.erros;
}

// One order whose dishes cannot be fetched: the other is imported, the command names the failed one and
// ends with 1; the next run, with the site answering, imports it.
TEST_F(ComandosProcesso, EcommerceImportarComUmPedidoQueFalhaTerminaCom1) {
    // Fixed ids, so the test knows which order meets the failure: 5101 is the first whose items
    // are fetched.
    FSandbox.Controle("POST", "_sandbox/site/pedidos", Json{{"tipo", "normal"}, {"idPedido", 5101}});
    FSandbox.Controle("POST", "_sandbox/site/pedidos", Json{{"tipo", "normal"}, {"idPedido", 5102}});
    // Hits one call only, so the items of 5102 can still be fetched in the same run.
    FSandbox.Controle("POST", "_sandbox/falhas",
                      Json{{"caminho", "/gerente1/_detalhesPedido.php"}, {"tipo", "erro"}, {"status", 503}});

    TExecucao execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida << execucao.erros;
    EXPECT_NE(
        execucao.saida.find("Pedido 5101 não integrado, nova tentativa na próxima importação: a busca dos "
                            "itens falhou: o site respondeu HTTP/1.1 503"),
        std::string::npos)
        << execucao.saida;
    EXPECT_NE(execucao.erros.find("1 pedido do site não integrado"), std::string::npos) << execucao.erros;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2 AND pedido_ifood = '5102'"), 1);
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2 AND pedido_ifood = '5101'"), 0);

    // Order 5102 is already a sale, so a total of 2 also shows that it was not imported again.
    execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2 AND pedido_ifood IN ('5101', '5102')"), 2);
}

TEST_F(ComandosProcesso, EnviarVendasEProdutos) {
    // max(id_caixa) gives exactly one row, so one sale is inserted and tied to the latest cash
    // register session.
    FBanco.Executar(
        "INSERT INTO venda (ven_001, emp_001, usu_001_1, ven_004, ven_009, sit_001, id_caixa_abertura) "
        "SELECT 700, 1, 2, now(), 54.90, 1, max(id_caixa) FROM caixa");
    FBanco.Executar(
        "INSERT INTO vendaitem (ven_001, ite_001, mat_001, ite_002, ite_003, sit_001) VALUES (700, 1, 1, 1, "
        "54.90, 4)");

    TExecucao execucao = Executar({"--enviar-vendas"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("[Vendas] "), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.saida.find(" : Iniciando integração da venda ID 700"), std::string::npos)
        << execucao.saida;
    EXPECT_NE(
        execucao.saida.find("vendas aceitas: 1, recusadas: 0; itens de vendas aceitos: 1, recusados: 0"),
        std::string::npos)
        << execucao.saida;
    // Acceptance is recorded as 1 on the sale and on its line; a refusal is recorded as 0 further
    // down.
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 700"), "1");
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM vendaitem WHERE ven_001 = 700"), "1");

    // Asked of the database because the sale's date came from its now(), so the range is sure to
    // use the same clock.
    const std::string hoje = *FBanco.ConsultarValor("SELECT to_char(current_date, 'YYYY-MM-DD')");
    // The manual form with a date range sends the sale again although it is already marked as
    // accepted, which lets the same sale meet the two answers below.
    const QStringList manual = {
        "--enviar-vendas",           "--manual", "--de", QString::fromStdString(hoje), "--ate",
        QString::fromStdString(hoje)};
    // A dashboard that fails to take the sale is not its refusal: nothing is marked, and the command fails.
    FSandbox.Controle("POST", "_sandbox/dashboard/respostas", Json{{"documento", "vendas"}, {"status", 500}});
    // The sale counts as neither accepted nor refused, since a 500 says nothing about the sale
    // itself, and its earlier mark of 1 stays.
    execucao = Executar(manual);
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("vendas aceitas: 0, recusadas: 0"), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.erros.find("não enviado: o dashboard falhou ao receber (HTTP/1.1 500"),
              std::string::npos)
        << execucao.erros;
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 700"), "1");
    // A 409 is the dashboard's answer about the sale, so the mark goes from 1 to 0 while the
    // command still ends with 0: it did its work.
    FSandbox.Controle("POST", "_sandbox/dashboard/respostas", Json{{"documento", "vendas"}, {"status", 409}});
    execucao = Executar(manual);
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("vendas aceitas: 0, recusadas: 1"), std::string::npos) << execucao.saida;
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 700"), "0");

    // One range has a day that does not exist and the other lacks its end. Both are errors of use
    // and give 2, apart from the 1 of a failed sending.
    for (const QStringList& errada :
         {QStringList{"--enviar-vendas", "--de", "2026-02-30", "--ate", "2026-03-01"},
          QStringList{"--enviar-vendas", "--de", QString::fromStdString(hoje)}}) {
        execucao = Executar(errada);
        EXPECT_EQ(execucao.codigo, 2) << errada.join(' ').toStdString();
    }

    // Categories and products are marked in their own tables, so the count in the output can be
    // compared with the rows.
    execucao = Executar({"--enviar-produtos"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("[Produtos] "), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.saida.find(" : categorias: 5 aceitas"), std::string::npos) << execucao.saida;
    EXPECT_EQ(Contar("SELECT count(*) FROM categoria WHERE integrado"), 5);
    EXPECT_GT(Contar("SELECT count(*) FROM materiais WHERE integrado"), 0);
}

// A dashboard that cannot be reached: both commands end with 1 and mark nothing.
TEST_F(ComandosProcesso, DashboardForaDoArTerminaCom1ENaoMarcaNada) {
    // The site stays the sandbox's; only the dashboard moves to an address where none is expected
    // to answer.
    EscreverConfiguracao(FSandbox.Endereco() + "gerente1", "https://127.0.0.1:1");
    FBanco.Executar(
        "INSERT INTO venda (ven_001, emp_001, usu_001_1, ven_004, ven_009, sit_001, id_caixa_abertura) "
        "SELECT 701, 1, 2, now(), 20, 1, max(id_caixa) FROM caixa");

    TExecucao execucao = Executar({"--enviar-vendas"});
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find(" : não enviado: o dashboard não respondeu"), std::string::npos)
        << execucao.saida;
    EXPECT_NE(execucao.erros.find("não enviado: "), std::string::npos) << execucao.erros;
    // IS NOT NULL catches either mark, accepted or refused: the sale must stay as if it had never
    // been sent, so that a later run can take it.
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE status_integracao IS NOT NULL"), 0);

    execucao = Executar({"--enviar-produtos"});
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find(" : produtos: não enviado: o dashboard não respondeu"), std::string::npos)
        << execucao.saida;
    // Neither table may show a mark, as nothing reached the dashboard.
    EXPECT_EQ(Contar("SELECT count(*) FROM materiais WHERE integrado"), 0);
    EXPECT_EQ(Contar("SELECT count(*) FROM categoria WHERE integrado"), 0);
}

}  // namespace
}  // namespace pedivia
