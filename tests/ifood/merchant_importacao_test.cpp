// Importing iFood orders into the point of sale (TMerchantIfood.Integrar) on the real PostgreSQL,
// with an HTTPS fake of iFood and of the postal-code service. Orders are variations of one fixture
// order, each given as a JSON merge patch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ambiente_ifood.h"
#include "common/configuracao.h"
#include "common/ini.h"
#include "ifood/merchant_ifood.h"
#include "ifood/pedidos_pendentes.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using teste::TLinhas;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using teste::TValor;

// Has to equal the id inside the fixture order: the tests compare it with venda.pedido_ifood and
// with the path of the confirmation request.
constexpr const char* IdPedido = "9a8b7c6d-1001-4000-8000-000000000001";
// Default-constructed, so it stands for an SQL NULL. The expected rows keep it apart from an empty
// text: touch_pai is NULL while an item without a note has "" in ite_006.
const TValor Nulo;

// Reads the file again on each call, so a test may change its copy without touching another's. If
// the file cannot be opened, parse finds no input and throws, which fails the test at once.
json PedidoBase() {
    std::ifstream arquivo(std::string(PEDIVIA_FIXTURES) + "/ifood/pedido_importacao.json", std::ios::binary);
    return json::parse(arquivo);
}

// In a merge patch objects merge member by member, a null removes the member and an array replaces
// the old one whole. So {"delivery":{"deliveredBy":"IFOOD"}} changes one field of the delivery,
// "customer":null takes the customer out, and a "benefits" list must be given complete.
json Pedido(const char* patch) {
    json pedido = PedidoBase();
    pedido.merge_patch(json::parse(patch));
    return pedido;
}

// Holds one database, one fake server and one importer per test. A test prepares settings, files
// or failures first, then calls Importar, and reads the outcome from the tables, the panel's
// messages, the order files and the requests the server received.
class ImportacaoTest : public teste::AmbienteIfood {
protected:
    ImportacaoTest() {
        banco.Executar(teste::SementeVenda);
        // The token is valid for another day, so the import can use it as stored; the confirmation
        // test expects exactly this text after "Bearer".
        banco.Executar(
            "INSERT INTO setor_estoque (id_setor, emp_001, descricao) VALUES (4, 1, 'BAR'); "
            "UPDATE empresas SET ifood_token = 'token-valido', ifood_validade = now() + interval '1 day' "
            "WHERE emp_001 = 1");
        // The order API and the postal-code service share one fake server and differ only by path.
        // That is why Confirmacoes has to filter the requests instead of counting them all.
        DefinirAPI(servidor.Endereco("/"));
        GravarConfiguracao(TChaveConfiguracao::PostalCodeUrl, servidor.Endereco("/ws/"));
        // Answers the same city for every code, but only when the path carries exactly eight
        // digits; a code sent with its hyphen, such as 01001-000, would not match.
        servidor.Responder("GET", std::regex("/ws/[0-9]{8}/json/"), [](const TRequisicaoFake&) {
            return TRespostaFake{200, R"({"cep":"01001-000","localidade":"São Paulo","ibge":"3550308"})"};
        });
        // Accepts the confirmation of any order id. The handler writes into the test object, so
        // vendasAoConfirmar stays empty for as long as no confirmation arrives and holds the count
        // of the latest one after that.
        servidor.Responder("POST", std::regex("/order/v1\\.0/orders/[^/]+/confirm"),
                           [this](const TRequisicaoFake&) {
                               // Seen from another connection: the sale must be committed before iFood hears
                               // of it.
                               vendasAoConfirmar = *banco.ConsultarValor("SELECT count(*) FROM venda");
                               return TRespostaFake{202, ""};
                           });
        cliente = std::make_unique<TMerchantIfood>(dm, &painel);
    }

    // Passes the order through its text form, so the import works on what the real parser made of
    // it. The importer gets a bare pointer, and the order stays owned by pedidos; when that vector
    // grows, only the owning pointers move and the orders keep their address. A test may call this
    // several times: the same importer is used each time, and the confirmed flag is set anew on
    // every call.
    bool Importar(const json& pedido, bool confirmado = false) {
        pedidos.push_back(TMerchantPedido::FromJsonString(pedido.dump()));
        cliente->FPedido = pedidos.back().get();
        cliente->Fconfirmado = confirmado;
        return cliente->Integrar();
    }

    // Call it before Importar. The importer already exists by then, so the tests that use this
    // also require the setting to be read during the import and not when the importer is built.
    void AceitarAutomaticamente() {
        TIniFile ini(pasta.Caminho() / "configuracao.ini");
        ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", "1");
        ini.Salvar();
    }

    // The columns of the one sale, by name.
    std::vector<std::pair<std::string, TValor>> Venda(const std::vector<std::string>& colunas) {
        std::string sql;
        // The names go into the SQL as they are, so they must be plain column names; the result
        // keeps their order, which the comparisons with the expected pairs depend on.
        for (const std::string& c : colunas) sql += (sql.empty() ? "" : ", ") + c;
        const TLinhas linhas = banco.Consultar("SELECT " + sql + " FROM venda");
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. With no row the loop below fills in NULLs, so the
        // caller's comparison fails readably instead of reading past the end.
        EXPECT_EQ(linhas.size(), 1u);
        std::vector<std::pair<std::string, TValor>> valores;
        for (size_t i = 0; i < colunas.size(); ++i)
            valores.emplace_back(colunas[i], linhas.empty() ? Nulo : linhas[0][i]);
        return valores;
    }
    // The table name is pasted into the statement, since a name cannot be a query parameter. A
    // count returns a row even for an empty table, so the value can be dereferenced.
    int Contar(const std::string& tabela) {
        return std::stoi(*banco.ConsultarValor("SELECT count(*) FROM " + tabela));
    }
    // Picks the confirmations by path alone, whatever their method, so a test that cares about
    // POST checks it itself.
    std::vector<TRequisicaoFake> Confirmacoes() const {
        std::vector<TRequisicaoFake> r;
        for (const auto& req : servidor.Requisicoes())
            if (req.Caminho.find("/confirm") != std::string::npos) r.push_back(req);
        return r;
    }
    // The folder follows the current day and is worked out on each call. 1001 is the order's short
    // number, the one the sale keeps in id_ifood_novo, and not its long id.
    fs::path ArquivoDoPedido() const { return PastaPedidosDoDia(TDateTime::Agora()) / "1001.txt"; }
    // Puts the order in the day's folder as a pending one. The text is the unpatched fixture even
    // when the test imports a variation, as the tests only look at where the file ends up. The
    // temporary stream closes at the end of its statement, so the file is complete and no longer
    // open when the import comes to move it.
    void GravarArquivoDoPedido() const {
        fs::create_directories(ArquivoDoPedido().parent_path());
        std::ofstream(ArquivoDoPedido(), std::ios::binary) << PedidoBase().dump() << "\r\n";
    }

    // The server and the panel are declared before the importer, so they are destroyed after it;
    // the importer holds a pointer to the panel.
    teste::TServidorFake servidor;
    teste::TPainelTeste painel;
    std::unique_ptr<TMerchantIfood> cliente;
    std::vector<std::unique_ptr<TMerchantPedido>> pedidos;  // kept while the importer points at them
    std::string vendasAoConfirmar;  // the sales another connection saw when iFood got the confirmation
};

