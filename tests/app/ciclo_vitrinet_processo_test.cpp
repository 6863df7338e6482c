// The web-ordering partner end to end: the real program headless, the real pedivia-sandbox as the
// partner and a real point-of-sale database with the demo restaurant. The import runs every second,
// the command queue every half second, and deferred jobs wait a fifth of a second.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apoio_app.h"
#include "common/data_hora.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using JsonOrdenado = nlohmann::ordered_json;
using teste::TBancoTeste;
using teste::TSandboxTeste;

// The same key goes to the sandbox on its command line and to the company's row in SetUp, so the
// program and its partner agree on it. Both must keep reading this constant.
constexpr const char* Chave = "ChaveProcessoParceiro4f8k2m9q1x7w3z5n0p6";

// A complete partner order: one pizza delivered, paid by PIX, no discounts.
JsonOrdenado Documento(int64_t id) {
    // The id also goes into the code, the customer's id and the end of the phone number, so orders
    // with different ids bring different customers: id 2001 gives TW-2001 and (11) 90000-2001.
    const std::string numero = std::to_string(id);
    // The keys keep this order because the type is ordered_json, and a test later compares the
    // start of the saved order text with "id" followed by "code". The amounts agree with each
    // other, 40.00 + 5.00 = 45.00, and the expected values of the cases are worked out from them.
    return {{"id", id},
            {"code", "TW-" + numero},
            {"status", "waiting_confirmation"},
            {"order_type", "delivery"},
            {"created_at", "2026-03-01T12:00:00Z"},
            {"subtotal", 40.0},
            {"delivery_fee", 5.0},
            {"total", 45.0},
            {"customer", {{"id", id}, {"name", "Ana Teste"}, {"phone", "(11) 90000-" + numero}}},
            {"delivery_address",
             {{"street", "Rua X"},
              {"address_block", nullptr},
              {"address_lot", nullptr},
              {"number", "10"},
              {"complement", ""},
              {"neighborhood", "Consolação"},
              {"postal_code", "01304001"},
              {"city", "São Paulo"},
              {"state", "SP"},
              {"reference", ""}}},
            {"items", JsonOrdenado::array({{{"id", 1},
                                            {"name", "Pizza Mussarela Grande"},
                                            {"quantity", 1},
                                            {"unit_price", 40.0},
                                            {"total_price", 40.0},
                                            {"external_code", "101"},
                                            {"observation", nullptr},
                                            {"options", JsonOrdenado::array()}}})},
            {"payments",
             JsonOrdenado::array({{{"payment_method", "pix"}, {"total", 45.0}, {"change_for", nullptr}}})},
            {"discounts", JsonOrdenado::array()}};
}

// Without a third argument change_for is a JSON null, as in the base document, which stands for a
// payment that asks for no change.
JsonOrdenado Pagamento(const char* metodo, double total, JsonOrdenado trocoPara = nullptr) {
    return {{"payment_method", metodo}, {"total", total}, {"change_for", std::move(trocoPara)}};
}

// The quantity is per unit of the item that holds the option, so the line it becomes multiplies it
// by the item's quantity.
JsonOrdenado Opcao(const char* nome, int quantidade, double preco, const char* codigo) {
    return {{"name", nome}, {"quantity", quantidade}, {"unit_price", preco}, {"external_code", codigo}};
}

// What is checked of a sale, by a statement with $1 = the partner's order id; the columns of its rows
// joined by "|", the rows by " ".
struct TVerificacao {
    // Takes exactly one parameter, the order id as text, because Linhas passes that and nothing
    // else.
    const char* consulta;
    // May hold "<id>" where the order's own id belongs, since ids are given out only when the test
    // runs. A null column is written "<nulo>".
    std::string esperado;
};

// The base order reads "2|8|t|f|5.00|45.00|1|f|<id>": channel 2, delivery fee charged, not a
// counter pickup, fee 5.00, total 45.00, not yet confirmed. Adding or moving a column means
// changing each expected text that uses this statement.
const char* const Venda =
    "SELECT canal, sit_001, b_taxa_entrega, retirada_balcao, ven_008, ven_009, usu_001_1, confirmou_ifood, "
    "id_ifood_novo FROM venda WHERE pedido_ifood = $1";
// The columns are line number, quantity, unit price, line total and product type. The cases expect
// type 0 for the item itself and 1 for the lines made from its options, and the ordering by line
// number keeps the joined text stable.
const char* const Itens =
    "SELECT i.ite_001, i.ite_002, i.ite_003, i.ite_005, i.tipo_produto FROM vendaitem i JOIN venda v ON "
    "v.ven_001 = i.ven_001 WHERE v.pedido_ifood = $1 ORDER BY i.ite_001";
