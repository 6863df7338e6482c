// Importing POS API orders (TPosAPIIFood.Integrar) from the sandbox into the real point-of-sale
// database: what the older record changes in the sale, its lines and payments, the unit of work, iFood
// told only once the sale is committed, and a header that cannot be written raising.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ambiente_pos_api.h"
#include "common/funcoes_ifood.h"
#include "common/ini.h"
#include "common/texto.h"
#include "db/fracao_pizza.h"
#include "ifood/ifood_comum.h"
#include "ifood/pos_api_ifood.h"

namespace pedivia {
namespace {

using posapi::TPosAPIPedido;

class PosApiImportacao : public teste::AmbientePosApi {
protected:
    PosApiImportacao() : cliente(dm, &painel) {}

    // Places an order of the shape and reads it as the client does.
    void Preparar(const Json& forma) {
        criado = CriarPedido(forma);
        referencia = criado["id"];
        cliente.LerPedido(cliente.BuscarPedido(referencia));
        ASSERT_TRUE(cliente.TemPedido());
    }
    const TPosAPIPedido& Pedido() const { return *cliente.FPedido; }

    // A column (or expression) of the order's sale.
    std::string Venda(const std::string& coluna) {
        return Valor("SELECT " + coluna + " FROM venda WHERE pedido_ifood = $1", {referencia});
    }
    // Whether an amount of the order's sale equals the money value, to the cent.
    bool VendaVale(const std::string& coluna, Currency valor) {
        return Valor("SELECT abs((" + coluna + ") - $1::numeric) < 0.006 FROM venda WHERE pedido_ifood = $2",
                     {valor.ComoTexto(), referencia}) == "t";
    }
    // Rows of the sale's payments or lines, each column as text.
    teste::TLinhas Linhas(const std::string& sql, const std::string& ordem = "") {
        return banco.Consultar(sql + " WHERE v.pedido_ifood = $1" + ordem, {referencia});
    }
    // A column of the sale's row of the given line number.
    std::string LinhaDaVenda(int32_t sequencia, const std::string& coluna) {
        return Valor(
            "SELECT i." + coluna +
                " FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 WHERE v.pedido_ifood = $1 AND "
                "i.ite_001 = $2",
            {referencia, std::to_string(sequencia)});
    }
    int Contar(const std::string& tabela) { return std::stoi(Valor("SELECT count(*) FROM " + tabela)); }