TEST_F(ImportacaoTest, PedidoDeEntregaViraUmaVendaComClienteItemEPagamento) {
    GravarArquivoDoPedido();
    // The signal an earlier order left, longer than the new one: the file holds the new line only.
    std::ofstream(pasta.Caminho() / "Ifood.txt", std::ios::binary) << "Orvalhis de um sinal anterior\r\n";
    // A failed import ends the test here with the importer's own reason, since the comparisons
    // below would only report missing rows.
    ASSERT_TRUE(Importar(PedidoBase())) << cliente->Justificativa();
    EXPECT_EQ(cliente->Justificativa(), "");

    // The amounts fit together: the item's 50.00 and the 8.00 delivery fee make the 58.00 of
    // ven_009. The 5.00 that iFood pays does not reduce the sale; it is kept in
    // total_desconto_ifood, while the store's discount columns ven_007 and desconto_total stay at
    // 0.00. The buyer is left with 58.00 - 5.00 = 53.00, the payment checked further down.
    EXPECT_EQ(Venda({"emp_001",
                     "usu_001_1",
                     "sit_001",
                     "canal",
                     "ven_024",
                     "ven_023",
                     "ven_008",
                     "ven_009",
                     "ven_007",
                     "desconto_total",
                     "desconto_ifood",
                     "total_desconto_ifood",
                     "taxa_adicional_ifood",
                     "troco_ifood",
                     "troco_novo",
                     "b_taxa_entrega",
                     "retirada_balcao",
                     "ifood_status",
                     "id_ifood_novo",
                     "pedido_ifood",
                     "cpf_cliente",
                     "confirmou_ifood",
                     "imprimir_automatico",
                     "pedido_integracao_finalizou",
                     "deliverydatetime",
                     "nome_loja",
                     "merchant_id",
                     "data_agendamento",
                     "hora_agendamento",
                     "observacao_ifood"}),
              (std::vector<std::pair<std::string, TValor>>{
                  {"emp_001", "1"},
                  {"usu_001_1", "3"},
                  {"sit_001", "8"},
                  {"canal", "1"},
                  {"ven_024", "D"},
                  {"ven_023", "N"},
                  {"ven_008", "8.00"},
                  {"ven_009", "58.00"},
                  {"ven_007", "0.00"},
                  {"desconto_total", "0.00"},
                  {"desconto_ifood", "1"},
                  {"total_desconto_ifood", "5.00"},
                  {"taxa_adicional_ifood", "0.00"},
                  {"troco_ifood", "0.00"},
                  {"troco_novo", "0.00"},
                  {"b_taxa_entrega", "t"},
                  {"retirada_balcao", "f"},
                  {"ifood_status", "0"},
                  {"id_ifood_novo", "1001"},
                  {"pedido_ifood", IdPedido},
                  {"cpf_cliente", "98765432100"},
                  {"confirmou_ifood", "f"},
                  {"imprimir_automatico", "f"},
                  {"pedido_integracao_finalizou", "t"},
                  {"deliverydatetime", "2024-05-10T15:45:00.000Z"},
                  {"nome_loja", "Pizzaria Bom Sabor"},
                  {"merchant_id", "b9f2e1d0-7c6b-4a59-8e3d-1f2a3b4c5d6e"},
                  {"data_agendamento", Nulo},
                  {"hora_agendamento", Nulo},
                  {"observacao_ifood", "0800 705 0500, PGTO BANDEIRA: VISA OFFLINE  DESCONTO: IFOOD 5,00, "},
              }));

    // The join goes through the sale, so this is the customer the sale points at. Texts are stored
    // in upper case, the phone is followed by its localizer, and the city is stored without its
    // accent although the postal-code service answers "São Paulo".
    EXPECT_EQ(
        banco.Consultar("SELECT c.cli_002, c.cli_003, c.cli_012, c.cli_004, c.cep_004, c.cli_008, "
                        "c.cli_009, c.cli_007, c.bai_001, c.cep_003, c.cid_001, c.cep_002, c.cidade_desc, "
                        "c.uf, c.id_ifood FROM clientes c JOIN venda v ON v.cli_001 = c.cli_001"),
        (TLinhas{{"MARIA SOUZA", "MARIA SOUZA", "0800 705 0500 87654321", "98765432100", "RUA DAS FLORES",
                  "123", "APTO 12", "PERTO DA PRACA", "-1", "CENTRO", "5", "01001000", "SAO PAULO", "SP",
                  "3582674"}}));

    EXPECT_EQ(banco.Consultar("SELECT m.mat_003, m.mat_004, m.mat_008 FROM materiais m"),
              (TLinhas{{"X-BURGER", "a1b2c3d4-1001-4000-8000-000000000001", "50.00"}}))
        << "the unknown product is created with iFood's id as its code";
    // There is no join condition, so the single expected row also proves that vendaitem and
    // materiais hold one row each. The last column then shows that the line sells the product just
    // created, and item_nao_vinculado is true because the product was not known before.
    EXPECT_EQ(
        banco.Consultar("SELECT i.emp_001, i.ite_001, i.ite_002, i.ite_003, i.ite_005, i.ite_006, "
                        "i.ite_008, i.ite_011, i.ite_012, i.ite_013, i.sit_001, i.item_nao_vinculado, "
                        "i.touch_pai, i.tipo_produto, i.mat_001 = m.mat_001 FROM vendaitem i, materiais m"),
        (TLinhas{{"1", "1", "1.000", "50.00", "50.00", "Sem picles", "N", "N", "N", "0", "4", "t", Nulo, "0",
                  "t"}}));
    // The advance payment is the 53.00 left after iFood's 5.00 discount, not the sale's 58.00. The
    // last column ties it to the sale without fixing the sale's key here.
    EXPECT_EQ(
        banco.Consultar("SELECT id_empresa, id_formapgto, valor, valor_adicional, id_situacao, code_ifood, "
                        "forma_vinculada, id_venda = (SELECT ven_001 FROM venda) FROM venda_pag_antecipado"),
        (TLinhas{{"1", "2", "53.00", "0.00", "4", "OFFLINE", "t", "t"}}));

    // The whole list is compared, so an extra, missing or reordered message fails the test. A
    // successful import ends with an empty message, and the key 1 relies on a database where no
    // sale was written before.
    EXPECT_EQ(painel.Mensagens(), (std::vector<std::string>{
                                      "Pedido encontrado referencia 1001",
                                      "Consistindo produto X-Burger código 301",
                                      "venda gravado ID: 1",
                                      "venda item gravado : X-Burger",
                                      "Gravando pagamento: OFFLINE - 53,00",
                                      "",
                                  }));

    // A finished order's file leaves the day's folder for its Integrados subfolder. Both checks
    // are needed: the first alone would pass for a deleted file, the second for a copied one.
    EXPECT_FALSE(fs::exists(ArquivoDoPedido()));
    EXPECT_TRUE(fs::exists(ArquivoDoPedido().parent_path() / "Integrados" / "1001.txt"));
    std::ifstream sinal(pasta.Caminho() / "Ifood.txt", std::ios::binary);
    std::stringstream texto;
    texto << sinal.rdbuf();
    // Read in binary and compared whole, so a remainder of the longer old text or a missing CR LF
    // is noticed.
    EXPECT_EQ(texto.str(), "Orvalhis\r\n");
    EXPECT_TRUE(Confirmacoes().empty()) << "without automatic acceptance nothing is confirmed on iFood";
}