// The amount expected here includes the change: 45.00 paid with 50.00 is recorded as 50.00.
// Ordering by p.id makes the rows comparable with the order of the document's payments.
const char* const Pagamentos =
    "SELECT p.id_formapgto, p.valor FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = p.id_venda "
    "WHERE v.pedido_ifood = $1 ORDER BY p.id";
// Both columns are expected to hold the same change, and it does not go below zero: for a total of
// 45.00, change for 50.00 gives 5.00 and change for 40.00 gives 0.00.
const char* const Troco = "SELECT troco_ifood, troco_novo FROM venda WHERE pedido_ifood = $1";
// The partner's discounts are expected in desconto_total alone, while ven_007 stays at 0.00 even
// when there are some.
const char* const Descontos = "SELECT desconto_total, ven_007 FROM venda WHERE pedido_ifood = $1";
// Goes from the sale to its customer, so it also proves that the sale was tied to one. Address and
// names are expected in capitals and without accents.
const char* const Cliente =
    "SELECT c.cep_004, c.cli_002, c.cli_003 FROM clientes c JOIN venda v ON v.cli_001 = c.cli_001 WHERE "
    "v.pedido_ifood = $1";
// Gives one text per line of the sale, option lines included. The coalesce keeps a null note apart
// from an empty one, which is what an item without observation is expected to store.
const char* const Observacoes =
    "SELECT coalesce(i.ite_006, '<nulo>') FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 WHERE "
    "v.pedido_ifood = $1 ORDER BY i.ite_001";

// One variation of the base order: alterar changes the document in place before it is handed to
// the sandbox, and verificacoes are read from the database after the program has ended. A case
// needs to list only the statements its change bears on.
struct TCasoPedido {
    const char* descricao;
    std::function<void(JsonOrdenado&)> alterar;
    std::vector<TVerificacao> verificacoes;
};

