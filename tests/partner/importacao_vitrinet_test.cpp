// The partner import's answers to orders it cannot take, against the real sandbox and a real database:
// each is left out whole, said in the panel and the log with its reason, and taken again once it can be.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ambiente_vitrinet.h"
#include "common/ini.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {
namespace {

using Json = nlohmann::ordered_json;

class ImportacaoVitrinet : public teste::AmbienteVitrinet {
protected:
    void BuscarPedidos() {
        TIntegracaoVitrinet integracao(dm, rest, &painel);
        integracao.BuscarPedidos();
    }
    int Vendas(int64_t pedido) {
        return std::stoi(*banco.ConsultarValor("SELECT count(*) FROM venda WHERE pedido_ifood = $1",
                                               {std::to_string(pedido)}));
    }
    bool NoPainel(const std::string& texto) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(texto) != std::string::npos) return true;
        return false;
    }
    static std::string Falha(int64_t id) {
        return "Pedido " + std::to_string(id) + " não integrado, nova tentativa no próximo ciclo: ";
    }
};

struct TCasoRecusado {
    const char* descricao;
    Json alteracao;  // of the sandbox's order
    Json falha;      // a failure rule for its GET, or null
    const char* motivo;
};

// One item with the given quantity and one option with `opcao`, as the partner writes them.
Json Itens(Json quantidade, Json opcao = 1) {
    return Json{{"alterar",
                 {{"items", Json::array({{{"name", "Pizza Mussarela"},
                                          {"quantity", std::move(quantidade)},
                                          {"unit_price", "30.00"},
                                          {"external_code", "101"},
                                          {"observation", nullptr},
                                          {"options", Json::array({{{"name", "Borda Catupiry"},
                                                                    {"quantity", std::move(opcao)},
                                                                    {"unit_price", "5.00"},
                                                                    {"external_code", "301"}}})}}})}}}};
}

const TCasoRecusado kRecusados[] = {
    {"o parceiro não o entrega", nullptr, Json{{"tipo", "erro"}, {"status", 404}},
     "o Tavu Web respondeu 404 ao buscar o pedido"},
    {"texto que não é JSON", Json{{"texto", "{\"id\": 1"}}, nullptr, "o pedido não pôde ser lido: "},
    {"resposta de outro pedido", Json{{"alterar", {{"id", 7}}}}, nullptr,
     "o pedido não pôde ser lido: a resposta é do pedido \"7\""},
    {"sem os pagamentos", Json{{"alterar", {{"payments", nullptr}}}}, nullptr,
     "o pedido não pôde ser lido: falta a lista \"payments\""},
    {"cliente que não é objeto", Json{{"alterar", {{"customer", "Ana"}}}}, nullptr,
     "o pedido não pôde ser lido: falta o objeto \"customer\""},
    {"item sem opções", Json{{"alterar", {{"items", Json::array({{{"name", "Pizza"}}})}}}}, nullptr,
     "o pedido não pôde ser lido: falta a lista \"options\""},
    {"quantidade ilegível", Itens("um"), nullptr,
     "a quantidade de \"Pizza Mussarela\" não é um número positivo: 0"},
    {"quantidade zero", Itens(0), nullptr, "a quantidade de \"Pizza Mussarela\" não é um número positivo: 0"},
    {"quantidade negativa", Itens(-3), nullptr,
     "a quantidade de \"Pizza Mussarela\" não é um número positivo: -3"},
    {"complemento de quantidade negativa", Itens(1, -3), nullptr,
     "a quantidade de \"Borda Catupiry\" não é um número positivo: -3"},
};