// One variation of the fixture order and the sale columns it affects. Columns a case does not list
// are not checked.
struct CasoCabecalho {
    const char* nome;
    const char* patch;
    // Supplies both the columns to select and the values to expect, so the two cannot get out of
    // step.
    std::vector<std::pair<std::string, TValor>> esperado;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. The instantiations give no name generator, so the tests are only numbered and this is
// what puts the case's name in a failure report.
void PrintTo(const CasoCabecalho& caso, std::ostream* os) {
    *os << caso.nome;
}

// Every case gets a new ImportacaoTest, so the sale it imports is the only one and Venda finds its
// single row.
class Cabecalho : public ImportacaoTest, public ::testing::WithParamInterface<CasoCabecalho> {};

TEST_P(Cabecalho, ColunasDaVenda) {
    const CasoCabecalho& caso = GetParam();
    ASSERT_TRUE(Importar(Pedido(caso.patch))) << cliente->Justificativa();
    std::vector<std::string> colunas;
    for (const auto& [coluna, valor] : caso.esperado) colunas.push_back(coluna);
    EXPECT_EQ(Venda(colunas), caso.esperado);
}

// With delivery by iFood the 8.00 fee is not the store's: 58.00 - 8.00 = 50.00. Pickup takes its
// total from orderAmount, 45.00, yet keeps the 1.50 fee in ven_008. A benefit of 8 splits into
// 5.00 for iFood and 3.00 for the store. Schedules move from UTC to the store's clock, three hours
// behind: 01:30 on May 10 becomes 22:30 on May 9, and 03:00 becomes 00:00:00, which must not be
// taken for a missing time. Additional fees add up whatever their type: 0.99 + 1 = 1.99.
INSTANTIATE_TEST_SUITE_P(
    Importacao, Cabecalho,
    ::testing::Values(
        CasoCabecalho{
            "entregue_pelo_ifood",
            R"({"delivery":{"deliveredBy":"IFOOD"}})",
            {{"ven_009", "50.00"}, {"ven_008", "0.00"}, {"b_taxa_entrega", "f"}, {"retirada_balcao", "t"}}},
        CasoCabecalho{"retirada_no_balcao",
                      R"({"orderType":"TAKEOUT","delivery":null,
                          "takeout":{"mode":"DEFAULT","takeoutDateTime":"2024-05-10T15:30:00.000Z"},
                          "total":{"deliveryFee":1.5,"orderAmount":45}})",
                      {{"ven_009", "45.00"},
                       {"ven_008", "1.50"},
                       {"b_taxa_entrega", "f"},
                       {"retirada_balcao", "t"},
                       {"deliverydatetime", ""}}},
        CasoCabecalho{"mesa_com_observacao",
                      R"({"orderType":"INDOOR","delivery":null,"extraInfo":"Mesa 12 janela",
                          "indoor":{"mode":"TABLE","table":"12"}})",
                      {{"ven_009", "53.00"},
                       {"retirada_balcao", "t"},
                       {"observacao_ifood",
                        "0800 705 0500, PGTO BANDEIRA: VISA OFFLINE  ,MESA 12 JANELA DESCONTO: "
                        "IFOOD 5,00, "}}},
        CasoCabecalho{
            "outro_tipo_sem_mesa_nao_leva_nota",
            R"({"orderType":"INDOOR","delivery":null,"extraInfo":"Mesa 12 janela"})",
            {{"observacao_ifood", "0800 705 0500, PGTO BANDEIRA: VISA OFFLINE  DESCONTO: IFOOD 5,00, "}}},
        CasoCabecalho{"beneficio_do_ifood_e_da_loja",
                      R"({"benefits":[{"value":8,"target":"CART","sponsorshipValues":[
                          {"name":"IFOOD","value":5},{"name":"MERCHANT","value":3}]}]})",
                      {{"total_desconto_ifood", "5.00"},
                       {"desconto_ifood", "1"},
                       {"desconto_total", "3.00"},
                       {"ven_007", "3.00"},
                       {"observacao_ifood",
                        "0800 705 0500, PGTO BANDEIRA: VISA OFFLINE  DESCONTO: IFOOD 5,00, "
                        "MERCHANT 3,00, "}}},
        CasoCabecalho{"sem_beneficios_carteira_e_sem_telefone",
                      R"({"benefits":[],"customer":{"phone":null},"payments":{"methods":[
                          {"value":53,"method":"DIGITAL_WALLET","type":"ONLINE","wallet":{"name":"APPLE_PAY"}}]}})",
                      {{"total_desconto_ifood", "0.00"},
                       {"desconto_ifood", "0"},
                       {"desconto_total", "0.00"},
                       {"observacao_ifood", ", PGTO BANDEIRA: APPLE_PAY ONLINE "}}},
        // The store's share of a delivery-fee discount on an order iFood delivers is not the store's
        // discount; a zero iFood share still marks the discount as iFood's. Only two sponsors count.
        CasoCabecalho{
            "desconto_na_taxa_de_entrega_entregue_pelo_ifood",
            R"({"delivery":{"deliveredBy":"IFOOD"},"benefits":[{"value":6,"target":"DELIVERY_FEE",
                          "sponsorshipValues":[{"name":"IFOOD","value":0},{"name":"MERCHANT","value":2},
                          {"name":"MERCHANT","value":4}]}]})",
            {{"desconto_total", "0.00"},
             {"desconto_ifood", "1"},
             {"total_desconto_ifood", "0.00"},
             {"observacao_ifood", "0800 705 0500, PGTO BANDEIRA: VISA OFFLINE  DESCONTO: MERCHANT 2,00, "}}},
        CasoCabecalho{"desconto_na_taxa_de_entrega_entregue_pela_loja",
                      R"({"benefits":[{"value":2,"target":"DELIVERY_FEE",
                          "sponsorshipValues":[{"name":"MERCHANT","value":2}]}]})",
                      {{"desconto_total", "2.00"}, {"desconto_ifood", "0"}}},
        CasoCabecalho{
            "agendado_no_horario_da_loja",
            R"({"orderTiming":"SCHEDULED","schedule":{"deliveryDateTimeStart":"2024-05-10T01:30:00.000Z",
                          "deliveryDateTimeEnd":"2024-05-10T02:00:00.000Z"}})",
            {{"data_agendamento", "2024-05-09"}, {"hora_agendamento", "22:30:00"}}},
        CasoCabecalho{
            "agendado_para_meia_noite_da_loja",
            R"({"orderTiming":"SCHEDULED","schedule":{"deliveryDateTimeStart":"2024-05-10T03:00:00Z"}})",
            {{"data_agendamento", "2024-05-10"}, {"hora_agendamento", "00:00:00"}}},
        CasoCabecalho{
            "taxas_adicionais",
            R"({"additionalFees":[{"type":"SMALL_ORDER_FEE","value":0.99},{"type":"X","value":1}]})",
            {{"taxa_adicional_ifood", "1.99"}}}));

// One way of paying, with the payment rows and the change it must produce. A patch that sets
// "methods" replaces the fixture's payment, because arrays are not merged.
struct CasoPagamento {
    const char* nome;
    const char* patch;
    TLinhas pagamentos;  // id_formapgto, valor, valor_adicional, code_ifood
    const char* troco;   // troco_ifood and troco_novo
};

void PrintTo(const CasoPagamento& caso, std::ostream* os) {
    *os << caso.nome;
}

class Pagamento : public ImportacaoTest, public ::testing::WithParamInterface<CasoPagamento> {};

// Sorting by id returns the rows in the order they were written, which must be that of the order's
// payments: several cases depend on which payment came first. Both change columns must hold the
// same amount.
TEST_P(Pagamento, LinhasDePagamentoETroco) {
    const CasoPagamento& caso = GetParam();
    ASSERT_TRUE(Importar(Pedido(caso.patch))) << cliente->Justificativa();
    EXPECT_EQ(
        banco.Consultar("SELECT id_formapgto, valor, valor_adicional, code_ifood FROM venda_pag_antecipado "
                        "ORDER BY id"),
        caso.pagamentos);
    EXPECT_EQ(banco.Consultar("SELECT troco_ifood, troco_novo FROM venda"),
              (TLinhas{{caso.troco, caso.troco}}));
}