    TPosAPIIFood cliente;
    Json criado;
    std::string referencia;
};

TEST_F(PosApiImportacao, EntregaDaLojaEmDinheiroComTroco) {
    Preparar({{"tipo", "dinheiro_troco"}});
    ASSERT_TRUE(cliente.Integrar());
    const TPosAPIPedido& p = Pedido();
    EXPECT_EQ(Venda("id_ifood_novo"), p.FShortReference);
    EXPECT_EQ(Venda("canal"), "1");
    EXPECT_EQ(Venda("sit_001"), "8");
    EXPECT_EQ(Venda("ven_024"), "D");
    EXPECT_TRUE(VendaVale("ven_009", p.FTotalPrice));
    EXPECT_TRUE(VendaVale("ven_008", p.FDeliveryFee));
    EXPECT_EQ(Venda("b_taxa_entrega"), "t");
    EXPECT_EQ(Venda("retirada_balcao"), "f");
    EXPECT_EQ(Venda("observacao_ifood"), MaiusculasAscii(p.FCustomer->FPhone));
    EXPECT_EQ(Venda("cpf_cliente"), p.FCustomer->FTaxPayerIdentificationNumber);
    EXPECT_EQ(Venda("confirmou_ifood"), "f");
    EXPECT_EQ(Venda("pedido_integracao_finalizou"), "t");
    EXPECT_EQ(Venda("coalesce(troco_ifood, 0) = 0"), "t");
    EXPECT_EQ(Venda("data_agendamento IS NULL"), "t");
    // The buyer with the delivery address, found from its postal code.
    EXPECT_EQ(Valor("SELECT c.cli_002 FROM clientes c JOIN venda v ON v.cli_001 = c.cli_001 WHERE "
                    "v.pedido_ifood = $1",
                    {referencia}),
              MaiusculasAscii(p.FCustomer->FName));

    const teste::TLinhas pagamentos = Linhas(
        "SELECT p.valor, p.code_ifood, p.id_formapgto FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 "
        "= "
        "p.id_venda");
    ASSERT_EQ(pagamentos.size(), 1u);
    // Cash is booked at the note the buyer pays with.
    EXPECT_EQ(Currency::DeTexto(*pagamentos[0][0]), p.FPayments[0]->FChangeFor.Arredondar(2));
    EXPECT_EQ(pagamentos[0][1], "CASH");
    EXPECT_EQ(pagamentos[0][2], "1");

    size_t linhas = 0;
    for (const auto& item : p.FItems) linhas += 1 + item->FSubItems.size();
    EXPECT_EQ(std::stoul(Valor("SELECT count(*) FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 "
                               "WHERE v.pedido_ifood = $1",
                               {referencia})),
              linhas);
    // iFood hears of the sale once, after it is committed; no confirmation without automatic acceptance.
    EXPECT_EQ(Acoes(referencia), std::vector<std::string>{"integration"});
    const auto mensagens = painel.Mensagens();
    EXPECT_NE(
        std::find(mensagens.begin(), mensagens.end(), "Pedido encontrado referencia " + p.FShortReference),
        mensagens.end());
}

TEST_F(PosApiImportacao, DinheiroSemTrocoELinhaSemCodigos) {
    Preparar({{"tipo", "entrega_loja"}, {"pagamento", "CASH"}});
    // Cash without change asked for, and a line iFood knows by its id alone.
    TPosAPIPedido& p = *cliente.FPedido;
    p.FPayments[0]->FChangeFor = Currency();
    p.FItems[0]->FExternalCode.clear();
    p.FItems[0]->FExternalId.clear();
    ASSERT_TRUE(cliente.Integrar());
    const teste::TLinhas pagamentos =
        Linhas("SELECT p.valor FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda");
    ASSERT_EQ(pagamentos.size(), 1u);
    EXPECT_EQ(Currency::DeTexto(*pagamentos[0][0]), p.FPayments[0]->FValue.Arredondar(2));
    // The product created for the line is the one the line is written with.
    EXPECT_EQ(Valor("SELECT m.mat_004 FROM materiais m WHERE m.mat_001 = $1", {LinhaDaVenda(1, "mat_001")}),
              p.FItems[0]->FId);
}

TEST_F(PosApiImportacao, EntregaPeloIfoodTiraATaxaDoPrimeiroPagamento) {
    Preparar({{"tipo", "entrega_ifood"}, {"pagamento", "CREDIT"}});
    ASSERT_TRUE(cliente.Integrar());
    const TPosAPIPedido& p = Pedido();
    EXPECT_TRUE(VendaVale("ven_009", p.FSubTotal));
    EXPECT_TRUE(VendaVale("ven_008", Currency()));
    EXPECT_EQ(Venda("b_taxa_entrega"), "f");
    EXPECT_EQ(Venda("retirada_balcao"), "t");
    const teste::TLinhas pagamentos = Linhas(
        "SELECT p.valor, p.code_ifood, p.id_formapgto FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 "
        "= "
        "p.id_venda");
    ASSERT_EQ(pagamentos.size(), 1u);
    EXPECT_EQ(Currency::DeTexto(*pagamentos[0][0]), (p.FPayments[0]->FValue - p.FDeliveryFee).Arredondar(2));
    EXPECT_EQ(pagamentos[0][1], "IFOOD_CREDIT");
    EXPECT_EQ(pagamentos[0][2], "2");
}

TEST_F(PosApiImportacao, DescontosDaLojaEDoIfoodETaxasAdicionais) {
    Preparar({{"tipo", "beneficios"}, {"pagamento", "ONLINE"}});
    ASSERT_TRUE(cliente.Integrar());
    const TPosAPIPedido& p = Pedido();
    ASSERT_FALSE(p.FBenefits.empty());
    const Currency loja = p.FBenefits[0]->FSponsorshipValues->FMERCHANT;
    const Currency ifood = p.FBenefits[0]->FSponsorshipValues->FIFOOD;
    ASSERT_TRUE(loja > Currency());
    // The store's share is the sale's discount, taken off its total; iFood's share is recorded apart.
    EXPECT_TRUE(VendaVale("ven_009", p.FTotalPrice - loja));
    EXPECT_TRUE(VendaVale("coalesce(desconto_total, 0)", Currency()));
    EXPECT_EQ(Venda("desconto_ifood"), "1");
    EXPECT_TRUE(VendaVale("total_desconto_ifood", ifood));
    // Each line bears its share of the store's discount, in the proportion of its own amount to the order's.
    const TFuncoesIFood funcoes;
    int32_t sequencia = 1;
    for (const auto& linha : p.FItems) {
        EXPECT_EQ(Currency::DeTexto(LinhaDaVenda(sequencia, "desconto")),
                  funcoes.CalcularDescontoProporcional(linha->FPrice * linha->FQuantity, loja, p.FSubTotal))
            << linha->FName;
        sequencia += 1 + static_cast<int32_t>(linha->FSubItems.size());
    }
    const teste::TLinhas pagamentos = Linhas(
        "SELECT p.code_ifood, p.id_formapgto FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = "
        "p.id_venda");
    ASSERT_EQ(pagamentos.size(), 1u);
    EXPECT_EQ(pagamentos[0][0], "IFOOD_ONLINE");
    EXPECT_EQ(pagamentos[0][1], "9");

    // Additional fees: the sale carries their total, the first payment bears them.
    Preparar({{"tipo", "taxas_adicionais"}});
    ASSERT_TRUE(cliente.Integrar());
    ASSERT_TRUE(Pedido().FadditionalFees);
    EXPECT_TRUE(VendaVale("taxa_adicional_ifood", Pedido().FadditionalFees->Ftotal));
    const teste::TLinhas adicionais =
        Linhas("SELECT p.valor_adicional FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda",
               " ORDER BY p.id");
    ASSERT_EQ(adicionais.size(), 2u);
    EXPECT_EQ(Currency::DeTexto(*adicionais[0][0]), Pedido().FadditionalFees->Ftotal.Arredondar(2));
    EXPECT_EQ(Currency::DeTexto(*adicionais[1][0]), Currency());
}

TEST_F(PosApiImportacao, PizzaEmMetadesEAgendamento) {
    Preparar({{"tipo", "pizza"}, {"pagamento", "ONLINE"}});
    ASSERT_TRUE(cliente.Integrar());
    int32_t sequencia = 1;
    int fracoes = 0;
    for (const auto& linha : Pedido().FItems) {
        for (const auto& opcao : linha->FSubItems) {
            ++sequencia;
            const auto fracao = FracaoPizza(opcao->FName);
            if (!fracao) continue;
            ++fracoes;
            // A piece of the pizza at the whole pizza's price (its total times the pieces).
            EXPECT_EQ(Currency::DeTexto(LinhaDaVenda(sequencia, "ite_002")), opcao->FQuantity * fracao->parte)
                << opcao->FName;
            EXPECT_EQ(Currency::DeTexto(LinhaDaVenda(sequencia, "ite_003")),
                      opcao->FTotalPrice * fracao->inteiro)
                << opcao->FName;
            // The line of a pizza in pieces costs nothing itself: its options' notes start with a comma.
            if (linha->FPrice.Zero()) {
                EXPECT_EQ(LinhaDaVenda(sequencia, "ite_006"), ",") << opcao->FName;
            }
        }
        ++sequencia;
    }
    EXPECT_GE(fracoes, 2);

    Preparar({{"tipo", "agendado"}, {"pagamento", "ONLINE"}});
    ASSERT_TRUE(cliente.Integrar());
    const TDateTime local = HoraDaLoja(Pedido().FDeliveryDateTime);
    EXPECT_EQ(Venda("to_char(data_agendamento, 'YYYY-MM-DD')"), FormatarDataHora("yyyy-mm-dd", local));
    EXPECT_EQ(Venda("to_char(hora_agendamento, 'HH24:MI:SS')"), FormatarDataHora("hh:nn:ss", local));
}

TEST_F(PosApiImportacao, AceiteAutomaticoConfirmaDepoisDaIntegracao) {
    TIniFile ini(pasta.Caminho() / "configuracao.ini");
    ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", "1");
    ini.Salvar();
    Preparar({{"tipo", "retirada"}, {"pagamento", "ONLINE"}});
    ASSERT_TRUE(cliente.Integrar());
    EXPECT_EQ(Venda("confirmou_ifood"), "t");
    EXPECT_EQ(Venda("imprimir_automatico"), "t");
    EXPECT_EQ(Venda("retirada_balcao"), "t");
    EXPECT_EQ(Acoes(referencia), (std::vector<std::string>{"integration", "confirmation"}));
}

TEST_F(PosApiImportacao, SemItensSelecionadosNaoGeraVenda) {
    Preparar({{"tipo", "sem_itens"}});
    EXPECT_TRUE(cliente.Integrar());
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_TRUE(Acoes(referencia).empty());
}

// A write that fails undoes the whole order, iFood hears nothing, and the reason leaves Integrar.
struct TFalha {
    const char* nome;
    const char* tabela;
};

void PrintTo(const TFalha& falha, std::ostream* saida) {
    *saida << falha.nome;
}

class PosApiFalha : public PosApiImportacao, public ::testing::WithParamInterface<TFalha> {};

TEST_P(PosApiFalha, DesfazOPedidoELevantaComOMotivo) {
    const TFalha& f = GetParam();
    banco.Executar(std::string("CREATE FUNCTION recusar() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN RAISE EXCEPTION 'gravação recusada pelo teste'; END $$;"
                               "CREATE TRIGGER recusar BEFORE INSERT ON ") +
                   f.tabela + " FOR EACH ROW EXECUTE FUNCTION recusar()");
    const int clientes = Contar("clientes"), produtos = Contar("materiais");
    Preparar({{"tipo", "entrega_loja"}, {"pagamento", "DEBIT"}});
    try {
        cliente.Integrar();
        ADD_FAILURE() << "Integrar não levantou";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("venda NÃO gerada: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("gravação recusada pelo teste"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("vendaitem"), 0);
    EXPECT_EQ(Contar("venda_pag_antecipado"), 0);
    EXPECT_EQ(Contar("clientes"), clientes);
    EXPECT_EQ(Contar("materiais"), produtos);
    EXPECT_TRUE(Acoes(referencia).empty());
    EXPECT_NE(TextoDosLogs().find("TPosAPIIFood.Integrar: pedido " + Pedido().FShortReference +
                                  " desfeito, venda NÃO gerada: "),
              std::string::npos);

    // Once the point of sale takes it, the same order imports whole.
    banco.Executar(std::string("DROP TRIGGER recusar ON ") + f.tabela);
    EXPECT_TRUE(cliente.Integrar());
    EXPECT_EQ(Contar("venda"), 1);
    EXPECT_EQ(Acoes(referencia), std::vector<std::string>{"integration"});
}

INSTANTIATE_TEST_SUITE_P(PosApi, PosApiFalha,
                         ::testing::Values(TFalha{"Cabecalho", "venda"}, TFalha{"Linha", "vendaitem"},
                                           TFalha{"Pagamento", "venda_pag_antecipado"}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace pedivia
