// Free texts fitted to their columns: the widths come from the database catalogue once per connection,
// every free text the sale writer stores is cut to what its column holds (and the cut logged), and an
// identifier that does not fit still fails its write.
#include "db/larguras_colunas.h"

#include <gtest/gtest.h>

#include <functional>

#include "db/conexao.h"
#include "db/integracao_pedido.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

// Checks free-text fitting against a real database: what the width cache answers, what the cut
// does to one text, and what the sale writer then stores. The tests and the writer share
// FDM.conexao, so the widths asked for here come from the same cache that belongs to the writer's
// connection. FBanco is a separate connection that changes the schema and reads the stored rows
// back. Texts must end up cut and logged, while an identifier that is too long must surface
// through Falhou() and Falhas().
class LargurasColunasTest : public TTestePedido {
protected:
    TIntegracaoPedido pedido{FDM};
};

// Proves the caching by the connection's command counter: the first lookup costs one command, and
// the seven that follow, over several tables and one unknown name, must leave the counter where it
// was.
TEST_F(LargurasColunasTest, WidthsComeFromTheCatalogueOnceAndAfterASchemaChangeAgain) {
    TLargurasColunas& larguras = FDM.conexao.Larguras();
    const int64_t antes = FDM.conexao.ComandosExecutados();
    EXPECT_EQ(larguras.Largura("clientes", "cli_007"), 100);
    EXPECT_EQ(FDM.conexao.ComandosExecutados(), antes + 1);
    // Table and column names are matched without regard to case; a case-sensitive cache would
    // answer 0 here.
    EXPECT_EQ(larguras.Largura("CLIENTES", "CLI_002"), 100);
    EXPECT_EQ(larguras.Largura("venda", "nome_loja"), 50);
    EXPECT_EQ(larguras.Largura("vendaitem", "ite_006"), 500);
    // The schema upgrade widened the street from the point of sale's 100.
    EXPECT_EQ(larguras.Largura("clientes", "cep_004"), 150);
    EXPECT_EQ(larguras.Largura("vendaitem", "ite_008"), 1);  // char(1)
    EXPECT_EQ(larguras.Largura("venda", "ven_009"), 0);      // not a text
    // An unknown table answers 0 just as a non-text column does, so 0 means that no width applies
    // and must not be taken for a column that holds nothing.
    EXPECT_EQ(larguras.Largura("tabela_que_nao_existe", "x"), 0);
    EXPECT_EQ(FDM.conexao.ComandosExecutados(), antes + 1);

    // The change goes through FBanco, so the cache gets no notice of it: it must keep answering
    // 100 until Esquecer() drops what it holds, and only then read 300.
    FBanco.Executar("ALTER TABLE clientes ALTER COLUMN cli_007 TYPE varchar(300)");
    EXPECT_EQ(larguras.Largura("clientes", "cli_007"), 100);
    larguras.Esquecer();
    EXPECT_EQ(larguras.Largura("clientes", "cli_007"), 300);
}