// Cash of 45 with change for 50 is recorded as the 50.00 handed over, with 5.00 of change. When
// iFood delivers, the 8.00 fee comes off: 50 - 8 = 42.00, or 45 - 8 = 37.00 without change. A
// store share of 2 in the fee discount goes back into an online payment, 53 - 8 + 2 = 47.00, but
// not into the cash one, 30 - 8 = 22.00. Fee and additional fees touch the first payment only:
// 52.94 - 6.99 = 45.95 while 79.43 stays whole.
INSTANTIATE_TEST_SUITE_P(
    Importacao, Pagamento,
    ::testing::Values(
        CasoPagamento{"dinheiro_com_troco_para_50_entregue_pela_loja",
                      R"({"payments":{"methods":[{"value":45,"method":"CASH","type":"OFFLINE",
                          "cash":{"changeFor":50}}]}})",
                      {{"1", "50.00", "0.00", "OFFLINE"}},
                      "5.00"},
        CasoPagamento{
            "dinheiro_com_troco_entregue_pelo_ifood",
            R"({"delivery":{"deliveredBy":"IFOOD"},"payments":{"methods":[{"value":45,"method":"CASH",
                          "type":"OFFLINE","cash":{"changeFor":50}}]}})",
            {{"1", "42.00", "0.00", "OFFLINE"}},
            "5.00"},
        CasoPagamento{"dinheiro_sem_troco",
                      R"({"payments":{"methods":[{"value":45,"method":"CASH","type":"OFFLINE",
                          "cash":{"changeFor":0}}]}})",
                      {{"1", "45.00", "0.00", "OFFLINE"}},
                      "0.00"},
        CasoPagamento{
            "dinheiro_sem_troco_entregue_pelo_ifood",
            R"({"delivery":{"deliveredBy":"IFOOD"},"payments":{"methods":[{"value":45,"method":"CASH",
                          "type":"OFFLINE"}]}})",
            {{"1", "37.00", "0.00", "OFFLINE"}},
            "0.00"},
        CasoPagamento{"online_entregue_pelo_ifood_com_parte_da_loja_na_taxa",
                      R"({"delivery":{"deliveredBy":"IFOOD"},"benefits":[{"value":2,"target":"DELIVERY_FEE",
                          "sponsorshipValues":[{"name":"MERCHANT","value":2}]}],
                          "payments":{"methods":[{"value":53,"method":"CREDIT","type":"ONLINE"}]}})",
                      {{"17", "47.00", "0.00", "ONLINE"}},
                      "0.00"},
        // Seen at a restaurant: 52.94 credit + 79.43 cash with a fee of 6.99 fell short by the fee.
        CasoPagamento{"dois_pagamentos_entregue_pelo_ifood_a_taxa_so_no_primeiro",
                      R"({"delivery":{"deliveredBy":"IFOOD"},"total":{"deliveryFee":6.99},
                          "payments":{"methods":[{"value":52.94,"method":"CREDIT","type":"OFFLINE"},
                          {"value":79.43,"method":"CASH","type":"OFFLINE"}]}})",
                      {{"2", "45.95", "0.00", "OFFLINE"}, {"1", "79.43", "0.00", "OFFLINE"}},
                      "0.00"},
        CasoPagamento{"dois_pagamentos_entregue_pelo_ifood_desconto_da_loja_so_no_primeiro",
                      R"({"delivery":{"deliveredBy":"IFOOD"},"benefits":[{"value":2,"target":"DELIVERY_FEE",
                          "sponsorshipValues":[{"name":"MERCHANT","value":2}]}],
                          "payments":{"methods":[{"value":30,"method":"CASH","type":"OFFLINE"},
                          {"value":23,"method":"CREDIT","type":"ONLINE"}]}})",
                      {{"1", "22.00", "0.00", "OFFLINE"}, {"17", "23.00", "0.00", "ONLINE"}},
                      "0.00"},
        CasoPagamento{"taxas_adicionais_so_no_primeiro",
                      R"({"additionalFees":[{"type":"SMALL_ORDER_FEE","value":0.99}],"payments":{"methods":[
                          {"value":30,"method":"CREDIT","type":"OFFLINE"},
                          {"value":23.99,"method":"CASH","type":"OFFLINE"}]}})",
                      {{"2", "30.00", "0.99", "OFFLINE"}, {"1", "23.99", "0.00", "OFFLINE"}},
                      "0.00"},
        // IFOOD_DEBIT has no form, "cash" (not upper case) and IFOOD_PIX no row: "NAO IDENTIFICADA".
        CasoPagamento{"formas_sem_vinculo",
                      R"({"payments":{"methods":[
                          {"value":20,"method":"DEBIT","type":"OFFLINE"},
                          {"value":20,"method":"cash","type":"OFFLINE"},
                          {"value":13,"method":"PIX","type":"OFFLINE"}]}})",
                      {{"17", "20.00", "0.00", "OFFLINE"},
                       {"17", "20.00", "0.00", "OFFLINE"},
                       {"17", "13.00", "0.00", "OFFLINE"}},
                      "0.00"}));

// The payment forms are read with the customer; when that read fails, the order still fails where it
// always did, once the header is written, with the lookup's error.
TEST_F(ImportacaoTest, FormasQueNaoSePodemLerFalhamDepoisDoCabecalho) {
    // With the table renamed, the lookup fails with a database error that names pgtos_ifood; the
    // check on the reason below looks for that name.
    banco.Executar("ALTER TABLE pgtos_ifood RENAME TO pgtos_ifood_fora");
    EXPECT_FALSE(Importar(PedidoBase()));
    const std::string motivo = cliente->Justificativa();
    // rfind with position 0 can only match at the start, so this reads as "begins with".
    EXPECT_EQ(motivo.rfind("venda NÃO gerada: ", 0), 0u) << motivo;
    EXPECT_NE(motivo.find("pgtos_ifood"), std::string::npos) << motivo;
    const std::vector<std::string> mensagens = painel.Mensagens();
    // The header's message shows that the import got that far before it failed.
    EXPECT_NE(std::find(mensagens.begin(), mensagens.end(), "venda gravado ID: 1"), mensagens.end());
    // The panel must not end on the message that the sale was written: the last line takes it back
    // and repeats the reason.
    EXPECT_EQ(mensagens.back(), "venda ID: 1 desfeita, " + motivo);
    // The customer goes with the sale, so a later attempt does not meet a leftover one.
    for (const char* tabela : {"venda", "vendaitem", "venda_pag_antecipado", "clientes"})
        EXPECT_EQ(Contar(tabela), 0) << tabela;
}

TEST_F(ImportacaoTest, SemFormaNaoIdentificadaOPagamentoFicaSemForma) {
    // This row, number 17 in the other payment tests, is the last resort for a payment nobody
    // linked to a form. Without it the order must still come in, with form 0.
    banco.Executar("DELETE FROM formapgto WHERE for_002 = 'NAO IDENTIFICADA'");
    ASSERT_TRUE(
        Importar(Pedido(R"({"payments":{"methods":[{"value":53,"method":"CREDIT","type":"ONLINE"}]}})")))
        << cliente->Justificativa();
    EXPECT_EQ(banco.Consultar("SELECT id_formapgto FROM venda_pag_antecipado"), (TLinhas{{"0"}}));
}