TEST_F(ImportacaoVitrinet, PedidoQueNaoSeLeFicaDeForaComOMotivoEOsOutrosEntram) {
    std::vector<int64_t> recusados;
    for (const TCasoRecusado& c : kRecusados) {
        const int64_t id = CriarPedido({{"tipo", "entrega"}});
        if (!c.alteracao.is_null())
            Controle("POST", "_sandbox/vitrinet/pedidos/" + std::to_string(id), c.alteracao);
        if (!c.falha.is_null()) {
            Json regra = c.falha;
            regra["caminho"] = "/api/partner/v1/orders/" + std::to_string(id);
            regra["metodo"] = "GET";
            regra["vezes"] = 100;
            Falhar(regra);
        }
        recusados.push_back(id);
    }
    const int64_t bom = CriarPedido({{"tipo", "pizza"}});
    BuscarPedidos();

    EXPECT_EQ(Vendas(bom), 1);
    EXPECT_TRUE(NoPainel("Pedido " + std::to_string(bom) + " integrado com sucesso."));
    const std::string log = TextoDosLogs();
    for (size_t i = 0; i < recusados.size(); ++i) {
        SCOPED_TRACE(kRecusados[i].descricao);
        const std::string linha = Falha(recusados[i]) + kRecusados[i].motivo;
        EXPECT_EQ(Vendas(recusados[i]), 0);
        EXPECT_TRUE(NoPainel(linha)) << testing::PrintToString(painel.Mensagens());
        EXPECT_NE(log.find(linha), std::string::npos);
    }
    EXPECT_EQ(std::stoi(*banco.ConsultarValor("SELECT count(*) FROM venda")), 1);
    EXPECT_EQ(std::stoi(*banco.ConsultarValor(
                  "SELECT count(*) FROM vendaitem v JOIN venda s ON s.ven_001 = v.ven_001 "
                  "WHERE s.pedido_ifood <> $1",
                  {std::to_string(bom)})),
              0);

    // Mended at the partner, each comes in once.
    Controle("DELETE", "_sandbox/falhas");
    for (int64_t id : recusados)
        Controle(
            "POST", "_sandbox/vitrinet/pedidos/" + std::to_string(id),
            {{"texto", nullptr},
             {"documento", Controle("GET", "_sandbox/vitrinet/pedidos/" + std::to_string(bom))["documento"]},
             {"alterar", {{"id", id}}}});
    BuscarPedidos();
    BuscarPedidos();
    for (int64_t id : recusados) EXPECT_EQ(Vendas(id), 1) << id;
    EXPECT_EQ(Vendas(bom), 1);
}

// Orders as partners send them, imported with automatic acceptance: each comes in once as its own
// sale, or stays out whole with its reason, and a sale is confirmed and set to print only when the
// partner took the acceptance.
struct TCasoPedido {
    const char* descricao;
    std::function<void(Json&)> alterar;  // the order's document as the partner sends it
    const char* antes;                   // run before the import, $1 the order id; nullptr: nothing
    Json falhaConfirmacao;               // a failure rule for its confirmation, or null
    const char* consulta;                // what is checked, $1 the order id; columns joined by "|"
    const char* esperado;
    const char* estado;  // the order's state at the partner afterwards
    const char* painel;  // a text the panel shows; "%d" is the order id; nullptr: nothing checked
};

const std::string kCodigoLongo(300, 'c');

const TCasoPedido kPedidos[] = {
    {"numerado como uma venda do site", nullptr,
     "INSERT INTO venda (ven_001, pedido_ifood, canal, usu_001_1) VALUES (9000, $1, 2, 3)", nullptr,
     "SELECT count(*), bool_and(confirmou_ifood), bool_and(imprimir_automatico) FROM venda "
     "WHERE pedido_ifood = $1 AND usu_001_1 = 1",
     "1|t|t", "confirmed", "Pedido %d integrado com sucesso."},
    {"cliente antes dos campos do pedido",
     [](Json& d) {
         Json reordenado = {{"customer", {{"id", 999}, {"name", "Bia Teste"}, {"phone", "(11) 95555-0002"}}}};
         for (auto& [chave, valor] : d.items())
             if (chave != "customer") reordenado[chave] = valor;
         d = reordenado;
     },
     nullptr, nullptr, "SELECT count(*), min(id_ifood_novo) = $1 FROM venda WHERE pedido_ifood = $1", "1|t",
     "confirmed", nullptr},
    {"código de produto de 300 caracteres",
     [](Json& d) {
         d["items"] = Json::array({{{"name", "Produto de Código Longo"},
                                    {"quantity", 1},
                                    {"unit_price", 10.0},
                                    {"total_price", 10.0},
                                    {"external_code", kCodigoLongo},
                                    {"observation", nullptr},
                                    {"options", Json::array()}}});
     },
     nullptr, nullptr, "SELECT count(*) FROM venda WHERE pedido_ifood = $1", "0", "waiting_confirmation",
     "não integrado, nova tentativa no próximo ciclo: produto ccc"},
    {"aceitação recusada com 409", nullptr, nullptr, Json{{"tipo", "erro"}, {"status", 409}},
     "SELECT confirmou_ifood, imprimir_automatico FROM venda WHERE pedido_ifood = $1", "f|f",
     "waiting_confirmation", "O Tavu Web recusou a aceitação do Pedido %d (status 409)"},
    {"partes do endereço nulas",
     [](Json& d) {
         d["customer"]["phone"] = "(11) 95555-0005";
         Json& e = d["delivery_address"];
         e["street"] = "Rua X";
         for (const char* parte : {"complement", "reference", "address_block", "address_lot"})
             e[parte] = nullptr;
     },
     nullptr, nullptr,
     "SELECT c.cep_004, c.cli_009, c.cli_007 FROM venda v JOIN clientes c ON c.cli_001 = v.cli_001 "
     "WHERE v.pedido_ifood = $1",
     "RUA X||", "confirmed", nullptr},
};