// The position of a case decides its order id, 2001 for the first. The accented case has to stay
// last, because the test reads the saved text of the last order and expects that customer's name
// in it.
std::vector<TCasoPedido> CasosDePedido() {
    return {
        {"entrega com as leituras do cabeçalho",
         [](JsonOrdenado&) {},
         {{Venda, "2|8|t|f|5.00|45.00|1|f|<id>"},
          {Itens, "1|1.000|40.00|40.00|0"},
          {Pagamentos, "4|45.00"},
          {Troco, "0.00|0.00"},
          {Descontos, "0.00|0.00"},
          {Cliente, "RUA X|ANA TESTE|ANA TESTE"},
          {Observacoes, ""}}},
        {"Delivery com D maiúsculo é retirada",
         [](JsonOrdenado& d) { d["order_type"] = "Delivery"; },
         {{Venda, "2|8|f|t|5.00|45.00|1|f|<id>"}}},
        {"retirada",
         [](JsonOrdenado& d) { d["order_type"] = "pickup"; },
         {{Venda, "2|8|f|t|5.00|45.00|1|f|<id>"}}},
        {"quadra 3",
         [](JsonOrdenado& d) { d["delivery_address"]["address_block"] = "3"; },
         {{Cliente, "RUA X, BL: 3|ANA TESTE|ANA TESTE"}}},
        {"quadra e lote nulos em qualquer caixa",
         [](JsonOrdenado& d) {
             // The word null sent as text, in whatever case, must count as no value; otherwise the
             // address would read "RUA X, BL: NULL".
             d["delivery_address"]["address_block"] = "NULL";
             d["delivery_address"]["address_lot"] = "Null";
         },
         {{Cliente, "RUA X|ANA TESTE|ANA TESTE"}}},
        {"quadra vazia e lote",
         [](JsonOrdenado& d) {
             d["delivery_address"]["address_block"] = "";
             // A number instead of a text, to show that the lot is accepted in either form. The
             // empty block beside it must leave no "BL:" behind.
             d["delivery_address"]["address_lot"] = 7;
         },
         {{Cliente, "RUA X, LT: 7|ANA TESTE|ANA TESTE"}}},
        {"pizza em metade, terço e quarto",
         [](JsonOrdenado& d) {
             // The fraction at the start of an option's name becomes its quantity, and the unit
             // price is raised to match: 1/2 at 30.00 is 0.500 x 60.00. A third shows the
             // rounding, since 0.333 x 90.00 gives 29.97 and not 30.00. The pizza's own line stays
             // at 0.00, so the price lies in the flavours.
             JsonOrdenado& pizza = d["items"][0];
             pizza["name"] = "Pizza Grande 3 Sabores";
             pizza["unit_price"] = 0.0;
             pizza["external_code"] = "TW-PZ3";
             pizza["options"] = JsonOrdenado::array({Opcao("1/2 Pizza Calabresa", 1, 30.0, "102"),
                                                     Opcao("1/3 Pizza Mussarela", 1, 30.0, "101"),
                                                     Opcao("1/4 Pizza Marguerita", 1, 10.0, "103")});
         },
         {{Itens, "1|1.000|0.00|0.00|0 2|0.500|60.00|30.00|1 3|0.333|90.00|29.97|1 4|0.250|40.00|10.00|1"}}},
        {"adicional 2 numa linha de 3",
         [](JsonOrdenado& d) {
             // Two extras on each of three sandwiches make 2 x 3 = 6 at 5.00, so 30.00, beside 3 x
             // 28.00 = 84.00 for the sandwiches. The document's totals stay those of the base
             // order, as only the lines and their notes are checked.
             JsonOrdenado& lanche = d["items"][0];
             lanche["name"] = "X-Burguer";
             lanche["quantity"] = 3;
             lanche["unit_price"] = 28.0;
             lanche["external_code"] = "401";
             // The expected text "Sem picles " ends in a blank because two rows are joined: the
             // blank separates the sandwich's note from the empty note of the bacon line.
             lanche["observation"] = "Sem picles";
             lanche["options"] = JsonOrdenado::array({Opcao("Bacon Extra", 2, 5.0, "502")});
         },
         {{Itens, "1|3.000|28.00|84.00|0 2|6.000|5.00|30.00|1"}, {Observacoes, "Sem picles "}}},
        {"troco de um pagamento",
         [](JsonOrdenado& d) { d["payments"] = JsonOrdenado::array({Pagamento("money", 45.0, 50.0)}); },
         {{Troco, "5.00|5.00"}, {Pagamentos, "1|50.00"}}},
        // With one payment the change is taken from the order's total, not the payment's.
        {"troco de um pagamento pelo total do pedido",
         [](JsonOrdenado& d) { d["payments"] = JsonOrdenado::array({Pagamento("money", 40.0, 50.0)}); },
         {{Troco, "5.00|5.00"}, {Pagamentos, "1|45.00"}}},
        {"troco num de dois pagamentos",
         [](JsonOrdenado& d) {
             // With two payments the change is counted against the payment that asks for it, 50.00
             // - 20.00 = 30.00, and not against the order's 45.00, which would give 5.00. The cash
             // row then holds 20.00 + 30.00 = 50.00 and the card row is untouched.
             d["payments"] =
                 JsonOrdenado::array({Pagamento("money", 20.0, 50.0), Pagamento("credit_card", 25.0)});
         },
         {{Troco, "30.00|30.00"}, {Pagamentos, "1|50.00 2|25.00"}}},
        {"troco para abaixo do total",
         [](JsonOrdenado& d) { d["payments"] = JsonOrdenado::array({Pagamento("money", 45.0, 40.0)}); },
         {{Troco, "0.00|0.00"}, {Pagamentos, "1|40.00"}}},
        {"descontos somados",
         [](JsonOrdenado& d) {
             // The two add up to 5.00 + 2.50 = 7.50. The sale's total is still expected as 45.00,
             // because the document's own total is taken as sent and the discounts are not
             // subtracted from it again.
             d["discounts"] = JsonOrdenado::array({{{"description", "Cupom"}, {"total", 5.0}},
                                                   {{"description", "Fidelidade"}, {"total", 2.5}}});
         },
         {{Descontos, "7.50|0.00"}, {Venda, "2|8|t|f|5.00|45.00|1|f|<id>"}}},
        {"método desconhecido vai à forma 1 e ifood à sua",
         [](JsonOrdenado& d) {
             // A method the program does not know must not stop the order: it falls to payment
             // form 1, the same that money gets, while ifood has form 9.
             d["payments"] = JsonOrdenado::array({Pagamento("gift_card", 40.0), Pagamento("ifood", 5.0)});
         },
         {{Pagamentos, "1|40.00 9|5.00"}}},
        {"textos acentuados",
         [](JsonOrdenado& d) {
             // Customer, street and product name lose accents and go to capitals, but the note to
             // the kitchen keeps its letters and only the long dash turns into "?".
             d["customer"]["name"] = "João Conceição";
             d["delivery_address"]["street"] = "Praça da Sé";
             d["items"][0]["name"] = "Pão de Queijo";
             // The product is then looked up by this code, not by the order. That statement still
             // compares $1 with an empty text because Linhas passes the order id to each
             // statement, so the parameter has to appear somewhere.
             d["items"][0]["external_code"] = "TW01";
             d["items"][0]["observation"] = "Sem cebola – bem quentinho";
         },
         {{Cliente, "PRACA DA SE|JOAO CONCEICAO|JOAO CONCEICAO"},
          {Observacoes, "Sem cebola ? bem quentinho"},
          {"SELECT m.mat_003 FROM materiais m WHERE m.mat_004 = 'TW01' AND $1 <> ''", "PAO DE QUEIJO"}}},
    };
}