// Two fallbacks share the name NAO IDENTIFICADA: a row of formapgto with that description (17) and
// a row of pgtos_ifood with that code, linked here to form 1. The test tells apart when each is
// used.
TEST_F(ImportacaoTest, FormaVinculadaAoCodigoNaoIdentificada) {
    banco.Executar(
        "INSERT INTO pgtos_ifood (code, descricao, tipo, id_forma) VALUES ('NAO IDENTIFICADA', 'X', 0, 1)");
    ASSERT_TRUE(
        Importar(Pedido(R"({"payments":{"methods":[{"value":53,"method":"CREDIT","type":"ONLINE"}]}})")))
        << cliente->Justificativa();
    EXPECT_EQ(banco.Consultar("SELECT id_formapgto FROM venda_pag_antecipado"), (TLinhas{{"17"}}))
        << "a code without a row takes the form described NAO IDENTIFICADA at once";
    // Empties the sale so the same order can be imported again and the query below sees one
    // payment instead of two. The detail rows go before the sale they belong to.
    banco.Executar("DELETE FROM venda_pag_antecipado; DELETE FROM vendaitem; DELETE FROM venda");
    ASSERT_TRUE(
        Importar(Pedido(R"({"payments":{"methods":[{"value":53,"method":"DEBIT","type":"OFFLINE"}]}})")))
        << cliente->Justificativa();
    EXPECT_EQ(banco.Consultar("SELECT id_formapgto FROM venda_pag_antecipado"), (TLinhas{{"1"}}))
        << "a code whose row has no form takes the form of the code NAO IDENTIFICADA";
}

// One list of items and the sale lines it must become, with an item's options as lines of their
// own.
struct CasoItens {
    const char* nome;
    const char* itens;  // the order's "items"
    TLinhas linhas;  // ite_001, ite_002, ite_003, ite_005, ite_006, tipo_produto, touch_pai, item_fracionado
};

void PrintTo(const CasoItens& caso, std::ostream* os) {
    *os << caso.nome;
}

// Options follow their item in the same numbering and carry tipo_produto 1, while the item has 0.
// An option with neither a price nor a code also adds its name to the item's note: "Bem assada"
// and "Borda fina" give "Bem assada,Borda fina". "Sem oregano" costs nothing but has a code, so it
// gets its line and leaves the note alone.
class Itens : public ImportacaoTest, public ::testing::WithParamInterface<CasoItens> {};

TEST_P(Itens, LinhasEOpcoes) {
    const CasoItens& caso = GetParam();
    json pedido = PedidoBase();
    // The case's text is the bare array, set in place of the fixture's items; the rest of the
    // order stays as it is, so its totals need not agree with the new lines.
    pedido["items"] = json::parse(caso.itens);
    ASSERT_TRUE(Importar(pedido)) << cliente->Justificativa();
    EXPECT_EQ(banco.Consultar("SELECT ite_001, ite_002, ite_003, ite_005, ite_006, tipo_produto, touch_pai, "
                              "item_fracionado FROM vendaitem ORDER BY ite_001"),
              caso.linhas);
}

// A fraction at the start of an option's name sets the quantity, and the price is scaled up to
// match: "1/2" at 30 becomes 0.500 at 60.00, total 30.00, and 28 plus an addition of 2 gives the
// same. Thirds lose a little: 0.333 x 90.00 = 29.97. On a line of 2 a quarter stays 0.250 and the
// price takes the factor, 10 x 4 x 2 = 80.00, total 20.00. Whole options multiply the quantity
// instead: 1 x 2 = 2.000, and 0.5 x 1.5 = 0.750.
INSTANTIATE_TEST_SUITE_P(
    Importacao, Itens,
    ::testing::Values(
        CasoItens{
            "pizza_meio_a_meio_com_opcao_sem_preco_na_nota",
            R"([{"id":"p1","name":"Pizza Grande","externalCode":"101","quantity":1,"unitPrice":0,"price":0,
                       "observations":"Bem assada","options":[
                       {"id":"o1","name":"1/2 Calabresa","externalCode":"201","quantity":1,"unitPrice":30,"price":30},
                       {"id":"o2","name":"1/2 Mussarela","externalCode":"202","quantity":1,"unitPrice":28,
                        "addition":2,"price":30},
                       {"id":"o3","name":"Borda fina","externalCode":"","quantity":1,"unitPrice":0,"price":0},
                       {"id":"o4","name":"Sem oregano","externalCode":"209","quantity":1,"unitPrice":0,"price":0}]}])",
            {{"1", "1.000", "0.00", "0.00", "Bem assada,Borda fina", "0", Nulo, "0"},
             {"2", "0.500", "60.00", "30.00", "", "1", Nulo, "0"},
             {"3", "0.500", "60.00", "30.00", "", "1", Nulo, "0"},
             {"4", "1.000", "0.00", "0.00", "", "1", Nulo, "0"},
             {"5", "1.000", "0.00", "0.00", "", "1", Nulo, "0"}}},
        CasoItens{
            "pizza_em_tercos",
            R"([{"id":"p1","name":"Pizza Gigante","externalCode":"102","quantity":1,"unitPrice":0,"price":0,
                       "options":[
                       {"id":"o1","name":"1/3 Atum","externalCode":"211","quantity":1,"unitPrice":30,"price":30},
                       {"id":"o2","name":"1/3 Bacon","externalCode":"212","quantity":1,"unitPrice":30,"price":30},
                       {"id":"o3","name":"1/3 Milho","externalCode":"213","quantity":1,"unitPrice":30,"price":30}]}])",
            {{"1", "1.000", "0.00", "0.00", "", "0", Nulo, "0"},
             {"2", "0.333", "90.00", "29.97", "", "1", Nulo, "0"},
             {"3", "0.333", "90.00", "29.97", "", "1", Nulo, "0"},
             {"4", "0.333", "90.00", "29.97", "", "1", Nulo, "0"}}},
        CasoItens{
            "quartos_e_opcao_inteira_em_linha_de_quantidade_dois",
            R"([{"id":"p1","name":"Pizza Broto","externalCode":"103","quantity":2,"unitPrice":5,"price":10,
                       "observations":"","options":[
                       {"id":"o1","name":"1/4 Frango","externalCode":"221","quantity":1,"unitPrice":10,"price":10},
                       {"id":"o2","name":"Bacon extra","externalCode":"","quantity":1,"unitPrice":3,"price":3}]}])",
            {{"1", "2.000", "5.00", "10.00", "", "0", Nulo, "0"},
             {"2", "0.250", "80.00", "20.00", "", "1", Nulo, "0"},
             {"3", "2.000", "3.00", "6.00", "", "1", Nulo, "0"}}},
        CasoItens{
            "quantidade_fracionada_mantida",
            R"([{"id":"p1","name":"Picanha kg","externalCode":"104","quantity":1.5,"unitPrice":40,"price":60,
                       "options":[{"id":"o1","name":"Farofa","externalCode":"231","quantity":0.5,"unitPrice":4,
                       "price":2}]}])",
            {{"1", "1.500", "40.00", "60.00", "", "0", Nulo, "0"},
             {"2", "0.750", "4.00", "3.00", "", "1", Nulo, "0"}}}));

