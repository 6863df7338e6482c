// The sale writer's one entry for a whole order (IntegrarPedido): the order committed with everything a
// channel hands over, or undone and the reason answered, never raised and never empty.
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/integracao_pedido.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

class PedidoInteiroTest : public TTestePedido {
protected:
    void SetUp() override {
        TTestePedido::SetUp();
        FBanco.Executar(
            "insert into clientes (cli_001, cli_002, cli_012) values (41, 'ANTIGO', '11 5555-0000');"
            "insert into materiais (mat_001, mat_003, mat_004) values (10, 'X-BURGUER', '401')");
    }

    // An order of a known and an unknown product, a new buyer, two payments (cash with change), a
    // discount and automatic acceptance; its panel lines go to FPainel.
    TPedidoVenda Pedido(Currency quantidade = Currency::DeInteiro(1)) {
        TPedidoVenda pedido;
        pedido.painel = [this](const std::string& msg) { FPainel.push_back(msg); };
        pedido.produtos = {{"401", "401", "X-BURGUER", Currency::DeInteiro(20)},
                           {"novo-9", "novo-9", "SUCO", Currency::DeInteiro(8)}};
        pedido.painelProdutos = {"produtos"};
        pedido.cliente = [](TPedidoCliente& cliente) {
            cliente.id_empresa = 1;
            cliente.nome_fantasia = cliente.razao = "Maria";
            cliente.telefone = "11 99999-0000";
            cliente.id_cidade = 5;
        };
        pedido.cabecalho = [](TIntegracaoPedido& venda) {
            venda.id_empresa = 1;
            venda.id_usuario = 3;
            venda.total = Currency::DeInteiro(28);
            venda.tipo = "D";
            venda.status = 8;
            venda.canal = 2;
            venda.data_hora = venda.data_hora2 = TDateTime::Agora();
            venda.pedido_ifood = "PED-7";
            return true;
        };
        pedido.aoGravarCabecalho = [this](int64_t id) { FPainel.push_back("venda " + std::to_string(id)); };
        pedido.linhas = [quantidade](int64_t, const std::vector<TProdutoPedido>& produtos) {
            std::vector<TLinhaVenda> linhas(2);
            for (size_t i = 0; i < 2; ++i) {
                linhas[i].ExternalCode = linhas[i].ExternalId = produtos[i].ExternalId;
                linhas[i].descricao = produtos[i].descricao;
                linhas[i].quantidade = i == 0 ? quantidade : Currency::DeInteiro(1);
                linhas[i].valor_unitario = produtos[i].valor_unitario;
                linhas[i].item_nao_vinculado = produtos[i].criado;
                linhas[i].Tipo_produto = static_cast<int32_t>(i);
                linhas[i].painel = {"linha " + produtos[i].descricao};
            }
            return linhas;
        };
        pedido.pagamentos = [](int64_t) {
            std::vector<TPagamentoVenda> pagamentos(2);
            pagamentos[0].id_formapgto = 1;
            pagamentos[0].valor = Currency::DeInteiro(30);
            pagamentos[0].troco = Currency::DeInteiro(10);
            pagamentos[0].painel = "dinheiro";
            pagamentos[1].valor = Currency::DeInteiro(8);  // the default form
            pagamentos[1].code = "PIX";
            return pagamentos;
        };
        pedido.descontoTotal = Currency::DeInteiro(2);
        pedido.marcarFinalizada = true;
        pedido.aceite = {true, true};
        return pedido;
    }

    TLinhas Contagens() {
        return FBanco.Consultar(
            "select (select count(*) from venda), (select count(*) from vendaitem), "
            "(select count(*) from venda_pag_antecipado), (select count(*) from clientes), "
            "(select count(*) from materiais)");
    }

    std::vector<std::string> FPainel;
};

TEST_F(PedidoInteiroTest, PedidoInteiroGravadoComSeusAcertos) {
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda pedido = Pedido();
    const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
    ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
    EXPECT_EQ(resultado.id, 1);
    EXPECT_FALSE(escritor.EmTransacao());
    EXPECT_EQ(Contagens(), (TLinhas{{"1", "2", "2", "2", "2"}}));
    EXPECT_EQ(FBanco.Consultar("select cli_001, troco_ifood, troco_novo, desconto_total, ven_007, "
                               "pedido_integracao_finalizou, imprimir_automatico, confirmou_ifood, "
                               "ifood_confirmacao from venda"),
              (TLinhas{{"42", "10.00", "10.00", "2.00", "0.00", "t", "t", "t", "1"}}));
    EXPECT_EQ(
        FBanco.Consultar("select ite_001, mat_001, tipo_produto, item_nao_vinculado, sit_001 from vendaitem "
                         "order by ite_001"),
        (TLinhas{{"1", "10", "0", "f", "4"}, {"2", "11", "1", "t", "4"}}));
    EXPECT_EQ(
        FBanco.Consultar("select id_formapgto, valor, code_ifood from venda_pag_antecipado order by valor"),
        (TLinhas{{"17", "8.00", "PIX"}, {"1", "30.00", ""}}));
    EXPECT_EQ(FPainel,
              (std::vector<std::string>{"produtos", "venda 1", "linha X-BURGUER", "linha SUCO", "dinheiro"}));
}