// Gives each test its own folder, database, sandbox and program. SetUp leaves everything
// configured but the program stopped, so a test can first queue orders, plant failures or change
// settings and then call Iniciar.
class CicloVitrinetProcesso : public ::testing::Test {
protected:
    void SetUp() override {
        teste::AppTeste();
        // The partner's columns come with the upgrade; the program reads the switch once, at start.
        teste::PrepararRestauranteDemo(FBanco);
        // Has to be done before the program starts, and a test that wants the partner switched off
        // must change it again before Iniciar.
        FBanco.Executar("UPDATE empresas SET vitrinet_ativo = true, vitrinet_token = $1", {Chave});
        teste::EscreverConfigIni(Programa(), FBanco.host(), FBanco.nome());
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        // The sandbox's address already ends in a slash, which is why the paths are appended
        // without one. Both the partner and the postal code lookup point at the sandbox.
        std::ofstream(Programa() / "pedivia.ini")
            << "[database]\nport=" << FBanco.porta()
            << "\npassword=\n\n[http]\nca_file=" << FSandbox.ArquivoCA().string()
            << "\n\n[partner]\napi=" << FSandbox.Endereco()
            << "api/partner/v1/\n\n[postal_code]\nurl=" << FSandbox.Endereco() << "ws/\n";
        // Off by default, so imported orders stay waiting at the partner and keep coming in its
        // list. That is what lets the tests show that an order already imported is not imported
        // again.
        AceitarAutomaticamente(false);
    }

    std::filesystem::path Trabalho() const { return FTrabalho.Pasta(); }
    std::filesystem::path Programa() const { return Trabalho() / "programa"; }

    // Replaces the whole file, so any other setting a test needs there must be written here too.
    // The tests call it before Iniciar.
    void AceitarAutomaticamente(bool sim) {
        std::ofstream(Programa() / "configuracao.ini")
            << "[GERAL]\nINTEGRACAO_ACEITA_AUTOMATICO=" << (sim ? 1 : 0) << "\n";
    }

    // The short intervals keep the waits of the tests small. ASSERT_TRUE leaves only this helper
    // when it fails, so the calling test records the failure and goes on to its own waits.
    void Iniciar() {
        ASSERT_TRUE(FPrograma.Iniciar(
            {"--intervalo-vitrinet=1000", "--intervalo-eventos-vitrinet=500", "--atraso-tarefas=200"}))
            << FPrograma.Saida();
    }
    const std::string& Saida() { return FPrograma.Saida(); }

    bool Esperar(const std::function<bool()>& condicao, std::chrono::milliseconds limite = 30s) {
        return teste::EsperarAte(condicao, limite);
    }
    // The import cycles that got the list of waiting orders so far.
    int Ciclos() { return teste::Ocorrencias(Saida(), " : Buscando Pedidos."); }
    // Counts from the moment of the call, so n is the number of further lists and not a total.
    // Tests use it after their condition already holds, to give the import more chances to do
    // something it must not do, such as a second sale.
    void EsperarCiclos(int n) {
        const int alvo = Ciclos() + n;
        ASSERT_TRUE(Esperar([&] { return Ciclos() >= alvo; })) << Saida();
    }

    JsonOrdenado Controle(const std::string& metodo, const std::string& caminho,
                          const JsonOrdenado& corpo = nullptr) {
        return FSandbox.Controle(metodo, caminho, corpo);
    }
    // With an empty body the sandbox makes up the order itself; a "tipo" picks one of its prepared
    // kinds. The id comes from its answer.
    int64_t CriarPedido(JsonOrdenado corpo = JsonOrdenado::object()) {
        return Controle("POST", "_sandbox/vitrinet/pedidos", corpo)["id"].get<int64_t>();
    }
    // The id given to the sandbox must be the one inside the document, because the sales are
    // looked up by it later.
    int64_t CriarPedido(const JsonOrdenado& documento, int64_t id) {
        return CriarPedido(JsonOrdenado{{"id", id}, {"documento", documento}});
    }
    // A rule names a path, which may end in "*", and a kind of failure. It can be narrowed by
    // method and repeated with "vezes".
    void Falhar(const JsonOrdenado& regras) { Controle("POST", "_sandbox/falhas", regras); }
    // The calls the partner received, in order. The default prefix keeps out the test's own
    // requests, which go to paths under _sandbox.
    JsonOrdenado Chamadas(const std::string& prefixo = "/api/partner/") {
        return Controle("GET", "_sandbox/vitrinet/chamadas?caminho=" + prefixo);
    }
    // The state as the partner sees it, so a test can tell a command that really arrived from one
    // that was only marked as done in the database.
    std::string Estado(int64_t pedido) {
        return Controle("GET", "_sandbox/vitrinet/pedidos/" + std::to_string(pedido))["estado"];
    }