// Both orders go through the same importer object, so whatever it keeps between calls could leak.
// The second order lacks what the first one had: additional fees, benefits, a delivery address and
// a document number.
TEST_F(ImportacaoTest, SegundoPedidoNaoHerdaNadaDoPrimeiro) {
    ASSERT_TRUE(Importar(Pedido(R"({"additionalFees":[{"type":"SMALL_ORDER_FEE","value":0.99}]})")));
    ASSERT_TRUE(Importar(Pedido(R"({"id":"9a8b7c6d-1002-4000-8000-000000000002","displayId":"1002",
        "orderType":"TAKEOUT","delivery":null,"benefits":[],
        "customer":{"id":"c-9","name":"Joao Lima","documentNumber":"","phone":{"number":"11 99999 0000",
        "localizer":"1"}}})")))
        << cliente->Justificativa();

    // Without a delivery the address columns are empty texts and the city and district keys are 0,
    // not the first buyer's values. The postal code is empty too, so no city comes from the
    // postal-code service.
    EXPECT_EQ(
        banco.Consultar("SELECT cli_002, cli_012, cep_004, cli_008, cli_009, cli_007, bai_001, cep_003, "
                        "cid_001, cep_002, cidade_desc, uf, id_ifood FROM clientes c JOIN venda v "
                        "ON v.cli_001 = c.cli_001 WHERE v.id_ifood_novo = '1002'"),
        (TLinhas{{"JOAO LIMA", "11 99999 0000 1", "", "", "", "", "0", "", "0", "", "", "", "0"}}));
    // The first order's 0.99 must not show up in the second sale or in its payment, and neither
    // must its discount or delivery time.
    EXPECT_EQ(
        banco.Consultar("SELECT v.taxa_adicional_ifood, p.valor_adicional, v.desconto_ifood, "
                        "v.total_desconto_ifood, v.deliverydatetime, v.b_taxa_entrega FROM venda v JOIN "
                        "venda_pag_antecipado p ON p.id_venda = v.ven_001 WHERE v.id_ifood_novo = '1002'"),
        (TLinhas{{"0.00", "0.00", "0", "0.00", "", "f"}}));
    // The flag tells whether the product was missing when the line was imported, so it is true for
    // the first sale and false for the second, although both sell the same product.
    EXPECT_EQ(banco.Consultar("SELECT item_nao_vinculado FROM vendaitem ORDER BY ven_001"),
              (TLinhas{{"t"}, {"f"}}))
        << "the product created for the first order serves the second";
    EXPECT_EQ(Contar("materiais"), 1);
}

// An order of 20 lines, each with an option, all of them new products, costs the database as many
// round trips as an order of one line.
TEST_F(ImportacaoTest, IdasAoBancoNaoCrescemComAsLinhas) {
    // The number completes the last group of the id, so it must be a single digit to keep the id's
    // length. A different number gives a different id and short number, which makes each call a
    // separate order.
    auto pedidoDe = [](int numero, int linhas) {
        json pedido = PedidoBase();
        pedido["id"] = "9a8b7c6d-1001-4000-8000-00000000000" + std::to_string(numero);
        pedido["displayId"] = std::to_string(2000 + numero);
        pedido["items"] = json::array();
        for (int i = 0; i < linhas; ++i) {
            // Order number and line index together make every code unique across the three orders,
            // so no product created by one import can be found by the next and each order has to
            // create all of its own.
            const std::string sufixo = std::to_string(numero) + "-" + std::to_string(i);
            // The library turns a brace list of pairs that start with a text into an object. The
            // options need json::array so that their single entry stays inside a list.
            pedido["items"].push_back({{"id", "l" + sufixo},
                                       {"name", "Item " + sufixo},
                                       {"externalCode", "E" + sufixo},
                                       {"quantity", 1},
                                       {"unitPrice", 2},
                                       {"price", 2},
                                       {"observations", "nota " + sufixo},
                                       {"options", json::array({{{"id", "o" + sufixo},
                                                                 {"name", "Opção " + sufixo},
                                                                 {"externalCode", "O" + sufixo},
                                                                 {"quantity", 1},
                                                                 {"unitPrice", 1},
                                                                 {"price", 1}}})}});
        }
        return pedido;
    };
    ASSERT_TRUE(Importar(pedidoDe(0, 1))) << cliente->Justificativa();  // the first reads the column widths
    // Returns the difference of a running counter, so round trips made before the call do not
    // count. The check inside is an EXPECT because the lambda returns a value.
    auto idas = [&](int numero, int linhas) {
        const int64_t antes = dm.conexao.IdasAoServidor();
        EXPECT_TRUE(Importar(pedidoDe(numero, linhas))) << cliente->Justificativa();
        return dm.conexao.IdasAoServidor() - antes;
    };
    const int64_t uma = idas(1, 1);
    const int64_t vinte = idas(2, 20);
    // Equality is the real check: a single query per line or per option would make the order of 20
    // lines dearer than the order of one. The limit below then keeps the common cost small.
    EXPECT_EQ(vinte, uma);
    // The city of the buyer's postal code, the order's reads, the creation of its new products and the
    // commit.
    EXPECT_LE(vinte, 4);
    // Each line brings its option, so the two orders of one line add 2 rows each and the order of
    // 20 adds 40. The products come to the same numbers, which proves that every one was new.
    EXPECT_EQ(Contar("vendaitem"), 2 + 2 + 40);
    EXPECT_EQ(Contar("materiais"), 2 + 2 + 40);
}

TEST_F(ImportacaoTest, AceiteAutomaticoConfirmaNoIfoodDepoisDeGravar) {
    AceitarAutomaticamente();
    ASSERT_TRUE(Importar(PedidoBase())) << cliente->Justificativa();

    const auto confirmacoes = Confirmacoes();
    // Stops the test unless there is exactly one confirmation, because the next lines read element
    // 0.
    ASSERT_EQ(confirmacoes.size(), 1u);
    EXPECT_EQ(confirmacoes[0].Metodo, "POST");
    EXPECT_EQ(confirmacoes[0].Caminho, std::string("/order/v1.0/orders/") + IdPedido + "/confirm");
    EXPECT_EQ(confirmacoes[0].Cabecalho("Authorization"), "Bearer token-valido");
    // The handler counted over a second connection, which sees only committed rows. A confirmation
    // sent before the commit would have left 0 here.
    EXPECT_EQ(vendasAoConfirmar, "1");
    // Automatic acceptance also marks the sale for printing. An order that arrives already
    // confirmed gets confirmou_ifood alone, as a later test shows.
    EXPECT_EQ(Venda({"imprimir_automatico", "confirmou_ifood"}),
              (std::vector<std::pair<std::string, TValor>>{{"imprimir_automatico", "t"},
                                                           {"confirmou_ifood", "t"}}));
    const auto mensagens = painel.Mensagens();
    EXPECT_NE(std::find(mensagens.begin(), mensagens.end(),
                        std::string("Pedido Confirmado no IFOOD referencia: ") + IdPedido),
              mensagens.end());
}

// A product that cannot be created (its code longer than the product code column takes) fails the
// whole order instead of selling product 0: the order stays pending on iFood with its reason, and
// comes in once the product can be created.
TEST_F(ImportacaoTest, ProdutoQueNaoSePodeCadastrarDeixaOPedidoPendenteComOMotivo) {
    // Acceptance is switched on although the first import has to fail: only then does the absence
    // of a confirmation mean that the failure held it back.
    AceitarAutomaticamente();
    GravarArquivoDoPedido();
    // 300 characters do not fit the product code column at first, and fit exactly once the test
    // widens it to varchar(300) further down.
    const std::string codigo(300, 'c');
    json pedido = PedidoBase();
    // A product the import creates takes the line's id as its code.
    pedido["items"][0]["externalCode"] = codigo;
    // The product is looked up by the external code but created under the line's id, so the id has
    // to be the long one for the creation to fail.
    pedido["items"][0]["id"] = codigo;

    EXPECT_FALSE(Importar(pedido));
    const std::string motivo = cliente->Justificativa();
    // The reason names the product's code, and the text after the colon is left unchecked.
    EXPECT_EQ(motivo.rfind("venda NÃO gerada: produto " + codigo + " não pôde ser cadastrado: ", 0), 0u)
        << motivo;
    EXPECT_EQ(painel.Mensagens().back(), "venda ID: 1 desfeita, " + motivo);
    // The sale's header had already been written when the product failed, so these zeros show that
    // header and customer were both undone.
    for (const char* tabela : {"venda", "vendaitem", "venda_pag_antecipado", "clientes", "materiais"})
        EXPECT_EQ(Contar(tabela), 0) << tabela;
    EXPECT_TRUE(Confirmacoes().empty()) << "a failed order is not confirmed on iFood";
    EXPECT_TRUE(fs::exists(ArquivoDoPedido())) << "a failed order's file stays";
    // The order must not count as imported after a failure, or it would not be taken up again.
    EXPECT_FALSE(cliente->VerificarPedidoIntegrado(IdPedido));

    banco.Executar("ALTER TABLE materiais ALTER COLUMN mat_004 TYPE varchar(300)");
    // The same importer and the same order as in the failed attempt, so nothing kept from the
    // failure may stand in the way.
    ASSERT_TRUE(Importar(pedido)) << cliente->Justificativa();
    // The single true row says two things: the sale has one line, and that line points at a
    // product whose code kept all 300 characters.
    EXPECT_EQ(
        banco.Consultar("SELECT m.mat_004 = $1 FROM vendaitem i JOIN materiais m ON m.mat_001 = i.mat_001",
                        {codigo}),
        (TLinhas{{"t"}}));
    // Counts over both attempts: the failed one sent nothing and the successful one sent a single
    // confirmation.
    EXPECT_EQ(Confirmacoes().size(), 1u);
}

TEST_F(ImportacaoTest, PedidoJaConfirmadoNoIfoodNaoEhConfirmadoDeNovo) {
    // The second argument says iFood has already confirmed the order. That alone makes
    // confirmou_ifood true, where the plain import of the same order leaves it false; the sale is
    // not marked for printing.
    ASSERT_TRUE(Importar(PedidoBase(), true)) << cliente->Justificativa();
    EXPECT_TRUE(Confirmacoes().empty());
    EXPECT_EQ(Venda({"imprimir_automatico", "confirmou_ifood"}),
              (std::vector<std::pair<std::string, TValor>>{{"imprimir_automatico", "f"},
                                                           {"confirmou_ifood", "t"}}));
}

// A point at which the database refuses a write, so the same checks run for a failure at each
// stage of the import.
struct CasoFalha {
    const char* nome;
    const char* tabela;     // the table whose inserts (or updates) fail
    const char* evento;     // INSERT or UPDATE
    const char* patch;      // the order
    bool cabecalhoGravado;  // the sale's header was written before the failure undid it
};

void PrintTo(const CasoFalha& caso, std::ostream* os) {
    *os << caso.nome;
}

// Runs the same story for each case: one import that fails at the chosen table, then a second one
// with the cause removed.
class FalhaNoMeio : public ImportacaoTest, public ::testing::WithParamInterface<CasoFalha> {};

// A write that fails part-way undoes the whole order; once the cause is gone, the same order is
// imported exactly once.
TEST_P(FalhaNoMeio, NadaFicaEOPedidoEntraDepoisUmaVez) {
    const CasoFalha& caso = GetParam();
    AceitarAutomaticamente();
    GravarArquivoDoPedido();
    // The message carries the name of the table that fired the trigger, so the test can tell that
    // the import failed at the intended write and not for some other reason.
    banco.Executar(
        "CREATE FUNCTION falhar_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'falha de teste em %', TG_TABLE_NAME; END $$");
    // An exception in a BEFORE trigger stops the statement, and PostgreSQL then refuses further
    // work in that transaction until it is rolled back. Event and table are pasted in, as a CREATE
    // TRIGGER takes no parameters for them.
    banco.Executar(std::string("CREATE TRIGGER falhar BEFORE ") + caso.evento + " ON " + caso.tabela +
                   " FOR EACH ROW EXECUTE FUNCTION falhar_teste()");
    const json pedido = Pedido(caso.patch);

    EXPECT_FALSE(Importar(pedido));
    const std::string motivo = cliente->Justificativa();
    EXPECT_EQ(motivo.rfind("venda NÃO gerada: ", 0), 0u) << motivo;
    EXPECT_NE(motivo.find(std::string("falha de teste em ") + caso.tabela), std::string::npos) << motivo;
    // A header written before the failure is not left as the panel's last word: the sale was undone.
    EXPECT_EQ(painel.Mensagens().back(), caso.cabecalhoGravado ? "venda ID: 1 desfeita, " + motivo : motivo);
    // A header that was not written shows no key.
    for (const std::string& linha : painel.Mensagens())
        EXPECT_EQ(linha.find("venda gravado ID: -"), std::string::npos) << linha;
    // The products are counted as well: those the import creates belong to the same all-or-nothing
    // unit as the sale.
    for (const char* tabela : {"venda", "vendaitem", "venda_pag_antecipado", "clientes", "materiais"})
        EXPECT_EQ(Contar(tabela), 0) << tabela;
    EXPECT_TRUE(Confirmacoes().empty()) << "a failed order is not confirmed on iFood";
    EXPECT_TRUE(fs::exists(ArquivoDoPedido())) << "a failed order's file stays";
    // The signal file announces a new order, so a failed one must not write it.
    EXPECT_FALSE(fs::exists(pasta.Caminho() / "Ifood.txt"));
    EXPECT_FALSE(cliente->VerificarPedidoIntegrado(IdPedido));

    // Only the trigger goes; the function may stay, since nothing calls it any more.
    banco.Executar(std::string("DROP TRIGGER falhar ON ") + caso.tabela);
    ASSERT_TRUE(Importar(pedido)) << cliente->Justificativa();
    EXPECT_EQ(cliente->Justificativa(), "");
    // The count of 1 rules out a second sale for the order, and bool_and requires both flags to be
    // true on every row counted.
    EXPECT_EQ(
        banco.Consultar("SELECT count(*), bool_and(pedido_integracao_finalizou), bool_and(confirmou_ifood) "
                        "FROM venda WHERE pedido_ifood = $1",
                        {IdPedido}),
        (TLinhas{{"1", "t", "t"}}));
    // One row in each table: the failed attempt left nothing behind that the second could add to.
    EXPECT_EQ(Contar("clientes"), 1);
    EXPECT_EQ(Contar("venda_pag_antecipado"), 1);
    EXPECT_EQ(Contar("vendaitem"), 1);
    EXPECT_EQ(Confirmacoes().size(), 1u);
    // The one confirmation came after the commit of the successful attempt, when exactly one sale
    // was visible.
    EXPECT_EQ(vendasAoConfirmar, "1");
    EXPECT_TRUE(fs::exists(ArquivoDoPedido().parent_path() / "Integrados" / "1001.txt"));
}

// Gives the import change to record, 50 - 45 = 5.00. The "troco" case pairs it with a trigger on
// updates of venda, so the failure comes after the sale's row was inserted.
constexpr const char* DinheiroComTroco =
    R"({"payments":{"methods":[{"value":45,"method":"CASH","type":"OFFLINE","cash":{"changeFor":50}}]}})";

// Only the "cabecalho" case expects no header, because there the insert into venda is itself what
// fails. In the "cliente" case the header already counts as written when the customer's insert is
// refused, so the panel must report sale 1 as undone.
INSTANTIATE_TEST_SUITE_P(Importacao, FalhaNoMeio,
                         ::testing::Values(CasoFalha{"pagamento", "venda_pag_antecipado", "INSERT", "{}",
                                                     true},
                                           CasoFalha{"item", "vendaitem", "INSERT", "{}", true},
                                           CasoFalha{"cabecalho", "venda", "INSERT", "{}", false},
                                           CasoFalha{"cliente", "clientes", "INSERT", "{}", true},
                                           CasoFalha{"troco", "venda", "UPDATE", DinheiroComTroco, true}));

// A pizza half of 461168601842738.79 on a line of 2 used to be written at 0.00 through an overflow.
TEST(ValoresDoPedido, ValorQueNaoCabeFalhaALeituraDoPedido) {
    struct Caso {
        const char* nome;
        const char* patch;
        const char* onde;
    };
    // The amounts worked out from the order are what grow too large. The half costs
    // 461168601842738.79 x 2 for the half x 2 for the line, which is 1844674407370955.16; the
    // whole option is multiplied by 3; the item comes to 100000 x 100000000000000. For the
    // payment, the change is 922337203685477 less a negative value of the same size, which doubles
    // it.
    const Caso casos[] = {
        {"meia pizza", R"({"items":[{"id":"l1","name":"Pizza","quantity":2,"unitPrice":10,"options":[
              {"id":"o1","name":"1/2 Calabresa","quantity":1,"unitPrice":461168601842738.79,"price":0}]}]})",
         "o complemento 1/2 Calabresa do item Pizza"},
        {"complemento", R"({"items":[{"id":"l1","name":"Pizza","quantity":3,"unitPrice":10,"options":[
              {"id":"o1","name":"Borda","quantity":1,"unitPrice":461168601842738.79,"price":0}]}]})",
         "o complemento Borda do item Pizza"},
        {"item", R"({"items":[{"id":"l1","name":"Pizza","quantity":100000,"unitPrice":100000000000000}]})",
         "o item Pizza"},
        {"pagamento", R"({"payments":{"methods":[{"value":-922337203685477,"method":"CASH","type":"OFFLINE",
              "cash":{"changeFor":922337203685477}}]}})",
         "o pagamento CASH"},
    };
    for (const Caso& caso : casos) {
        // Adds the case's name to any failure inside the loop, which the shared check could not
        // tell by itself.
        SCOPED_TRACE(caso.nome);
        try {
            // The failure on the next line is reached only if the reading did not throw. It does
            // not stop the loop, so the remaining cases still run.
            LerPedidoMerchant(Pedido(caso.patch).dump());
            ADD_FAILURE() << "read without complaint";
        } catch (const std::runtime_error& e) {
            // Compares the complete message, which has to point at the offending part: an option
            // is named together with its item, a payment by its method.
            EXPECT_EQ(std::string(e.what()),
                      std::string("o pedido traz valores fora do limite em ") + caso.onde);
        }
    }
    // The unpatched order must still be read, so the limits do not turn away ordinary amounts.
    EXPECT_NE(LerPedidoMerchant(PedidoBase().dump()), nullptr);
    // A number too large for a field of the record is refused earlier and with another exception
    // type than the amounts above.
    EXPECT_THROW(LerPedidoMerchant(Pedido(R"({"createdAt":1e300})").dump()), EJsonRegistro);
}