TEST_F(ImportacaoVitrinet, CadaPedidoEntraUmaVezComoVendaDoParceiroOuFicaDeForaComOMotivo) {
    TIniFile ini(pasta.Caminho() / "configuracao.ini");
    ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", "1");
    ini.Salvar();
    std::vector<int64_t> ids;
    for (const TCasoPedido& c : kPedidos) {
        const int64_t id = CriarPedido({{"tipo", "entrega"}});
        const std::string numero = std::to_string(id);
        if (c.alterar) {
            Json documento = Controle("GET", "_sandbox/vitrinet/pedidos/" + numero)["documento"];
            c.alterar(documento);
            Controle("POST", "_sandbox/vitrinet/pedidos/" + numero, {{"documento", documento}});
        }
        if (c.antes) banco.Executar(c.antes, {numero});
        if (!c.falhaConfirmacao.is_null()) {
            Json regra = c.falhaConfirmacao;
            regra["caminho"] = "/api/partner/v1/orders/" + numero + "/confirm";
            regra["vezes"] = 100;
            Falhar(regra);
        }
        ids.push_back(id);
    }
    BuscarPedidos();
    BuscarPedidos();

    for (size_t i = 0; i < ids.size(); ++i) {
        const TCasoPedido& c = kPedidos[i];
        SCOPED_TRACE(c.descricao);
        const std::string numero = std::to_string(ids[i]);
        std::string linha;
        const teste::TLinhas linhas = banco.Consultar(c.consulta, {numero});
        for (const auto& valor : linhas.at(0)) linha += (linha.empty() ? "" : "|") + valor.value_or("");
        EXPECT_EQ(linha, c.esperado);
        EXPECT_EQ(Estado(ids[i]), c.estado);
        if (c.painel) {
            std::string texto = c.painel;
            if (const size_t marca = texto.find("%d"); marca != std::string::npos)
                texto.replace(marca, 2, numero);
            EXPECT_TRUE(NoPainel(texto)) << testing::PrintToString(painel.Mensagens());
        }
    }
    // The order whose product cannot be created names it whole, sells no product 0 and is never
    // confirmed.
    EXPECT_TRUE(NoPainel(Falha(ids[2]) + "produto " + kCodigoLongo + " não pôde ser cadastrado: "))
        << testing::PrintToString(painel.Mensagens());
    EXPECT_EQ(Chamadas("/api/partner/v1/orders/" + std::to_string(ids[2]) + "/confirm").size(), 0u);
    EXPECT_EQ(*banco.ConsultarValor("SELECT count(*) FROM vendaitem WHERE mat_001 = 0"), "0");
    EXPECT_NE(TextoDosLogs().find(Falha(ids[2]) + "produto " + kCodigoLongo), std::string::npos);
}

