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
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

const QString Executavel = PEDIVIA_BINARY_DIR "/src/app/pedivia";
// What a finished command printed and answered.
struct TExecucao {
    int codigo = -1;
    std::string saida;
    std::string erros;
};

class ComandosProcesso : public ::testing::Test {
protected:
    void SetUp() override {
        teste::AppTeste();
        teste::PrepararRestauranteDemo(FBanco);
        teste::EscreverConfigIni(Programa(), FBanco.host(), FBanco.nome());
        EscreverConfiguracao(FSandbox.Endereco() + "gerente1");
    }
    void TearDown() override {
        if (FPedivia.Rodando()) {
            EXPECT_TRUE(FPedivia.Encerrar()) << FPedivia.Erros();
        }
    }

    std::filesystem::path Trabalho() const { return FTrabalho.Pasta(); }
    std::filesystem::path Programa() const { return Trabalho() / "programa"; }

    void EscreverConfiguracao(const std::string& site) {
        const std::string dashboard = FSandbox.Endereco().substr(0, FSandbox.Endereco().size() - 1);
        std::ofstream(Programa() / "pedivia.ini")
            << "[database]\nport=" << FBanco.porta()
            << "\n\n[http]\nca_file=" << FSandbox.ArquivoCA().string() << "\n\n[ecommerce]\nurl=" << site
            << "\ntoken_prefix=Sbx7Q2pL9w\n\n[dashboard]\nurl=" << dashboard << "\n";
    }

    TExecucao Executar(const QStringList& argumentos) {
        QProcess processo;
        processo.setProcessEnvironment(teste::AmbientePrograma(Programa(), Trabalho()));
        processo.setWorkingDirectory(QString::fromStdString(Trabalho().string()));
        processo.start(Executavel, argumentos);
        EXPECT_TRUE(processo.waitForStarted(5000));
        EXPECT_TRUE(processo.waitForFinished(120000));
        return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
                processo.readAllStandardOutput().toStdString(),
                processo.readAllStandardError().toStdString()};
    }

    // The window's engine, headless, as a user runs it.
    void IniciarPedivia() { ASSERT_TRUE(FPedivia.Iniciar({})) << FPedivia.Saida(); }

    int Contar(const std::string& sql) { return std::stoi(FBanco.ConsultarValor(sql).value_or("0")); }

    teste::TPastaTrabalhoTeste FTrabalho;
    teste::TBancoTeste FBanco;
    teste::TSandboxTeste FSandbox;
    teste::TProgramaTeste FPedivia{Programa(), Trabalho()};
};

TEST_F(ComandosProcesso, EcommerceImportarGravaOLoteMesmoComOPediviaAberto) {
    IniciarPedivia();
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
    for (const Json& p : Json(FSandbox.Controle("GET", "_sandbox/site/pedidos")))
        integrados += p["integrado"].get<int>();
    EXPECT_EQ(integrados, 3);
    // The running Pedivia was not asked to do anything.
    EXPECT_EQ(FPedivia.Saida().find("Outra execução"), std::string::npos) << FPedivia.Saida();
    EXPECT_EQ(execucao.saida.find("nenhum pedido novo"), std::string::npos) << execucao.saida;

    // A second run finds nothing new, and says so.
    const TExecucao outra = Executar({"--ecommerce-importar"});
    EXPECT_EQ(outra.codigo, 0) << outra.saida << outra.erros;
    EXPECT_NE(outra.saida.find(" : nenhum pedido novo\n"), std::string::npos) << outra.saida;
    EXPECT_EQ(Contar("SELECT count(*) FROM venda WHERE canal = 2"), 3);
}

TEST_F(ComandosProcesso, EcommerceImportarSemSiteTerminaComErro) {
    EscreverConfiguracao("https://127.0.0.1:1/gerente1");
    const TExecucao execucao = Executar({"--ecommerce-importar"});
    EXPECT_EQ(execucao.codigo, 1) << execucao.saida;
    EXPECT_NE(execucao.saida.find("TIntegracaoEcommerce.BuscarPedidos : "), std::string::npos)
        << execucao.saida;
    EXPECT_NE(execucao.erros.find("Erro: "), std::string::npos) << execucao.erros;
}

TEST_F(ComandosProcesso, EnviarVendasEProdutos) {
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
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 700"), "1");
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM vendaitem WHERE ven_001 = 700"), "1");

    const std::string hoje = *FBanco.ConsultarValor("SELECT to_char(current_date, 'YYYY-MM-DD')");
    FSandbox.Controle("POST", "_sandbox/dashboard/respostas", Json{{"documento", "vendas"}, {"status", 500}});
    execucao = Executar({"--enviar-vendas", "--manual", "--de", QString::fromStdString(hoje), "--ate",
                         QString::fromStdString(hoje)});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("vendas aceitas: 0, recusadas: 1"), std::string::npos) << execucao.saida;
    EXPECT_EQ(FBanco.ConsultarValor("SELECT status_integracao FROM venda WHERE ven_001 = 700"), "0");

    for (const QStringList& errada :
         {QStringList{"--enviar-vendas", "--de", "2026-02-30", "--ate", "2026-03-01"},
          QStringList{"--enviar-vendas", "--de", QString::fromStdString(hoje)}}) {
        execucao = Executar(errada);
        EXPECT_EQ(execucao.codigo, 2) << errada.join(' ').toStdString();
    }

    execucao = Executar({"--enviar-produtos"});
    EXPECT_EQ(execucao.codigo, 0) << execucao.saida << execucao.erros;
    EXPECT_NE(execucao.saida.find("[Produtos] "), std::string::npos) << execucao.saida;
    EXPECT_NE(execucao.saida.find(" : categorias: 5 aceitas"), std::string::npos) << execucao.saida;
    EXPECT_EQ(Contar("SELECT count(*) FROM categoria WHERE integrado"), 5);
    EXPECT_GT(Contar("SELECT count(*) FROM materiais WHERE integrado"), 0);
}

}  // namespace
}  // namespace pedivia