// Should such an order reach the import anyway, nothing of it is written.
TEST_F(ImportacaoTest, ValorQueNaoCabeNaoGravaNada) {
    // Importar builds the order with FromJsonString and not with LerPedidoMerchant, whose limits
    // the previous test covers. The amount therefore reaches the import, and its own monetary
    // arithmetic has to refuse it. The failure must come back as false with a reason, not as an
    // exception.
    EXPECT_FALSE(Importar(Pedido(R"({"items":[{"id":"l1","name":"Pizza","externalCode":"301","quantity":2,
        "unitPrice":10,"options":[{"id":"o1","name":"1/2 Calabresa","quantity":1,
        "unitPrice":461168601842738.79}]}]})")));
    EXPECT_NE(cliente->Justificativa().find("valor fora do limite do tipo monetário"), std::string::npos)
        << cliente->Justificativa();
    for (const char* tabela : {"venda", "vendaitem", "venda_pag_antecipado", "clientes", "materiais"})
        EXPECT_EQ(Contar(tabela), 0) << tabela;
}

TEST_F(ImportacaoTest, PedidoSemClienteNaoGeraVenda) {
    // The null removes the customer from the order altogether, unlike a customer with empty
    // fields, which is imported.
    EXPECT_FALSE(Importar(Pedido(R"({"customer":null})")));
    EXPECT_EQ(cliente->Justificativa(), "venda NÃO gerada: o pedido não traz o cliente");
    // No header was written, so the panel shows the bare reason without the message about an
    // undone sale.
    EXPECT_EQ(painel.Mensagens().back(), cliente->Justificativa());
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("materiais"), 0);
}