    // No row and a null both come back as an empty text, so the numeric helpers below use it only
    // with count(*), which gives a row even for an empty table.
    std::string Valor(const std::string& sql, const std::vector<teste::TValor>& parametros = {}) {
        return FBanco.ConsultarValor(sql, parametros).value_or("");
    }
    // The rows of a statement with $1 = the order id, as a TVerificacao writes them.
    std::string Linhas(const std::string& sql, int64_t pedido) {
        std::string texto;
        for (const auto& linha : FBanco.Consultar(sql, {std::to_string(pedido)})) {
            std::string colunas;
            for (size_t i = 0; i < linha.size(); ++i) colunas += (i ? "|" : "") + linha[i].value_or("<nulo>");
            // The separator depends on the text gathered so far and not on the row's number, so a
            // first row that is empty brings no blank before the second.
            texto += (texto.empty() ? "" : " ") + colunas;
        }
        return texto;
    }
    // Tells the three outcomes that matter apart: 0 while the order is not in, 1 when it came in
    // once and more when it was repeated.
    int Vendas(int64_t pedido) {
        return std::stoi(
            Valor("SELECT count(*) FROM venda WHERE pedido_ifood = $1", {std::to_string(pedido)}));
    }
    // The argument is pasted after FROM, so it may carry a condition as well, as in "venda WHERE
    // canal = 2".
    int Contar(const std::string& tabela) { return std::stoi(Valor("SELECT count(*) FROM " + tabela)); }

    // The order of these members matters: FPrograma takes its folders from FTrabalho and so must
    // come after it. Being last, it is also destroyed first, before the sandbox and the database
    // it talks to.
    teste::TPastaTrabalhoTeste FTrabalho;
    TBancoTeste FBanco;
    TSandboxTeste FSandbox{{"--chave-parceiro", Chave}};
    teste::TProgramaTeste FPrograma{Programa(), Trabalho()};
};

// Runs all cases through a single start of the program, which is much quicker than one start per
// case and also shows that the orders do not disturb each other.
TEST_F(CicloVitrinetProcesso, CadaFormaDePedidoViraSuaVenda) {
    const std::vector<TCasoPedido> casos = CasosDePedido();
    std::vector<int64_t> ids;
    for (size_t i = 0; i < casos.size(); ++i) {
        const int64_t id = 2001 + static_cast<int64_t>(i);
        JsonOrdenado documento = Documento(id);
        casos[i].alterar(documento);
        ids.push_back(CriarPedido(documento, id));
    }
    // Started only after every order is waiting at the partner.
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return Contar("venda WHERE canal = 2") == static_cast<int>(casos.size()); }))
        << Saida();
    // The orders are still waiting at the partner, so further cycles list them again; a repeated
    // import would show up below as a second sale.
    EsperarCiclos(2);
    // Ending the program first means that its output and files no longer change while they are
    // being checked.
    ASSERT_TRUE(FPrograma.Encerrar()) << FPrograma.Erros();

    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].descricao);
        EXPECT_EQ(Vendas(ids[i]), 1);
        for (const TVerificacao& v : casos[i].verificacoes) {
            std::string esperado = v.esperado;
            // Only the first "<id>" is replaced, so an expected text may hold it once.
            if (const size_t p = esperado.find("<id>"); p != std::string::npos)
                esperado.replace(p, 4, std::to_string(ids[i]));
            EXPECT_EQ(Linhas(v.consulta, ids[i]), esperado) << v.consulta;
        }
        EXPECT_EQ(
            teste::Ocorrencias(Saida(), " : Pedido " + std::to_string(ids[i]) + " integrado com sucesso."),
            1);
    }
    // The order texts as received, laid out with four blanks.
    const auto pasta =
        Trabalho() / "Pedidos" / "TavuWeb" / FormatarDataHora("dd-mm-yyyy", TDateTime::Agora());
    const std::string arquivo = teste::LerArquivo(pasta / ("Ped." + std::to_string(ids.back()) + ".txt"));
    ASSERT_FALSE(arquivo.empty()) << pasta;
    // rfind with position 0 can match only at the start, so this asks whether the file begins with
    // the text. Finding "id" before "code" shows that the keys were not sorted on the way to the
    // file.
    EXPECT_EQ(arquivo.rfind("{\n    \"id\": " + std::to_string(ids.back()) + ",\n    \"code\"", 0), 0u)
        << arquivo;
    // The saved text keeps the accents, although the same name goes to the database as JOAO
    // CONCEICAO.
    EXPECT_EQ(JsonOrdenado::parse(arquivo)["customer"]["name"], "João Conceição");
    EXPECT_NE(Saida().find("[Tavu Web] "), std::string::npos);
    // Only the case with the fractions has this option, so one line in the whole output means it
    // was written once.
    EXPECT_EQ(teste::Ocorrencias(Saida(), "Venda item complemento gravada 1/3 Pizza Mussarela"), 1)
        << Saida();
}