// An order of known products reads in one round trip and writes with the commit in the next, in the
// same statements whatever its size.
TEST_F(PedidoInteiroTest, PedidoEmDuasIdasAoBancoDeQualquerTamanho) {
    TIntegracaoPedido escritor(FDM);
    auto gravar = [&](size_t linhas) {
        TPedidoVenda pedido = Pedido();
        pedido.produtos.assign(linhas, pedido.produtos[0]);
        pedido.linhas = [](int64_t, const std::vector<TProdutoPedido>& produtos) {
            std::vector<TLinhaVenda> escritas(produtos.size());
            for (size_t i = 0; i < produtos.size(); ++i) {
                escritas[i].ExternalCode = escritas[i].ExternalId = produtos[i].ExternalId;
                escritas[i].descricao = produtos[i].descricao;
                escritas[i].quantidade = Currency::DeInteiro(1);
                escritas[i].valor_unitario = produtos[i].valor_unitario;
            }
            return escritas;
        };
        pedido.pagamentos = [](int64_t) {
            std::vector<TPagamentoVenda> pagamentos(1);
            pagamentos[0].id_formapgto = 1;
            pagamentos[0].valor = Currency::DeInteiro(30);
            pagamentos[0].troco = Currency::DeInteiro(10);
            return pagamentos;
        };
        const int64_t idas = FDM.conexao.IdasAoServidor(), comandos = FDM.conexao.ComandosExecutados();
        const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
        EXPECT_TRUE(resultado.Gravado()) << resultado.motivo;
        EXPECT_EQ(FBanco.Consultar("select count(*) from vendaitem where ven_001 = " +
                                   std::to_string(resultado.id)),
                  (TLinhas{{std::to_string(linhas)}}));
        return std::pair{FDM.conexao.IdasAoServidor() - idas, FDM.conexao.ComandosExecutados() - comandos};
    };
    gravar(1);  // what a connection prepares and reads once
    const auto uma = gravar(1);
    const auto vinte = gravar(20);
    EXPECT_EQ(uma.first, 2);
    EXPECT_LE(uma.second, 10);
    EXPECT_EQ(vinte, uma);
    EXPECT_EQ(FBanco.Consultar("select qtde_compra from clientes where cli_012 = '11 99999-0000'"),
              (TLinhas{{"4"}}));
}

// The products an order creates go with its commit, under keys that follow the highest one read with
// its other reads: an order with a new product and a payment of the default form is still two round
// trips, and the product's log line is written once it is committed.
TEST_F(PedidoInteiroTest, ProdutoNovoEFormaPadraoNaMesmaIda) {
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda aquecimento = Pedido();
    aquecimento.produtos[1].ExternalCode = aquecimento.produtos[1].ExternalId = "novo-1";
    ASSERT_TRUE(escritor.IntegrarPedido(aquecimento).Gravado());  // what a connection prepares once
    TPedidoVenda pedido = Pedido();
    const int64_t idas = FDM.conexao.IdasAoServidor(), comandos = FDM.conexao.ComandosExecutados();
    const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
    ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
    EXPECT_EQ(FDM.conexao.IdasAoServidor() - idas, 2);
    EXPECT_LE(FDM.conexao.ComandosExecutados() - comandos, 11);  // the products' own statement
    EXPECT_TRUE(pedido.produtos[1].criado);
    EXPECT_EQ(FBanco.Consultar("select i.mat_001, m.mat_004, m.mat_003 from vendaitem i join materiais m on "
                               "m.mat_001 = i.mat_001 where i.ven_001 = $1 order by i.ite_001",
                               {std::to_string(resultado.id)}),
              (TLinhas{{"10", "401", "X-BURGUER"}, {"12", "novo-9", "SUCO"}}));
    EXPECT_EQ(Valor("select string_agg(id_formapgto::text, ',' order by valor) from venda_pag_antecipado "
                    "where id_venda = $1",
                    {std::to_string(resultado.id)}),
              "17,1");
    EXPECT_NE(LerLog().find("TPedidoItem.ConsistirProdutos: Gravando 12 SUCO"), std::string::npos)
        << LerLog();
}

// A product key the point of sale takes between the order's reads and its commit fails the commit as
// a duplicate; the order goes again with new keys, and its lines sell the product it created.
TEST_F(PedidoInteiroTest, ChaveDeProdutoTomadaNoMeioRefazOPedido) {
    // The point of sale creates a product as the first attempt writes its customer (a sequence, which
    // no rollback takes back, makes it once).
    FBanco.Executar(
        "create sequence uma_vez;"
        "create function toma_chave() returns trigger language plpgsql as $$ begin "
        "if nextval('uma_vez') = 1 then insert into materiais (mat_001, mat_003, mat_004) "
        "select max(mat_001) + 1, 'DO CAIXA', 'caixa-1' from materiais; end if; return new; end $$;"
        "create trigger toma_chave before insert on clientes for each row execute function toma_chave()");
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda pedido = Pedido();
    const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
    ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
    EXPECT_EQ(Valor("select nextval('uma_vez')"), "3") << "two attempts";
    EXPECT_EQ(FBanco.Consultar("select m.mat_004 from vendaitem i join materiais m on m.mat_001 = i.mat_001 "
                               "order by i.ite_001"),
              (TLinhas{{"401"}, {"novo-9"}}));
    EXPECT_EQ(Contagens(), (TLinhas{{"1", "2", "2", "2", "2"}}));
}