// However many lines and payments an order has, its products, lines and payments go to the database
// in the same number of round trips: an import cycle of a ten-line order paid four ways costs what a
// one-line order paid two ways costs.
TEST_F(ImportacaoVitrinet, PedidoDeMuitasLinhasCustaAsMesmasIdasAoBanco) {
    int pedidos = 0;
    auto pedidoDe = [&](int linhas, int pagamentos) {
        const std::string pedido = std::to_string(++pedidos);
        Json itens = Json::array();
        for (int k = 1; k <= linhas; ++k) {
            const std::string n = std::to_string(k);
            itens.push_back({{"id", k},
                             {"name", "Lanche " + n},
                             {"quantity", 2},
                             {"unit_price", 10.0},
                             {"total_price", 20.0},
                             // Known and unknown products alike.
                             {"external_code", k % 2 ? "LT-" + pedido + "-" + n : "101"},
                             {"observation", "sem cebola " + n},
                             {"options", Json::array({{{"name", "Adicional " + n},
                                                       {"quantity", 1},
                                                       {"unit_price", 2.0},
                                                       {"external_code", "AD-" + pedido + "-" + n}}})}});
        }
        // Cash with change, then pix for the rest.
        Json formas = Json::array({{{"payment_method", "money"}, {"total", 60.0}, {"change_for", 70.0}}});
        for (int k = 1; k < pagamentos; ++k)
            formas.push_back({{"payment_method", "pix"}, {"total", 5.0}, {"change_for", nullptr}});
        const int64_t id = CriarPedido({{"tipo", "entrega"}});
        Controle("POST", "_sandbox/vitrinet/pedidos/" + std::to_string(id),
                 {{"alterar",
                   {{"items", itens},
                    {"customer", {{"id", 1}, {"name", "Ana Teste"}, {"phone", "(11) 90000-0001"}}},
                    {"payments", formas},
                    {"discounts", Json::array({{{"description", "Cupom"}, {"total", 3.0}}})}}}});
        return id;
    };
    // One import cycle of a new order: its round trips to the database; the order then leaves the list.
    auto importar = [&](int linhas, int pagamentos) {
        const int64_t id = pedidoDe(linhas, pagamentos);
        const int64_t antes = dm.conexao.IdasAoServidor();
        BuscarPedidos();
        const int64_t idas = dm.conexao.IdasAoServidor() - antes;
        EXPECT_EQ(Vendas(id), 1) << testing::PrintToString(painel.Mensagens());
        EXPECT_EQ(std::stoi(*banco.ConsultarValor(
                      "SELECT count(*) FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 "
                      "WHERE v.pedido_ifood = $1",
                      {std::to_string(id)})),
                  2 * linhas);
        Controle("POST", "_sandbox/vitrinet/pedidos/" + std::to_string(id), {{"estado", "confirmed"}});
        return idas;
    };
    importar(1, 2);  // the customer and what a connection reads once
    const int64_t uma = importar(1, 2);
    const int64_t dez = importar(10, 4);
    EXPECT_EQ(dez, uma) << "one line, two payments: " << uma << "; ten lines, four payments: " << dez;
    // The cycle's own reads and, for the order, the check that it is no sale yet and the writer's two:
    // its reads (the payment forms among them) and its commit (its new products among them).
    EXPECT_LE(uma, 4);
}

// The write of an order of known products takes two round trips and at most ten statements, its
// payment forms read with the customer: the same for one line as for ten lines each with an option.
TEST_F(ImportacaoVitrinet, EscritaDoPedidoEmDuasIdasDeQualquerTamanho) {
    TIntegracaoVitrinet integracao(dm, rest, &painel);
    int64_t proximo = 500;
    auto gravar = [&](int itens, bool comOpcao) {
        const int64_t id = ++proximo;
        Json linhas = Json::array();
        for (int k = 1; k <= itens; ++k) {
            Json opcoes = Json::array();
            if (comOpcao)
                opcoes.push_back({{"name", "Borda Catupiry"},
                                  {"quantity", 1},
                                  {"unit_price", 9.0},
                                  {"external_code", "501"}});
            linhas.push_back({{"id", k},
                              {"name", "Pizza Mussarela"},
                              {"quantity", 1},
                              {"unit_price", 54.9},
                              {"external_code", "101"},
                              {"observation", nullptr},
                              {"options", opcoes}});
        }
        const Json pedido{
            {"id", id},
            {"order_type", "delivery"},
            {"total", 62.9},
            {"delivery_fee", 8.0},
            {"customer", {{"name", "Ana Teste"}, {"phone", "(11) 90000-" + std::to_string(id)}}},
            {"delivery_address", {{"street", "Rua Augusta"}, {"number", "10"}, {"postal_code", ""}}},
            {"items", linhas},
            {"payments", Json::array({{{"payment_method", "pix"}, {"total", 62.9}}})},
            {"discounts", Json::array()}};
        const int64_t idas = dm.conexao.IdasAoServidor(), comandos = dm.conexao.ComandosExecutados();
        const TResultadoPedido resultado = integracao.GravarPedido(id, pedido.dump());
        EXPECT_TRUE(resultado.Gravado()) << resultado.motivo;
        return std::pair{dm.conexao.IdasAoServidor() - idas, dm.conexao.ComandosExecutados() - comandos};
    };
    gravar(1, true);  // what a connection prepares and reads once
    const auto uma = gravar(1, false);
    const auto dez = gravar(10, true);
    EXPECT_EQ(uma.first, 2);
    EXPECT_LE(uma.second, 10);
    EXPECT_EQ(dez, uma);
    EXPECT_EQ(*banco.ConsultarValor("SELECT count(*) FROM vendaitem i JOIN venda v ON v.ven_001 = i.ven_001 "
                                    "JOIN formapgto f ON f.link_vitrinet = 4 JOIN venda_pag_antecipado p "
                                    "ON p.id_venda = v.ven_001 AND p.id_formapgto = f.for_001 "
                                    "WHERE v.pedido_ifood = $1",
                                    {std::to_string(proximo)}),
              "20");
}