TEST_F(CicloVitrinetProcesso, ListaComIdsQueNaoServemEPedidoJaVendaSaoPulados) {
    CriarPedido(Documento(12), 12);
    CriarPedido(Documento(13), 13);
    // Adds entries to the partner's list that are no usable order id: zero, a text, a negative
    // number and a fraction. They must be passed over without stopping the good order in the same
    // list.
    Controle(
        "POST", "_sandbox/vitrinet/lista",
        {{"extras", JsonOrdenado::array({{{"id", 0}}, {{"id", "doze"}}, {{"id", -5}}, {{"id", 12.5}}})}});
    // Makes order 13 a sale before the program ever sees it, with the same channel the import
    // uses.
    FBanco.Executar("INSERT INTO venda (ven_001, pedido_ifood, canal, usu_001_1) VALUES (900, '13', 2, 1)");
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return Vendas(12) == 1; })) << Saida();
    EsperarCiclos(3);

    EXPECT_EQ(Vendas(12), 1);
    EXPECT_EQ(Vendas(13), 1);
    std::vector<std::string> buscados;
    for (const JsonOrdenado& c : Chamadas("/api/partner/v1/orders/")) buscados.push_back(c["caminho"]);
    // Order 12 is fetched once although several cycles listed it, and 13 is not fetched at all, so
    // the check against existing sales comes before the request. The slash at the end of the
    // prefix leaves the list calls out.
    EXPECT_EQ(buscados, std::vector<std::string>{"/api/partner/v1/orders/12"});
    EXPECT_EQ(Saida().find("Pedido 13"), std::string::npos) << Saida();
    EXPECT_EQ(Saida().find("Pedido 0"), std::string::npos) << Saida();
}

TEST_F(CicloVitrinetProcesso, AceitacaoAutomaticaConfirmaOsTresNaOrdemDaLista) {
    AceitarAutomaticamente(true);
    const int64_t a = CriarPedido({{"tipo", "entrega"}});
    const int64_t b = CriarPedido({{"tipo", "pizza"}});
    const int64_t c = CriarPedido({{"tipo", "troco"}});
    Iniciar();
    ASSERT_TRUE(Esperar([&] {
        return Estado(a) == "confirmed" && Estado(b) == "confirmed" && Estado(c) == "confirmed";
    })) << Saida();
    EsperarCiclos(2);

    std::vector<std::string> chamadas;
    for (const JsonOrdenado& ch : Chamadas())
        chamadas.push_back(ch["metodo"].get<std::string>() + " " + ch["caminho"].get<std::string>());
    const std::string base = "/api/partner/v1/orders";
    const auto pedido = [&](int64_t id, const char* resto = "") {
        return base + "/" + std::to_string(id) + resto;
    };
    // Must be an assertion that ends the test, because the range below reads seven elements.
    ASSERT_GE(chamadas.size(), 7u);
    // One list plus a fetch and a confirmation for each of three orders, 1 + 3 x 2 = 7. Each order
    // is confirmed before the next is fetched.
    EXPECT_EQ(std::vector<std::string>(chamadas.begin(), chamadas.begin() + 7),
              (std::vector<std::string>{"GET " + base, "GET " + pedido(a), "POST " + pedido(a, "/confirm"),
                                        "GET " + pedido(b), "POST " + pedido(b, "/confirm"),
                                        "GET " + pedido(c), "POST " + pedido(c, "/confirm")}));
    // Confirmed, they leave the waiting list: nothing more is fetched.
    for (size_t i = 7; i < chamadas.size(); ++i) EXPECT_EQ(chamadas[i], "GET " + base);
    for (int64_t id : {a, b, c}) {
        EXPECT_EQ(Vendas(id), 1);
        EXPECT_EQ(
            Linhas("SELECT confirmou_ifood, imprimir_automatico FROM venda WHERE pedido_ifood = $1", id),
            "t|t");
        EXPECT_NE(Saida().find(" : Pedido " + std::to_string(id) + " Aceito."), std::string::npos) << Saida();
    }
}