// An order whose only item is this placeholder name counts as handled: the result is true and
// there is no reason, yet no sale exists. A true result is therefore no proof of a sale. The
// pending file stays where it was and no signal is written.
TEST_F(ImportacaoTest, SemItensSelecionadosNaoGeraVenda) {
    GravarArquivoDoPedido();
    EXPECT_TRUE(Importar(Pedido(R"({"items":[{"id":"s1","name":"Sem itens selecionados","externalCode":"",
        "quantity":1,"unitPrice":0,"price":0}]})")));
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("clientes"), 0);
    EXPECT_EQ(cliente->Justificativa(), "");
    EXPECT_TRUE(fs::exists(ArquivoDoPedido()));
    EXPECT_FALSE(fs::exists(pasta.Caminho() / "Ifood.txt"));
}

// An empty list is also a success without a sale, but the panel says so; the complete message list
// shows that nothing else was reported.
TEST_F(ImportacaoTest, PedidoSemLinhasNaoGeraVenda) {
    EXPECT_TRUE(Importar(Pedido(R"({"items":[]})")));
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("clientes"), 0);
    EXPECT_EQ(painel.Mensagens(), (std::vector<std::string>{"Pedido encontrado referencia 1001",
                                                            "Pedido 1001 sem itens: nenhuma venda gerada"}));
}

TEST_F(ImportacaoTest, SemPedidoNaoHaoQueIntegrar) {
    // Set by hand, because Importar always supplies an order. A null pointer has to give false and
    // a reason instead of being followed.
    cliente->FPedido = nullptr;
    EXPECT_FALSE(cliente->Integrar());
    EXPECT_FALSE(cliente->Justificativa().empty());
    EXPECT_EQ(Contar("venda"), 0);
}

TEST_F(ImportacaoTest, VerificarEConfirmarNaBase) {
    // Both return false while the order has no sale: the first finds none and the second has no
    // row to mark.
    EXPECT_FALSE(cliente->VerificarPedidoIntegrado(IdPedido));
    EXPECT_FALSE(cliente->ConfirmarNaBase(IdPedido));
    ASSERT_TRUE(Importar(PedidoBase()));

    EXPECT_TRUE(cliente->VerificarPedidoIntegrado(IdPedido));
    // The id must be compared as one plain value. Were it pasted into the statement, its quotes
    // would turn the condition into one that holds for every sale, and the answer would be true.
    EXPECT_FALSE(cliente->VerificarPedidoIntegrado("' OR '1'='1"));
    // An unknown id returns false and must leave the existing sale as it is, which the next line
    // checks.
    EXPECT_FALSE(cliente->ConfirmarNaBase("outro-pedido"));
    EXPECT_EQ(*banco.ConsultarValor("SELECT confirmou_ifood FROM venda"), "f");
    // Marks the sale in the store's own database; true means that a sale with this id was found.
    EXPECT_TRUE(cliente->ConfirmarNaBase(IdPedido));
    EXPECT_EQ(*banco.ConsultarValor("SELECT confirmou_ifood FROM venda"), "t");
}

}  // namespace
}  // namespace pedivia
