// The product and category upload to the dashboard (TProdutosIntegrar) against the real
// pedivia-sandbox and the real PostgreSQL.
#include "dashboard/produtos_integrar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ambiente_ecommerce.h"
#include "common/funcoes_ifood.h"
#include "common/ini.h"

namespace pedivia {
namespace {

using Json = nlohmann::json;

// Product 7 has two stock rows, 8 one, 9 none; categories with a symbol and without one.
constexpr const char* SementeCatalogo = R"SQL(
INSERT INTO categoria (cat_001, emp_001, cat_002) VALUES (9, 1, 'BEBIDAS'), (3, 1, 'Pães & Salgados');
INSERT INTO materiais (mat_001, emp_001, mat_003, cat_001, mat_008, mat_012, mat_014) VALUES
  (8, 1, 'Água/Sem gás', 9, 4.00, 1.10, 24), (7, 1, 'Pão de Queijo (6 un.)', 3, 12.50, 4.20, 10.000),
  (9, 1, 'SEM ESTOQUE', 9, 1, 1, 0), (10, 1, 'SEM CATEGORIA', NULL, 2, 1, 0);
INSERT INTO setor_estoque (id_setor, emp_001, descricao) VALUES (5, 1, 'COZINHA');
INSERT INTO setor_estoque_material (id_setor, id_material, quantidade) VALUES
  (4, 7, 15.600), (5, 7, 3), (4, 8, 48), (4, 10, 1);
)SQL";

// Each test starts from the seeded catalogue, which SetUp loads, and runs the upload to its end
// through Executar. It then compares three results: the requests the sandbox kept, the integrado
// flags in the database, and the log text. Canned answers, settings and table changes take effect
// only when made before Executar, because the whole exchange happens inside that call.
class ProdutosIntegrarTest : public teste::AmbienteEcommerce {
protected:
    void SetUp() override { banco.Executar(SementeCatalogo); }
    TProdutosIntegrar& Executar() {
        // A second call replaces the stored object and destroys the previous one, so a reference
        // returned by an earlier call must not be used after it.
        produtos = std::make_unique<TProdutosIntegrar>(dm);
        produtos->Executar();
        return *produtos;
    }
    // Lists the flagged keys in key order. With no flagged row string_agg gives NULL, which the
    // tests see as "<NULL>". Both names are pasted into the statement, so pass only fixed
    // identifiers.
    std::string Marcados(const std::string& tabela, const std::string& chave) {
        return Valor("SELECT string_agg(" + chave + "::text, ',' ORDER BY " + chave + ") FROM " + tabela +
                     " WHERE integrado");
    }
    std::unique_ptr<TProdutosIntegrar> produtos;
};

TEST_F(ProdutosIntegrarTest, ListasEnviadasEMarcadas) {
    const TProdutosIntegrar& run = Executar();
    // The total counts stock rows, not products: 7 twice, 8 once and 10 once make 4. Product 9 has
    // no stock row and is left out.
    EXPECT_EQ(run.TotalProdutos(), 4);
    EXPECT_TRUE(run.ProdutosAceitos());

    const Json enviados = Recebidos("produtos");
    ASSERT_EQ(enviados.size(), 1u);
    EXPECT_EQ(enviados[0]["consulta"], "serialHD=" + TFuncoesIFood::NumeroSerieHD("C"));
    const std::string corpo = enviados[0]["corpo"];
    // A result of 0 from rfind with start 0 means that the body begins with this text, so the
    // field order up to the list is checked as well.
    EXPECT_EQ(corpo.rfind(R"({"email":"loja.teste@exemplo.com.br","token":"****3675","list":[)", 0), 0u)
        << corpo;
    // The product with two stock rows goes twice; the rows of one product may come in any order.
    std::vector<std::string> itens;
    for (const Json& p : enviados[0]["json"]["list"]) itens.push_back(p.dump());
    EXPECT_EQ(itens.size(), 4u);
    // Shows the conversions on one item: 15.600 in stock is rounded to 16, 10.000 goes as 10 and
    // 4.20 as 4.2. The name loses its accents, parentheses and dot, and the category key goes as a
    // string.
    EXPECT_NE(
        corpo.find(
            R"({"idLocal":7,"idCategoriaLocal":"3","nomeProduto":"Pao de Queijo 6 un","estoqueAtual":16,)"
            R"("estoqueMin":10,"custo":4.2,"valor":12.5})"),
        std::string::npos)
        << corpo;
    // The second stock row of product 7 is sent with its own quantity, 3; the two rows are not
    // added up.
    EXPECT_NE(
        corpo.find(
            R"({"idLocal":7,"idCategoriaLocal":"3","nomeProduto":"Pao de Queijo 6 un","estoqueAtual":3,)"),
        std::string::npos);
    // The slash is dropped without a space in its place, which joins "Água/Sem" into "AguaSem".
    EXPECT_NE(
        corpo.find(R"({"idLocal":8,"idCategoriaLocal":"9","nomeProduto":"AguaSem gas","estoqueAtual":48,)"
                   R"("estoqueMin":24,"custo":1.1,"valor":4})"),
        std::string::npos)
        << corpo;
    // A NULL category goes as an empty string; the product is still sent.
    EXPECT_NE(corpo.find(R"({"idLocal":10,"idCategoriaLocal":"","nomeProduto":"SEM CATEGORIA")"),
              std::string::npos);
    // The seed inserts 8 before 7, so this order comes from the upload and not from the insertion.
    EXPECT_LT(corpo.find("\"idLocal\":7"), corpo.find("\"idLocal\":8"));

    const Json categorias = Recebidos("categorias");
    ASSERT_EQ(categorias.size(), 1u);
    EXPECT_EQ(categorias[0]["consulta"], "");
    // Here the category key is a number, unlike in the product list. Category 3 comes first
    // although it was inserted last, and removing the "&" leaves its two spaces behind.
    EXPECT_EQ(
        categorias[0]["corpo"],
        R"({"email":"loja.teste@exemplo.com.br","token":"****3675","list":[)"
        R"({"idCategoriaLocal":3,"nomeCategoria":"Paes  Salgados"},{"idCategoriaLocal":9,"nomeCategoria":"BEBIDAS"}]})"
        "\r\n");
    // Product 9 was never in the list, so it stays unflagged.
    EXPECT_EQ(Marcados("materiais", "mat_001"), "7,8,10");
    EXPECT_EQ(Marcados("categoria", "cat_001"), "3,9");
    EXPECT_NE(pasta.LerLog("PRODUTOS\\").find("Finalizado a integração Produtos/Categoria"),
              std::string::npos);
}

// 201 accepts a list, unlike the sales; any other answer below 500 is a refusal and leaves the flags
// as they were; 500 and above is a delivery that failed, said so, and not a refusal.
TEST_F(ProdutosIntegrarTest, Aceite201RecusaEFalhaDeEntrega) {
    // These answers are used up by the first run: the second one gets its categories accepted
    // without a new setting.
    ResponderDashboard("produtos", 201);
    ResponderDashboard("categorias", 400);
    const TProdutosIntegrar& run = Executar();
    EXPECT_TRUE(run.ProdutosAceitos());
    EXPECT_FALSE(run.CategoriasAceitas());
    // A refusal is an answer, so the reasons for not sending stay empty even for the refused
    // categories.
    EXPECT_TRUE(run.ProdutosNaoEnviados().empty());
    EXPECT_TRUE(run.CategoriasNaoEnviadas().empty());
    EXPECT_EQ(Marcados("materiais", "mat_001"), "7,8,10");
    EXPECT_EQ(Marcados("categoria", "cat_001"), "<NULL>");

    // Clears the flags left by the accepted run; otherwise the "<NULL>" expected after the 500
    // could not be told from flags that were never touched.
    banco.Executar("UPDATE materiais SET integrado = false");
    ResponderDashboard("produtos", 500);
    const TProdutosIntegrar& falhou = Executar();
    EXPECT_FALSE(falhou.ProdutosAceitos());
    EXPECT_NE(falhou.ProdutosNaoEnviados().find("HTTP/1.1 500"), std::string::npos)
        << falhou.ProdutosNaoEnviados();
    EXPECT_NE(pasta.LerLog("PRODUTOS\\").find("não enviado: "), std::string::npos);
    EXPECT_EQ(Marcados("materiais", "mat_001"), "<NULL>");
    // The dashboard answered: the categories went and were accepted.
    EXPECT_TRUE(falhou.CategoriasAceitas());
    EXPECT_EQ(Marcados("categoria", "cat_001"), "3,9");
}

// A dashboard that cannot be reached: nothing is flagged, and the categories are not tried.
TEST_F(ProdutosIntegrarTest, DashboardForaDoArNaoMarcaNada) {
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    // Points the upload at a local port where no server is expected, so the connection itself
    // fails and there is no HTTP status to judge.
    ini.Escrever("dashboard", "url", "https://127.0.0.1:1");
    ini.Salvar(true);
    const TProdutosIntegrar& run = Executar();
    EXPECT_FALSE(run.ProdutosAceitos());
    EXPECT_FALSE(run.CategoriasAceitas());
    EXPECT_NE(run.ProdutosNaoEnviados().find("não respondeu"), std::string::npos)
        << run.ProdutosNaoEnviados();
    // The categories get a reason as well, although they were not tried, so a caller can see that
    // both lists are still pending.
    EXPECT_FALSE(run.CategoriasNaoEnviadas().empty());
    EXPECT_EQ(Marcados("materiais", "mat_001"), "<NULL>");
    EXPECT_EQ(Marcados("categoria", "cat_001"), "<NULL>");
}

TEST_F(ProdutosIntegrarTest, SemProdutosAsCategoriasVaoMesmoAssim) {
    // Without stock rows the product list is empty: no product request is made at all, and the
    // categories do not depend on it.
    banco.Executar("DELETE FROM setor_estoque_material");
    const TProdutosIntegrar& run = Executar();
    EXPECT_EQ(run.TotalProdutos(), 0);
    EXPECT_TRUE(Recebidos("produtos").empty());
    EXPECT_EQ(Recebidos("categorias").size(), 1u);
    EXPECT_EQ(Marcados("categoria", "cat_001"), "3,9");
}

TEST_F(ProdutosIntegrarTest, DashboardNaoConfigurado) {
    TIniFile ini(pasta.Caminho() / "pedivia.ini");
    ini.Escrever("dashboard", "url", "");
    ini.Salvar(true);
    // An empty URL is reported as not configured, a state apart from a failed delivery, and the
    // run ends with no request and no flag.
    EXPECT_TRUE(Executar().NaoConfigurado());
    EXPECT_TRUE(Recebidos("").empty());
    EXPECT_EQ(Marcados("materiais", "mat_001"), "<NULL>");
}

TEST_F(ProdutosIntegrarTest, FalhaDeUmaListaChegaAQuemChamou) {
    // The category query needs this column, so the failure comes from the database and only after
    // the product step has finished.
    banco.Executar("ALTER TABLE categoria DROP COLUMN cat_002");
    EXPECT_ANY_THROW(IntegrarProdutos(dm));
    // The products had gone and were flagged before the category list failed.
    EXPECT_EQ(Marcados("materiais", "mat_001"), "7,8,10");
}

}  // namespace
}  // namespace pedivia