// A confirmation that fails at the moment of the import must not be lost or cost the sale: the
// command stays in the queue and is delivered from there.
TEST_F(CicloVitrinetProcesso, AceitacaoAutomaticaNaoEntregueSegueNaFila) {
    AceitarAutomaticamente(true);
    const int64_t id = CriarPedido({{"tipo", "retirada"}});
    // Without "vezes" the failure is meant for a single call, so the later attempt can get through
    // and the order reach confirmed.
    Falhar({{"caminho", "/api/partner/v1/orders/" + std::to_string(id) + "/confirm"},
            {"tipo", "erro"},
            {"status", 503}});
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return Estado(id) == "confirmed"; })) << Saida();
    EXPECT_EQ(Vendas(id), 1);
    // The partner may show the new state before the program's message has been read, so the
    // message gets a wait of its own.
    EXPECT_TRUE(
        Esperar([&] { return Saida().find("ela segue na fila de comandos") != std::string::npos; }, 5s))
        << Saida();
    EXPECT_NE(Saida().find(" : Pedido Aceito: " + std::to_string(id)), std::string::npos) << Saida();
    EXPECT_EQ(Linhas("SELECT evento, executou, obs FROM eventos_vitrinet WHERE id_pedido = $1", id),
              "A|t|COMANDO EXECUTADO COM SUCESSO");
    // Confirmed and set to print with the queue's mark, once the partner took the acceptance.
    EXPECT_EQ(Linhas("SELECT confirmou_ifood, imprimir_automatico FROM venda WHERE pedido_ifood = $1", id),
              "t|t");
}

TEST_F(CicloVitrinetProcesso, LinhaRecusadaDepoisDoCabecalhoNaoDeixaNadaEEntraUmaVez) {
    // The trigger refuses every sale line, which is written after the sale's header. The failure
    // therefore comes when part of the order is already in the database, and the checks show
    // whether that part is undone.
    FBanco.Executar(
        "CREATE FUNCTION recusar_item() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'item recusado pelo teste'; END $$;"
        "CREATE TRIGGER recusar_item BEFORE INSERT ON vendaitem FOR EACH ROW EXECUTE FUNCTION "
        "recusar_item()");
    // Taken before the start because the demo restaurant has customers and products of its own;
    // only the difference says something about the order.
    const int clientes = Contar("clientes"), produtos = Contar("materiais");
    const int64_t id = CriarPedido({{"tipo", "acentos"}});
    Iniciar();
    const std::string falha =
        " : Pedido " + std::to_string(id) + " não integrado, nova tentativa no próximo ciclo: ";
    // Two failures prove that the order is tried again in a later cycle and not given up after the
    // first.
    ASSERT_TRUE(Esperar([&] { return teste::Ocorrencias(Saida(), falha) >= 2; })) << Saida();
    EXPECT_NE(Saida().find("item recusado pelo teste"), std::string::npos) << Saida();
    // Leaves out the first three characters, " : ", to look for the message alone in the log file.
    EXPECT_GE(teste::Ocorrencias(FTrabalho.LerLog("Vitrinet\\"), falha.substr(3)), 2);
    // Nothing of the order stays: no sale, line, payment, customer or product.
    EXPECT_EQ(Vendas(id), 0);
    EXPECT_EQ(Contar("venda"), 0);
    EXPECT_EQ(Contar("vendaitem"), 0);
    EXPECT_EQ(Contar("venda_pag_antecipado"), 0);
    EXPECT_EQ(Contar("clientes"), clientes);
    EXPECT_EQ(Contar("materiais"), produtos);

    // The program keeps running, so the same order must come in by itself at a following cycle.
    FBanco.Executar("DROP TRIGGER recusar_item ON vendaitem");
    ASSERT_TRUE(Esperar([&] { return Vendas(id) == 1; })) << Saida();
    EsperarCiclos(2);
    EXPECT_EQ(Vendas(id), 1);
    // One customer more in spite of several attempts, so the failed ones left none behind.
    EXPECT_EQ(Contar("clientes"), clientes + 1);
    // Importing alone does not confirm: automatic acceptance is off here.
    EXPECT_EQ(Estado(id), "waiting_confirmation");
}