TEST_F(LargurasColunasTest, TextIsCutToTheColumnInCharactersAndTheCutIsLogged) {
    struct Caso {
        const char* nome;
        std::string texto, esperado;
        bool cortado;
    };
    // Each accented letter takes two bytes in UTF-8. The expected cut keeps 50 characters in 52
    // bytes; a cut at 50 bytes would already stop after the "ç".
    const std::string acentos = std::string(48, 'a') + "çãé";  // 51 characters, 54 bytes
    const Caso casos[] = {
        {"curto", "Cantina", "Cantina", false},
        {"exato", std::string(50, 'x'), std::string(50, 'x'), false},
        {"um a mais", std::string(51, 'x'), std::string(50, 'x'), true},
        {"acentos contam como um", acentos, std::string(48, 'a') + "çã", true},
        {"vazio", "", "", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The log grows from case to case and both cut cases write the same message, so only the
        // part added since this point may be searched.
        const std::string antes = LerLog("IFOOD\\");
        EXPECT_EQ(AjustarTextoAColuna(FDM.conexao, "venda", "nome_loja", caso.texto, "IFOOD\\"),
                  caso.esperado);
        const std::string novas = LerLog("IFOOD\\").substr(antes.size());
        if (caso.cortado)
            EXPECT_NE(
                novas.find(
                    " - Texto cortado para caber em venda.nome_loja: 51 caracteres, a coluna guarda 50"),
                std::string::npos)
                << novas;
        else
            EXPECT_EQ(novas, "");
    }
    // ven_009 has width 0, which leaves the text whole: all 80 characters come back instead of an
    // empty string.
    EXPECT_EQ(AjustarTextoAColuna(FDM.conexao, "venda", "ven_009", std::string(80, 'z')),
              std::string(80, 'z'));
}

// The realistic triggers: a long reference, store name, item note and product name each used to fail
// the whole order.
TEST_F(LargurasColunasTest, EveryFreeTextOfTheWriterIsStoredCut) {
    // Customer, header and item go in one transaction and in this order, because the header needs
    // the customer's key and the item needs the sale's.
    pedido.IniciarTransacao();
    TPedidoCliente& cliente = pedido.Cliente;
    cliente.Inicializar();
    cliente.id_empresa = 1;
    cliente.nome_fantasia = cliente.razao = std::string(120, 'n');
    cliente.telefone = "11 99999-0000";
    cliente.id_cidade = 5;
    // Several texts exceed their column by a single character, such as 101 for 100, 151 for 150
    // and 21 for 20, so a cut that leaves one character too many would fail the insert.
    cliente.complemento = std::string(101, 'c');
    cliente.logradouro = std::string(151, 'l');
    cliente.bairro = std::string(101, 'b');
    cliente.cidade_desc = std::string(101, 'd');
    cliente.numero = std::string(21, '9');
    cliente.referencia = std::string(105, 'r');
    pedido.id_cliente = cliente.BuscarCliente();

    pedido.Inicializar();
    pedido.id_empresa = 1;
    pedido.id_cliente = cliente.id;
    pedido.tipo = "D";
    pedido.data_hora = pedido.data_hora2 = TDateTime::Agora();
    pedido.pedido_ifood = "PED-1";
    pedido.Nome_loja = std::string(51, 'L');
    const int64_t venda = pedido.GravarPedido();
    // Stops the test here, since an item cannot be attached to a sale that got no key.
    ASSERT_GT(venda, 0);

    TPedidoItem& item = pedido.Item;
    item.id_empresa = 1;
    item.id_venda = static_cast<int32_t>(venda);
    item.sequencia = 1;
    item.ExternalCode = item.ExternalId = "novo-1";
    item.descricao = std::string(130, 'p');
    item.quantidade = Currency::DeInteiro(1);
    item.ite_008 = item.ite_011 = item.ite_012 = "N";
    item.obs = std::string(600, 'o');
    std::vector<TProdutoPedido> produtos = {{item.ExternalCode, item.ExternalId, item.descricao, {}}};
    item.ConsistirProdutos(produtos);
    // Whether the product had to be created comes back in the vector's entry, so it is carried
    // over to the item before the item is added.
    item.item_nao_vinculado = produtos[0].criado;
    EXPECT_TRUE(item.item_nao_vinculado);
    item.AdicionarPedidoItem();
    EXPECT_TRUE(item.GravarPedidoItens());
    EXPECT_FALSE(pedido.Falhou()) << pedido.Falhas().front();
    // Has to come before the checks below: FBanco is another connection and sees the rows only
    // once they are committed.
    pedido.ConfirmarTransacao();

    EXPECT_EQ(FBanco.Consultar("select length(cli_002), length(cli_003), length(cli_009), length(cep_004), "
                               "length(cep_003), length(cidade_desc), length(cli_008), length(cli_007) "
                               "from clientes"),
              (TLinhas{{"100", "100", "100", "150", "100", "100", "20", "100"}}));
    EXPECT_EQ(Valor("select nome_loja from venda"), std::string(50, 'L'));
    EXPECT_EQ(Valor("select length(ite_006) from vendaitem"), "500");
    // The product name is upper-cased as well as cut: 130 small letters end as 120 capitals, while
    // the store name above keeps its case.
    EXPECT_EQ(Valor("select mat_003 from materiais where mat_004 = 'novo-1'"), std::string(120, 'P'));
    EXPECT_NE(
        LerLog().find("Texto cortado para caber em clientes.cli_007: 105 caracteres, a coluna guarda 100"),
        std::string::npos);
    EXPECT_NE(
        LerLog().find("Texto cortado para caber em vendaitem.ite_006: 600 caracteres, a coluna guarda 500"),
        std::string::npos);
}

TEST_F(LargurasColunasTest, IdentifiersAreNeverCutAndFailTheirWrite) {
    struct Caso {
        const char* nome;
        // Fills the writer and attempts the write. The answered key is ignored, because the
        // failure is reported through Falhou().
        std::function<void()> preparar;
    };
    const Caso casos[] = {
        {"documento de 24 caracteres",
         [&] {
             pedido.Cliente.Inicializar();
             pedido.Cliente.telefone = "11 99999-0000";
             pedido.Cliente.id_cidade = 5;
             pedido.Cliente.cpf = std::string(24, '1');
             pedido.Cliente.BuscarCliente();
         }},
        {"telefone",
         [&] {
             pedido.Cliente.Inicializar();
             pedido.Cliente.telefone = std::string(41, '1');
             pedido.Cliente.id_cidade = 5;
             pedido.Cliente.BuscarCliente();
         }},
        {"código do pedido",
         [&] {
             pedido.Inicializar();
             pedido.pedido_ifood = std::string(61, 'x');
             pedido.GravarPedido();
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases share one writer, so each opens its own transaction and rolls it back before
        // the next begins.
        pedido.IniciarTransacao();
        caso.preparar();
        EXPECT_TRUE(pedido.Falhou());
        EXPECT_NE(pedido.Falhas().front().find("não cabe"), std::string::npos) << pedido.Falhas().front();
        pedido.DesfazerTransacao();
    }
    EXPECT_EQ(Contar("clientes"), 0);
    EXPECT_EQ(Contar("venda"), 0);
}

}  // namespace
}  // namespace pedivia