// Each payment's line shows what was written for it, with two decimals: cash with its change, then pix.
TEST_F(ImportacaoVitrinet, CadaPagamentoMostraOProprioValor) {
    const int64_t id = CriarPedido({{"tipo", "entrega"}});
    Controle("POST", "_sandbox/vitrinet/pedidos/" + std::to_string(id),
             {{"alterar",
               {{"total", 45.0},
                {"payments",
                 Json::array({{{"payment_method", "money"}, {"total", 20.1}, {"change_for", 50.0}},
                              {{"payment_method", "pix"}, {"total", 24.9}, {"change_for", nullptr}}})}}}});
    BuscarPedidos();
    ASSERT_EQ(Vendas(id), 1) << testing::PrintToString(painel.Mensagens());
    std::vector<std::string> linhas;
    for (const std::string& m : painel.Mensagens())
        if (m.rfind("Gerando pagamento ID ", 0) == 0) linhas.push_back(m);
    // Newest first.
    EXPECT_EQ(linhas, (std::vector<std::string>{"Gerando pagamento ID pix valor 24,90",
                                                "Gerando pagamento ID money valor 50,00"}));
    EXPECT_EQ(banco.Consultar("SELECT p.valor FROM venda_pag_antecipado p JOIN venda v ON v.ven_001 = "
                              "p.id_venda WHERE v.pedido_ifood = $1 ORDER BY p.id",
                              {std::to_string(id)}),
              (teste::TLinhas{{"50.00"}, {"24.90"}}));
}

TEST_F(ImportacaoVitrinet, ParceiroForaDoArEncerraOCicloEOsSeguintesEsperam) {
    const int64_t primeiro = CriarPedido();
    const int64_t segundo = CriarPedido();
    Falhar({{"caminho", "/api/partner/v1/orders/" + std::to_string(primeiro)},
            {"metodo", "GET"},
            {"tipo", "erro"},
            {"status", 503}});
    BuscarPedidos();
    EXPECT_EQ(Vendas(primeiro), 0);
    EXPECT_EQ(Vendas(segundo), 0);
    EXPECT_TRUE(NoPainel(Falha(primeiro) + "o parceiro respondeu 503"));
    // The list was fetched, the first order tried, nothing after it.
    EXPECT_EQ(Chamadas("/api/partner/v1/orders/" + std::to_string(segundo)).size(), 0u);

    BuscarPedidos();
    EXPECT_EQ(Vendas(primeiro), 1);
    EXPECT_EQ(Vendas(segundo), 1);
}

TEST_F(ImportacaoVitrinet, ListaQueNaoVemNaoMostraNadaEFicaNoLog) {
    CriarPedido();
    Falhar({{"caminho", "/api/partner/v1/orders"}, {"tipo", "erro"}, {"status", 503}});
    BuscarPedidos();
    banco.Executar("UPDATE empresas SET vitrinet_token = 'errada'");
    BuscarPedidos();
    EXPECT_TRUE(painel.Linhas.empty()) << testing::PrintToString(painel.Mensagens());
    const std::string log = TextoDosLogs();
    EXPECT_NE(log.find("a lista de pedidos não pôde ser obtida: o parceiro respondeu 503"), std::string::npos)
        << log;
    EXPECT_NE(log.find("o parceiro respondeu 401 à lista de pedidos"), std::string::npos) << log;
    EXPECT_EQ(std::stoi(*banco.ConsultarValor("SELECT count(*) FROM venda")), 0);
}

TEST_F(ImportacaoVitrinet, SemEnderecoDizUmaVezQueNaoEstaConfigurado) {
    DefinirAPI("");
    BuscarPedidos();
    BuscarPedidos();
    EXPECT_TRUE(Chamadas().empty());
    // Said once in the whole run; an earlier test of this program may have said it already.
    EXPECT_LE(painel.Linhas.size(), 1u);
    for (const std::string& m : painel.Mensagens())
        EXPECT_NE(m.find("[partner] api"), std::string::npos) << m;
}

}  // namespace
}  // namespace pedivia