TEST_F(CicloVitrinetProcesso, ComandoDaFilaChegaAoParceiroESobreviveAoBancoComErro) {
    const int64_t id = CriarPedido({{"tipo", "entrega"}});
    Iniciar();
    ASSERT_TRUE(Esperar([&] { return Vendas(id) == 1; })) << Saida();
    // Puts a command in the queue straight through the database; executou = false marks it as
    // still to be done. 'A' must take the order to confirmed and, further down, 'P' to ready.
    FBanco.Executar(
        "INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES (now(), false, 'A', $1)",
        {std::to_string(id)});
    ASSERT_TRUE(Esperar([&] { return Estado(id) == "confirmed"; })) << Saida();
    // Waited for separately from the partner's state, since the row is marked only after the
    // partner has taken the command.
    ASSERT_TRUE(Esperar([&] {
        return Linhas("SELECT executou, obs FROM eventos_vitrinet WHERE id_pedido = $1", id) ==
               "t|COMANDO EXECUTADO COM SUCESSO";
    }));
    const std::string linha = "[Tavu Web] Executando comando \"A\" do Pedido " + std::to_string(id) + ".";
    EXPECT_TRUE(Esperar([&] { return Saida().find(linha) != std::string::npos; }, 5s)) << Saida();

    // The queue's table goes away for a while: each pass fails and is logged, and the queue goes on
    // once it is back.
    FBanco.Executar("ALTER TABLE eventos_vitrinet RENAME TO eventos_vitrinet_fora");
    // The second error shows that the queue made another pass after the first one failed.
    ASSERT_TRUE(Esperar([&] {
        return teste::Ocorrencias(FTrabalho.LerLog(), "Erro de banco de dados: ") >= 2;
    })) << FTrabalho.LerLog();
    FBanco.Executar("ALTER TABLE eventos_vitrinet_fora RENAME TO eventos_vitrinet");
    FBanco.Executar(
        "INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES (now(), false, 'P', $1)",
        {std::to_string(id)});
    ASSERT_TRUE(Esperar([&] { return Estado(id) == "ready"; })) << Saida();
}

// A partner that drops every connection for a few cycles is said once when it starts and once when it
// is back; its orders come in then.
TEST_F(CicloVitrinetProcesso, ParceiroForaDoArEDitoUmaVezEAVoltaTambem) {
    Iniciar();
    // One good cycle first, so that the failure is a change from reachable to unreachable.
    EsperarCiclos(1);
    // Drops six GET calls to any path of the partner and then lets them through, so the return
    // needs no further step from the test.
    Falhar({{"caminho", "/api/partner/v1/*"}, {"metodo", "GET"}, {"tipo", "fechar"}, {"vezes", 6}});
    ASSERT_TRUE(Esperar([&] { return Saida().find("Tavu Web inacessível: ") != std::string::npos; }))
        << Saida();
    // Created after the outage was announced, so its import depends on the partner coming back.
    const int64_t id = CriarPedido();
    ASSERT_TRUE(Esperar([&] { return Saida().find("Tavu Web de volta") != std::string::npos; })) << Saida();
    ASSERT_TRUE(Esperar([&] { return Vendas(id) == 1; })) << Saida();
    EsperarCiclos(2);
    // Several calls failed but the message appears once, with the reason of the first failure.
    EXPECT_EQ(teste::Ocorrencias(Saida(), " : Tavu Web inacessível: a conexão caiu antes da resposta"), 1)
        << Saida();
    EXPECT_EQ(teste::Ocorrencias(Saida(), " : Tavu Web de volta"), 1) << Saida();
    EXPECT_NE(FTrabalho.LerLog("Vitrinet").find("A comunicação com o Tavu Web falhou: "), std::string::npos);
}

TEST_F(CicloVitrinetProcesso, DesligadoNaoChamaOParceiro) {
    // SetUp switched the partner on; this undoes it before the program reads the switch at start.
    FBanco.Executar("UPDATE empresas SET vitrinet_ativo = false");
    const int64_t id = CriarPedido();
    FBanco.Executar(
        "INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES (now(), false, 'A', $1)",
        {std::to_string(id)});
    Iniciar();
    // Nothing happens that could be waited for, so a fixed time is needed: 4 s is four import
    // intervals and eight of the queue.
    teste::Aguardar(4s);
    EXPECT_TRUE(Chamadas().empty()) << Chamadas().dump();
    EXPECT_EQ(Saida().find("[Tavu Web] "), std::string::npos) << Saida();
    EXPECT_EQ(Vendas(id), 0);
    // The command is neither sent nor marked as done, so it stays pending in the queue.
    EXPECT_EQ(Valor("SELECT executou FROM eventos_vitrinet"), "f");
}

}  // namespace
}  // namespace pedivia