// Without acceptance the sale is left for the point of sale to confirm; iFood's flag is iFood's alone.
TEST_F(PedidoInteiroTest, AceiteSoQuandoPedido) {
    const struct {
        TAceiteAutomatico aceite;
        TLinhas esperado;
    } casos[] = {{{false, false}, {{"f", "f", "0"}}}, {{true, false}, {{"t", "t", "0"}}}};
    for (const auto& caso : casos) {
        TIntegracaoPedido escritor(FDM);
        TPedidoVenda pedido = Pedido();
        pedido.aceite = caso.aceite;
        const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
        ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
        EXPECT_EQ(
            FBanco.Consultar("select coalesce(imprimir_automatico, false), coalesce(confirmou_ifood, false), "
                             "coalesce(ifood_confirmacao, 0) from venda where ven_001 = " +
                             std::to_string(resultado.id)),
            caso.esperado);
    }
}

// Whatever fails, nothing of the order stays (the product it created and its buyer neither), nothing
// raises, and the answer says why; the key of a header already written comes with it.
TEST_F(PedidoInteiroTest, QualquerFalhaDesfazTudoEDizPorque) {
    const struct {
        const char* nome;
        std::function<void(TPedidoVenda&)> estragar;
        int64_t id;
        const char* motivo;
    } casos[] = {
        {"header not built", [](TPedidoVenda& p) { p.cabecalho = [](TIntegracaoPedido&) { return false; }; },
         -1, "a venda não pôde ser gravada"},
        {"line of no quantity", [this](TPedidoVenda& p) { p = Pedido(Currency()); }, 1,
         "não é um número positivo"},
        {"payments that raise",
         [](TPedidoVenda& p) {
             p.pagamentos = [](int64_t) -> std::vector<TPagamentoVenda> {
                 throw std::runtime_error("formas indisponíveis");
             };
         },
         1, "formas indisponíveis"},
        {"line that cannot be stored",
         [](TPedidoVenda& p) {
             auto linhas = p.linhas;
             p.linhas = [linhas](int64_t id, const std::vector<TProdutoPedido>& produtos) {
                 std::vector<TLinhaVenda> l = linhas(id, produtos);
                 l[0].ExternalCode = l[0].ExternalId = "sem-produto";
                 return l;
             };
         },
         1, "sem-produto"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TIntegracaoPedido escritor(FDM);
        TPedidoVenda pedido = Pedido();
        caso.estragar(pedido);
        TResultadoPedido resultado;
        EXPECT_NO_THROW(resultado = escritor.IntegrarPedido(pedido));
        EXPECT_FALSE(resultado.Gravado());
        EXPECT_NE(resultado.motivo.find(caso.motivo), std::string::npos) << resultado.motivo;
        EXPECT_EQ(resultado.id, caso.id);
        EXPECT_FALSE(escritor.EmTransacao());
        EXPECT_EQ(Contagens(), (TLinhas{{"0", "0", "0", "1", "1"}}));
    }
}

// An order that sells nothing keeps the products it tied and writes no sale.
TEST_F(PedidoInteiroTest, PedidoSemVendaSoAmarraOsProdutos) {
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda pedido = Pedido();
    pedido.semVenda = true;
    const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
    EXPECT_TRUE(resultado.Gravado()) << resultado.motivo;
    EXPECT_EQ(resultado.id, 0);
    EXPECT_EQ(Contagens(), (TLinhas{{"0", "0", "0", "1", "2"}}));
    EXPECT_TRUE(pedido.produtos[1].criado);
}

// A session that lost the import lock begins no order: the answer says so, and an earlier order's
// failures are not this one's.
TEST_F(PedidoInteiroTest, SemATravaNadaComecaEOMotivoEDestePedido) {
    TIntegracaoPedido escritor(FDM);
    TPedidoVenda falho = Pedido(Currency());
    ASSERT_FALSE(escritor.IntegrarPedido(falho).Gravado());

    FDM.conexao.ExigirTravaImportacao();
    FDM.conexao.DefinirTravaNaSessao(false);
    TPedidoVenda pedido = Pedido();
    FPainel.clear();
    const TResultadoPedido resultado = escritor.IntegrarPedido(pedido);
    EXPECT_EQ(resultado.motivo, "a trava de importação da loja se perdeu com a conexão ao banco de dados");
    EXPECT_EQ(resultado.id, -1);
    EXPECT_TRUE(FPainel.empty());
    EXPECT_EQ(Contagens(), (TLinhas{{"0", "0", "0", "1", "1"}}));
}

}  // namespace
}  // namespace pedivia
