// Import benchmark: iFood orders of 1, 5 and 20 lines imported through TMerchantIfood::Integrar into a
// fresh copy of the demo restaurant's database on the local PostgreSQL that scripts/pg starts
// (PEDIVIA_PG_HOST, PEDIVIA_PG_PORT, PEDIVIA_PG_TEMPLATE). Reports orders per second, round trips and
// SQL statements per order and the client's CPU time per order, beside a plain libpq writer that
// stores the same rows (customer, sale, lines, payment) in one statement per order on the same server:
// the floor a writer of this database can reach. The two writers take turns in rounds; the ratio is the
// median of the rounds'. After each size both write the same order and their rows are compared, keys
// and times aside (the run fails when they differ). Every order has a new buyer and lines of the demo
// menu; the buyer's address carries no postal code, so no postal-code service is asked. Then the web
// partner's and the site's orders of 1, 5 and 20 lines (dishes of the menu, each with a complement
// under it) go from the order as their peer answers it through the channel's own import into the same
// database, and their round trips and statements per order are printed; the run fails when a channel
// takes more than two round trips or ten statements an order, or more for 20 lines than for 1. The
// burst of orders through the whole iFood cycle is bench/rajada_ifood.cpp.
//
//   eval "$(scripts/pg start)"
//   build/bench/importacao_ifood [orders per size]
//   scripts/pg stop
#include <fmt/format.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "banco_bench.h"
#include "db/database.h"
#include "db/dm.h"
#include "ecommerce/integracao_ecommerce.h"
#include "ifood/merchant_ifood.h"
#include "ifood/merchant_pedido.h"
#include "partner/integracao_vitrinet.h"

namespace {

using namespace bench;
using Json = nlohmann::json;
using Relogio = std::chrono::steady_clock;

// The demo menu's codes, names and prices.
struct TProduto {
    // The key that ties an order line to a product: iFood orders carry it as externalCode, the
    // other two channels as external_code and codigoPDV, and TGravadorBase looks it up among the
    // mat_004 values.
    const char* codigo;
    const char* nome;
    // In reais. Pedido adds it up as a double, while the web partner's and the site's orders turn
    // it into cents first.
    double preco;
};
// Orders walk this table in a circle, starting at a place that depends on the order's number, so
// an order of 20 lines holds each of the ten products twice.
constexpr TProduto Cardapio[] = {
    {"101", "Pizza Mussarela Grande", 54.90},
    {"102", "Pizza Calabresa Grande", 56.90},
    {"103", "Pizza Marguerita Grande", 58.90},
    {"104", "Pizza Quatro Queijos Grande", 62.90},
    {"201", "Refrigerante Lata 350ml", 7.00},
    {"202", "Suco de Laranja 500ml", 12.00},
    {"203", "Agua Mineral 500ml", 4.50},
    {"301", "Pudim de Leite", 14.00},
    {"302", "Petit Gateau", 22.00},
    {"401", "X-Burguer", 28.00},
};
// The complement the web partner's and the site's orders put under a dish.
constexpr TProduto Adicional = {"502", "Bacon Extra", 5.00};

// Order `n` with `linhas` lines, delivered by the store and paid in cash.
std::string Pedido(int n, int linhas) {
    // Twelve digits, so that it fills the last group of the order's id: order 7 gives
    // 000000000007. main builds the same id again to find the order in Diferencas, so the two
    // formats must stay equal.
    const std::string sufixo = fmt::format("{:012}", n);
    Json itens = Json::array();
    double subtotal = 0;
    for (int i = 0; i < linhas; ++i) {
        // Order 13 begins at Cardapio[3], its next line is Cardapio[4], and after Cardapio[9] it
        // goes back to the first.
        const TProduto& p = Cardapio[(n + i) % std::size(Cardapio)];
        // The last group of the line's id is ten digits of the order's number and two of the
        // line's index, which keeps the ids apart for up to 100 lines an order.
        itens.push_back({{"index", i + 1},
                         {"id", fmt::format("a1b2c3d4-0000-4000-8000-{:010}{:02}", n, i)},
                         {"name", p.nome},
                         {"externalCode", p.codigo},
                         {"unit", "UN"},
                         {"quantity", 1},
                         {"unitPrice", p.preco},
                         {"price", p.preco},
                         {"totalPrice", p.preco},
                         {"observations", ""},
                         {"options", Json::array()}});
        subtotal += p.preco;
    }
    // The 8 is the deliveryFee written below. Order 1 with one line is a 56.90 pizza, so its total
    // is 64.90, and the same amount goes out as pending and as the cash payment.
    const double total = subtotal + 8;
    // All that tells one buyer from another comes from n: the customer id, the name and the phone,
    // whose last eight digits are the suffix without its first four, so order 7 has 11 900000007.
    // The house number repeats every 900 orders and stays between 100 and 999.
    return Json{
        {"id", "9a8b7c6d-0000-4000-8000-" + sufixo},
        {"displayId", std::to_string(1000 + n)},
        {"createdAt", "2024-05-10T15:00:00.000Z"},
        {"orderType", "DELIVERY"},
        {"orderTiming", "IMMEDIATE"},
        {"salesChannel", "IFOOD"},
        {"merchant", {{"id", "6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10"}, {"name", "Cantina Bella Napoli"}}},
        {"delivery",
         {{"mode", "DEFAULT"},
          {"deliveredBy", "MERCHANT"},
          {"deliveryDateTime", "2024-05-10T15:45:00.000Z"},
          {"deliveryAddress",
           {{"streetName", "Rua Augusta"},
            {"streetNumber", std::to_string(100 + n % 900)},
            {"neighborhood", "Consolacao"},
            {"complement", ""},
            {"reference", ""},
            {"postalCode", ""},
            {"city", "Sao Paulo"},
            {"state", "SP"},
            {"country", "BR"}}}}},
        {"customer",
         {{"id", std::to_string(5000000 + n)},
          {"name", "Cliente " + std::to_string(n)},
          {"documentNumber", ""},
          {"phone", {{"number", "11 9" + sufixo.substr(4)}, {"localizer", ""}}}}},
        {"items", itens},
        {"benefits", Json::array()},
        {"additionalFees", Json::array()},
        {"total",
         {{"subTotal", subtotal},
          {"deliveryFee", 8},
          {"benefits", 0},
          {"orderAmount", total},
          {"additionalFees", 0}}},
        {"payments",
         {{"prepaid", 0},
          {"pending", total},
          {"methods", Json::array({{{"value", total},
                                    {"currency", "BRL"},
                                    {"method", "CASH"},
                                    {"type", "OFFLINE"},
                                    {"prepaid", false},
                                    {"cash", {{"changeFor", 0}}}}})}}},
    }
        .dump();
}

// Sums over a number of orders, not averages: main adds the rounds together field by field and
// Imprimir divides by the number of orders at the end.
struct TMedida {
    // Counts only orders that were stored, and is the divisor of every average, so it must be
    // above zero before Imprimir gets the measure.
    int pedidos = 0;
    double segundos = 0;
    double cpu = 0;
    // Round trips to the server, kept apart from the statements because several statements can
    // travel in one trip.
    int64_t idas = 0;
    int64_t comandos = 0;
};

// Imports `quantos` new orders and adds up their cost. `numero` is the last order number used so
// far: it is raised before each order and the caller sees the new value, which keeps later orders
// from repeating an id.
TMedida Importar(pedivia::TMerchantIfood& importador, pedivia::TDM& dm, int& numero, int linhas,
                 int quantos) {
    TMedida m;
    for (int i = 0; i < quantos; ++i) {
        // Building and parsing the order stay before the clock starts, so the measure holds
        // Integrar alone. The order is owned here and the importer only borrows it through a raw
        // pointer.
        auto pedido = pedivia::merchant::TMerchantPedido::FromJsonString(Pedido(++numero, linhas));
        importador.FPedido = pedido.get();
        // The connection's counters keep running from one order to the next, so each order's share
        // is the difference between two readings.
        const int64_t comandos = dm.conexao.ComandosExecutados();
        const int64_t idas = dm.conexao.IdasAoServidor();
        const double cpu = Cpu();
        const auto inicio = Relogio::now();
        const bool ok = importador.Integrar();
        m.segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        m.cpu += Cpu() - cpu;
        m.comandos += dm.conexao.ComandosExecutados() - comandos;
        m.idas += dm.conexao.IdasAoServidor() - idas;
        // Cleared before the result is checked, so that the importer is not left pointing at an
        // order that the throw below, or the end of this turn, destroys.
        importador.FPedido = nullptr;
        if (!ok) throw std::runtime_error("pedido não importado: " + importador.Justificativa());
        ++m.pedidos;
    }
    return m;
}

// The floor: the same rows in one statement per order, keys kept by the writer itself (counting down
// from −1, apart from the import's MAX + 1), products known by code beforehand, straight libpq.
class TGravadorBase {
public:
    // Everything that does not belong to a single order is read here, once, so that Gravar needs
    // no query of its own while it is timed.
    explicit TGravadorBase(const std::string& banco) : FConexao(Conectar(banco)) {
        // Runs a query that answers one number. The result is copied into a string before PQclear,
        // which frees the memory PQgetvalue points to.
        auto valor = [this](const char* sql) {
            PGresult* r = PQexec(FConexao, sql);
            const std::string texto = PQgetvalue(r, 0, 0);
            PQclear(r);
            return std::stoll(texto);
        };
        // MAX without GROUP BY answers one row even when no row matches, and COALESCE turns its
        // NULL into 1, so there is a number to read in both cases.
        FCaixa = valor("SELECT COALESCE(MAX(id_caixa), 1) FROM caixa WHERE id_situacao = 4");
        // Maps mat_004, the code an order carries, to mat_001, the key stored in the sale's lines.
        // If a code came twice, the later row would win.
        PGresult* r = PQexec(FConexao, "SELECT mat_004, mat_001 FROM materiais");
        for (int i = 0; i < PQntuples(r); ++i) FProdutos[PQgetvalue(r, i, 0)] = PQgetvalue(r, i, 1);
        PQclear(r);
    }
    ~TGravadorBase() { PQfinish(FConexao); }
    // The object owns its connection: a copy would call PQfinish on the same one a second time.
    TGravadorBase(const TGravadorBase&) = delete;
    TGravadorBase& operator=(const TGravadorBase&) = delete;

    // Parses the order, turns it into twenty text parameters and sends them in one statement.
    // Being a single statement outside any explicit transaction, it stores the customer, the sale,
    // the lines and the payment together or not at all.
    void Gravar(const std::string& texto) {
        const Json pedido = Json::parse(texto);
        // Raised in the negative direction before use, so the first order gets customer -1 and
        // sale -1. The sign matters beyond avoiding clashes: Diferencas tells the two writers'
        // rows apart by it.
        const std::string cliente = std::to_string(--FCliente), venda = std::to_string(--FVenda);
        // One PostgreSQL array literal for each column of the lines, all in the same order, so
        // that the number of parameters stays at twenty whatever the size of the order. Two lines
        // give sequencias {1,2}, with the products and prices at the matching places.
        std::string sequencias = "{", produtos = "{", precos = "{", nomes = "{";
        int sequencia = 0;
        for (const Json& item : pedido["items"]) {
            // The test reads the old value and then counts: the first item finds 0, gets no comma
            // and becomes sequence 1; the second finds 1, gets a comma and becomes 2.
            const char* separador = sequencia++ ? "," : "";
            sequencias += separador + std::to_string(sequencia);
            // at() throws for a code the database does not have, which ends the run instead of
            // storing a line without a product.
            produtos += separador + FProdutos.at(item["externalCode"].get<std::string>());
            precos += separador + fmt::format("{:.2f}", item["unitPrice"].get<double>());
            // Quoted, because a comma inside a name would otherwise start another array element
            // and put the four arrays out of step.
            nomes += std::string(separador) + "\"" + item["name"].get<std::string>() + "\"";
        }
        for (std::string* lista : {&sequencias, &produtos, &precos, &nomes}) *lista += "}";
        const Json& endereco = pedido["delivery"]["deliveryAddress"];
        const std::string total = fmt::format("{:.2f}", pedido["total"]["orderAmount"].get<double>());
        // The position here is the parameter's number in SqlPedido: cliente is $1, venda $10,
        // nomes $20. A value put in the middle shifts all those after it, so the SQL must change
        // along with it. The space after the phone is part of what goes to cli_012, a column
        // Diferencas compares.
        const std::string valores[] = {cliente,
                                       pedido["customer"]["name"].get<std::string>(),
                                       pedido["customer"]["phone"]["number"].get<std::string>() + " ",
                                       endereco["streetName"].get<std::string>(),
                                       endereco["neighborhood"].get<std::string>(),
                                       endereco["city"].get<std::string>(),
                                       endereco["state"].get<std::string>(),
                                       endereco["streetNumber"].get<std::string>(),
                                       pedido["customer"]["id"].get<std::string>(),
                                       venda,
                                       total,
                                       std::to_string(FCaixa),
                                       pedido["id"].get<std::string>(),
                                       pedido["displayId"].get<std::string>(),
                                       pedido["merchant"]["name"].get<std::string>(),
                                       pedido["merchant"]["id"].get<std::string>(),
                                       sequencias,
                                       produtos,
                                       precos,
                                       nomes};
        // Pointers into the strings of `valores`, which must stay alive and unchanged until
        // PQexecParams returns.
        const char* parametros[std::size(valores)];
        for (size_t i = 0; i < std::size(valores); ++i) parametros[i] = valores[i].c_str();
        // Without types, lengths and formats every parameter goes as text, and the server takes
        // its type from the column or the cast where it is used.
        PGresult* r = PQexecParams(FConexao, SqlPedido, static_cast<int>(std::size(valores)), nullptr,
                                   parametros, nullptr, nullptr, 0);
        // The statement ends in a SELECT, so success is TUPLES_OK and not COMMAND_OK. The error
        // text belongs to the connection, which is why it can still be read after PQclear.
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(std::string("gravação de base: ") + PQerrorMessage(FConexao));
    }

private:
    // The INSERTs inside WITH run to the end although the final SELECT reads none of them. None
    // needs a key made by another, since $1 and $10 come ready from the caller. unnest reads the
    // four arrays side by side and gives one row per line of the order. The constants in these
    // lists are compared with the importer's rows, so a change in what it stores has to be
    // repeated here.
    static constexpr const char* SqlPedido = R"SQL(
WITH cliente AS (
  INSERT INTO clientes (cli_001, emp_001, cli_002, cli_003, cli_012, cli_004, cli_009, cep_004, bai_001,
                        cep_003, cid_001, cep_002, cidade_desc, uf, cli_008, id_ifood, cli_007, qtde_compra)
  VALUES ($1, 1, upper($2), upper($2), $3, '', '', upper($4), -1, upper($5), 0, '', upper($6), upper($7), $8,
          $9::bigint, '', 2)),
venda AS (
  INSERT INTO venda (ven_001, emp_001, cli_001, usu_001_1, ven_008, ven_009, ven_024, ven_029, sit_001, ven_004,
                     dat_001_1, ven_023, cpf_cliente, id_caixa_abertura, pedido_ifood, ven_007, desconto_ifood,
                     observacao_ifood, b_taxa_entrega, ifood_status, canal, id_ifood_novo, retirada_balcao,
                     total_desconto_ifood, taxa_adicional_ifood, troco_ifood, troco_novo, confirmou_ifood,
                     deliverydatetime, merchant_id, nome_loja, desconto_total, pedido_integracao_finalizou)
  VALUES ($10, 1, $1, 3, 8, $11, 'D', nextval('seq_venda_id'), 8, now(), now(), 'N', '', $12, $13, 0, '0',
          upper($3), true, 0, 1, $14, false, 0, 0, 0, 0, false, '2024-05-10T15:45:00.000Z', $16, $15, 0, true)),
itens AS (
  INSERT INTO vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, ite_006, ite_008,
                         ite_011, ite_012, ite_013, sit_001, desconto, item_nao_vinculado, touch_pai,
                         item_fracionado, tipo_produto)
  SELECT 1, $10, i.sequencia, i.produto, 1, i.preco, i.preco, '', 'N', 'N', 'N', 0, 4, 0, false, NULL, 0, 0
  FROM unnest($17::int[], $18::int[], $19::numeric[], $20::text[]) AS i(sequencia, produto, preco, nome)),
pagamento AS (
  INSERT INTO venda_pag_antecipado (id_venda, id_empresa, id_formapgto, valor, data_hora, id_situacao,
                                    code_ifood, forma_vinculada, valor_adicional)
  VALUES ($10, 1, 1, $11, now(), 4, 'OFFLINE', true, 0))
SELECT 1)SQL";

    PGconn* FConexao;
    // The two key counters begin at zero for each object, so only one writer of this class can
    // work on a given database copy.
    int64_t FCliente = 0, FVenda = 0, FCaixa = 1;
    std::map<std::string, std::string> FProdutos;
};

// The counterpart of Importar for the reference writer, with the same use of `numero`. It hands
// over the order as text, so the parsing done in Gravar is part of the time measured here.
TMedida GravarBase(TGravadorBase& gravador, int& numero, int linhas, int quantos) {
    TMedida m;
    for (int i = 0; i < quantos; ++i) {
        const std::string texto = Pedido(++numero, linhas);
        const double cpu = Cpu();
        const auto inicio = Relogio::now();
        gravador.Gravar(texto);
        m.segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        m.cpu += Cpu() - cpu;
        // This writer uses a libpq connection of its own, outside the counters of dm.conexao, so
        // its cost is added by hand: Gravar makes one PQexecParams call per order.
        ++m.idas;
        ++m.comandos;
        ++m.pedidos;
    }
    return m;
}

// The rows both writers stored for the order `pedido` (written once by each), keys and times aside:
// empty when they are the same, else each differing table with the two writers' rows (or why not).
std::string Diferencas(const std::string& banco, const std::string& pedido) {
    // Each row becomes JSON without its generated keys and times, and is marked as the importer's
    // when its key is positive. The rows are then gathered per table into one array for each
    // writer, the sale's lines ordered by ite_001 so that storage order does not count. A writer
    // with no rows in a table leaves a NULL there, printed as a dash. The first column counts the
    // tables where the order was found, differing or not.
    static constexpr const char* Sql = R"SQL(
WITH vendas AS (SELECT * FROM venda WHERE pedido_ifood = $1),
linhas AS (
  SELECT 'venda' AS tabela, v.ven_001 > 0 AS nosso, 0 AS ordem,
         to_jsonb(v) - '{ven_001,cli_001,ven_029,ven_004,dat_001_1}'::text[] AS linha FROM vendas v
  UNION ALL
  SELECT 'vendaitem', i.ven_001 > 0, i.ite_001, to_jsonb(i) - '{ven_001}'::text[]
  FROM vendaitem i JOIN vendas v USING (ven_001)
  UNION ALL
  SELECT 'venda_pag_antecipado', p.id_venda > 0, 0, to_jsonb(p) - '{id,id_venda,data_hora}'::text[]
  FROM venda_pag_antecipado p JOIN vendas v ON v.ven_001 = p.id_venda
  UNION ALL
  SELECT 'clientes', c.cli_001 > 0, 0, to_jsonb(c) - '{cli_001}'::text[]
  FROM clientes c JOIN vendas v USING (cli_001)),
tabelas AS (
  SELECT tabela, jsonb_agg(linha ORDER BY ordem) FILTER (WHERE nosso) AS nossas,
         jsonb_agg(linha ORDER BY ordem) FILTER (WHERE NOT nosso) AS base
  FROM linhas GROUP BY tabela)
SELECT (SELECT count(*) FROM tabelas), COALESCE(string_agg(tabela || ': ' || COALESCE(nossas::text, '-') || ' / ' || COALESCE(base::text, '-'),
                           E'\n'), '')
FROM tabelas WHERE nossas IS DISTINCT FROM base OR nossas IS NULL OR base IS NULL)SQL";
    PGconn* pg = Conectar(banco);
    const char* parametros[] = {pedido.c_str()};
    PGresult* r = PQexecParams(pg, Sql, 1, nullptr, parametros, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string tabelas = ok ? PQgetvalue(r, 0, 0) : "";
    // Three outcomes: the server's error, a message when rows were missing from one of the four
    // tables for both writers, or the list of differences. Without the count, an order that
    // neither writer stored would give an empty list and pass for equal.
    const std::string texto = !ok              ? PQerrorMessage(pg)
                              : tabelas != "4" ? "as linhas do pedido não foram achadas em todas as tabelas"
                                               : PQgetvalue(r, 0, 1);
    // Only now, because the texts above were copied out of memory that PQclear and PQfinish
    // release.
    PQclear(r);
    PQfinish(pg);
    // A query that fails is an exception, while differing rows are an answer the caller prints
    // before going on.
    if (!ok) throw std::runtime_error(texto);
    return texto;
}

// The web partner's and the site's orders of `linhas` sale lines: a dish of the demo menu, then the
// complement under it, and so on; delivered, paid in cash, a new buyer each without a postal code.
// The amounts in cents.
struct TLinhaCanal {
    // Points into the constant tables above, so it stays valid for the whole run.
    const TProduto* produto;
    bool complemento;
};
// Even positions are dishes and odd ones the complement. For n = 3 and five lines: Cardapio[3],
// Adicional, Cardapio[4], Adicional, Cardapio[5]. The list therefore starts with a dish, which
// both order builders rely on when they hang a complement on the last dish added. One line is a
// dish alone.
std::vector<TLinhaCanal> LinhasCanal(int n, int linhas) {
    std::vector<TLinhaCanal> lista;
    for (int i = 0; i < linhas; ++i)
        lista.push_back(i % 2 ? TLinhaCanal{&Adicional, true}
                              : TLinhaCanal{&Cardapio[(n + i / 2) % std::size(Cardapio)], false});
    return lista;
}
// The half cent makes the cast round to the nearest cent, where it would otherwise cut off a
// product that falls just below a whole one: 4.50 gives 450.5 and then 450. This holds for amounts
// of zero or more.
int64_t Centavos(double valor) {
    return static_cast<int64_t>(valor * 100 + 0.5);
}
// Goes through text so that the JSON number is the one written with two decimals: 705 becomes
// 7.05. The amount must not be negative, since the remainder would carry its own sign.
Json Reais(int64_t centavos) {
    return Json::parse(fmt::format("{}.{:02}", centavos / 100, centavos % 100));
}

// The web partner's order `n` as GET /orders/<id> answers it.
std::string PedidoParceiro(int64_t id, int n, int linhas) {
    Json itens = Json::array();
    // Starts at the delivery fee of 8.00, in cents. With n = 3 and two lines the total is 800 +
    // 6290 + 500 = 7590, sent as 75.90.
    int64_t total = 800;
    for (const TLinhaCanal& l : LinhasCanal(n, linhas)) {
        total += Centavos(l.produto->preco);
        const Json preco = Reais(Centavos(l.produto->preco));
        if (l.complemento) {
            // A complement is no item of its own in this format: it goes into the options of the
            // dish before it, though it counts as one of the `linhas` lines.
            itens.back()["options"].push_back({{"name", l.produto->nome},
                                               {"quantity", 1},
                                               {"unit_price", preco},
                                               {"external_code", l.produto->codigo}});
            continue;
        }
        // The id counts dishes from 1, read before the new one is added. total_price is the dish
        // alone; the complement's price shows only in its option and in the order's total.
        itens.push_back({{"id", itens.size() + 1},
                         {"name", l.produto->nome},
                         {"quantity", 1},
                         {"unit_price", preco},
                         {"total_price", preco},
                         {"external_code", l.produto->codigo},
                         {"observation", ""},
                         {"options", Json::array()}});
    }
    return Json{
        {"id", id},
        {"status", "waiting_confirmation"},
        {"order_type", "delivery"},
        {"total", Reais(total)},
        {"delivery_fee", 8},
        {"customer",
         {{"id", n}, {"name", "Cliente " + std::to_string(n)}, {"phone", fmt::format("11 8{:08}", n)}}},
        {"delivery_address",
         {{"street", "Rua Augusta"},
          {"number", std::to_string(100 + n % 900)},
          {"neighborhood", "Consolacao"},
          {"complement", ""},
          {"reference", ""},
          {"postal_code", ""},
          {"city", "Sao Paulo"},
          {"state", "SP"}}},
        {"items", itens},
        {"payments",
         Json::array({{{"payment_method", "money"}, {"total", Reais(total)}, {"change_for", nullptr}}})},
        {"discounts", Json::array()}}
        .dump();
}

// The site's order `n` as its three fetches answer it (the order, its customer, its dishes).
std::unique_ptr<pedivia::TIntegracaoEcommerce::TPedido> PedidoSite(int64_t id, int n, int linhas) {
    Json pratos = Json::array();
    // The freight of 8.00 in cents, taken off again for valorPedido, which holds the dishes and
    // complements only.
    int64_t total = 800;
    for (const TLinhaCanal& l : LinhasCanal(n, linhas)) {
        total += Centavos(l.produto->preco);
        const Json preco = Reais(Centavos(l.produto->preco));
        if (l.complemento) {
            pratos.back()["complementos"].push_back(
                {{"nome", l.produto->nome}, {"qtde", 1}, {"valor", preco}, {"codigoPDV", l.produto->codigo}});
            continue;
        }
        // The order's id times 100 plus the dish's position: order 2000003 has dishes 200000300,
        // 200000301 and so on, distinct across orders for up to 100 dishes each.
        pratos.push_back({{"id", id * 100 + static_cast<int64_t>(pratos.size())},
                          {"idPedido", id},
                          {"nomePrato", l.produto->nome},
                          {"qtde", 1},
                          {"valor", preco},
                          {"valorExtra", 0},
                          {"observacao", ""},
                          {"codigoPDV", l.produto->codigo},
                          {"complementos", Json::array()}});
    }
    auto pedido = pedivia::TIntegracaoEcommerce::TPedido::FromJsonString(Json{
        {"idPedido", id},
        {"idCliente", n},
        {"idEndereco", n},
        {"formaPagamento", 1},
        {"valorPedido", Reais(total - 800)},
        {"frete", 8},
        {"desconto", 0},
        {"total", Reais(total)},
        {"troco", 0},
        {"tipoRetirada", 0},
        {"integrado", 0}}.dump());
    // The customer's id repeats the order's idCliente. The phone begins with 11 7, where the web
    // partner's begin with 11 8 and iFood's with 11 9, so the channels do not share a buyer's
    // phone.
    pedido->Fcliente = pedivia::ecommerce::TECommercePedidosCliente::FromJsonString(Json{
        {"idCliente", n},
        {"nome", "Cliente " + std::to_string(n)},
        {"telefone", fmt::format("11 7{:08}", n)},
        {"endereco", "Rua Augusta"},
        {"numero", std::to_string(100 + n % 900)},
        {"complemento", ""},
        {"referencia", ""},
        {"nomeBairro", "Consolacao"},
        {"cidade", "Sao Paulo"},
        {"estado", "SP"}}.dump());
    pedido->Fitems = pedivia::ecommerce::TECommercePedido::FromJsonString(Json{{"Items", pratos}}.dump());
    if (!pedido || !pedido->Fcliente || !pedido->Fitems) throw std::runtime_error("pedido do site ilegível");
    return pedido;
}

// `quantos` orders of a channel, each written by `gravar(n)`, which answers what the writer answered.
template <class TGravar>
TMedida Medir(pedivia::TDM& dm, int& numero, int quantos, TGravar&& gravar) {
    // The same measuring as Importar, for any writer that answers a TResultadoPedido. The
    // callables main passes build the order inside the call, so time and CPU include that work;
    // round trips and statements do not depend on it.
    TMedida m;
    for (int i = 0; i < quantos; ++i) {
        const int n = ++numero;
        const int64_t comandos = dm.conexao.ComandosExecutados();
        const int64_t idas = dm.conexao.IdasAoServidor();
        const double cpu = Cpu();
        const auto inicio = Relogio::now();
        const pedivia::TResultadoPedido resultado = gravar(n);
        m.segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        m.cpu += Cpu() - cpu;
        m.comandos += dm.conexao.ComandosExecutados() - comandos;
        m.idas += dm.conexao.IdasAoServidor() - idas;
        // The first order that is not stored ends the whole benchmark with the writer's reason, so
        // an average is never made from failed orders.
        if (!resultado.Gravado()) throw std::runtime_error("pedido não importado: " + resultado.motivo);
        ++m.pedidos;
    }
    return m;
}

// Turns the sums into averages per order. The column widths follow the two header lines main
// prints, so they have to change together.
void Imprimir(const char* quem, int linhas, const TMedida& m) {
    std::printf("%-9s %6d %8d %10.1f %10.3f %8.1f %9.1f %8.3f\n", quem, linhas, m.pedidos,
                m.pedidos / m.segundos, 1000 * m.segundos / m.pedidos,
                static_cast<double>(m.idas) / m.pedidos, static_cast<double>(m.comandos) / m.pedidos,
                1000 * m.cpu / m.pedidos);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives 0 and is raised to 1, so every size measures at least one
    // order and the averages have a divisor.
    const int quantos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // The process id keeps runs started side by side on one server, and in one temporary folder,
    // out of each other's way.
    const std::string banco = "pedivia_bench_" + std::to_string(::getpid());
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / banco;
    int codigo = 0;
    try {
        CriarBancoDemo(banco);

        // Sets the environment and the current folder that the run uses, so it comes before the
        // program's own objects are made.
        PrepararInstalacao(pasta);

        pedivia::TDM dm(ParametrosDe(banco));
        pedivia::TDataBase(dm).ExecutarQuerys();
        pedivia::TMerchantIfood importador(dm);
        TGravadorBase base(banco);

        std::printf("%-9s %6s %8s %10s %10s %8s %9s %8s\n", "gravador", "linhas", "pedidos", "pedidos/s",
                    "ms/pedido", "idas/ped", "SQL/ped", "CPU ms");
        // One sequence for all writers, sizes and channels, so that no order or buyer comes twice,
        // except for the order written by both on purpose.
        int numero = 0;
        for (int linhas : {1, 5, 20}) {
            // Warm-up (caches, first customers), then the two writers take turns so that both meet the
            // same server state.
            Importar(importador, dm, numero, linhas, 10);
            GravarBase(base, numero, linhas, 10);
            TMedida pedivia, referencia;
            std::vector<double> razoes;
            for (int rodada = 0; rodada < 10; ++rodada) {
                // Spreads the remainder over the first rounds: 23 orders make three rounds of 3
                // and seven of 2. With fewer than ten orders the last rounds are empty.
                const int parte = quantos / 10 + (rodada < quantos % 10 ? 1 : 0);
                const TMedida a = Importar(importador, dm, numero, linhas, parte);
                const TMedida b = GravarBase(base, numero, linhas, parte);
                // The pairs hold pointers, so the sums reach `pedivia` and `referencia` themselves
                // although the loop copies each pair.
                for (auto [total, m] : {std::pair{&pedivia, &a}, std::pair{&referencia, &b}}) {
                    total->pedidos += m->pedidos;
                    total->segundos += m->segundos;
                    total->cpu += m->cpu;
                    total->idas += m->idas;
                    total->comandos += m->comandos;
                }
                // An empty round would divide zero by zero. A ratio of 2 means the importer took
                // twice the reference writer's time per order in that round.
                if (a.pedidos > 0 && b.pedidos > 0)
                    razoes.push_back((a.segundos / a.pedidos) / (b.segundos / b.pedidos));
            }
            Imprimir("pedivia", linhas, pedivia);
            Imprimir("base", linhas, referencia);
            std::sort(razoes.begin(), razoes.end());
            // Needs the sorted list. Ten ratios give the mean of those at indexes 4 and 5, seven
            // give the one at index 3.
            const double mediana = razoes.empty() ? 0
                                   : razoes.size() % 2
                                       ? razoes[razoes.size() / 2]
                                       : (razoes[razoes.size() / 2 - 1] + razoes[razoes.size() / 2]) / 2;
            // The same order written by each: the rows must match.
            const int mesmo = numero + 1;
            Importar(importador, dm, numero, linhas, 1);
            // A copy one below the shared order's number, because GravarBase raises it before use.
            // If numero was 40, the importer writes order 41 and leaves numero at 41; this copy
            // goes from 40 to 41, and numero is not moved a second time.
            int anterior = mesmo - 1;
            GravarBase(base, anterior, linhas, 1);
            const std::string diferencas =
                Diferencas(banco, fmt::format("9a8b7c6d-0000-4000-8000-{:012}", mesmo));
            std::printf("%-9s %6d %8s %9.2fx (mediana de %zu rodadas), linhas gravadas %s\n", "razão", linhas,
                        "", mediana, razoes.size(), diferencas.empty() ? "iguais" : "DIFERENTES:");
            if (!diferencas.empty()) {
                std::printf("%s\n", diferencas.c_str());
                // Only the exit code remembers the difference; the remaining sizes and channels
                // are still measured.
                codigo = 1;
            }
        }

        // The web partner and the site write through the same writer, from the order as fetched.
        pedivia::TRestVitrinet rest;
        pedivia::TIntegracaoVitrinet parceiro(dm, rest);
        pedivia::TIntegracaoEcommerce site(dm);
        auto gravarParceiro = [&](int linhas) {
            // `linhas` is captured by value because it is a parameter of the outer lambda and gone
            // once that returns. The rest are objects of main that outlive the calls, so
            // references do.
            return [&, linhas](int n) {
                // The partner's ids start at 1000000 and the site's at 2000000, so the two ranges
                // stay apart for any n below a million.
                const int64_t id = 1000000 + n;
                return parceiro.GravarPedido(id, PedidoParceiro(id, n, linhas));
            };
        };
        auto gravarSite = [&](int linhas) {
            return [&, linhas](int n) {
                auto pedido = PedidoSite(2000000 + n, n, linhas);
                return site.GravarVenda(*pedido, false);
            };
        };
        std::printf("\n%-9s %6s %8s %10s %10s %8s %9s %8s\n", "canal", "linhas", "pedidos", "pedidos/s",
                    "ms/pedido", "idas/ped", "SQL/ped", "CPU ms");
        // Round trips and statements per order for one line, by channel, the yardstick for the
        // larger sizes. The list of sizes must therefore begin with 1.
        std::map<std::string, std::pair<double, double>> deUmaLinha;
        for (int linhas : {1, 5, 20}) {
            for (const char* canal : {"parceiro", "site"}) {
                const bool ehParceiro = std::string(canal) == "parceiro";
                auto medir = [&](int quantos) {
                    // The choice is made between two calls to Medir because the two lambdas have
                    // different types and could not be the two sides of one conditional.
                    return ehParceiro ? Medir(dm, numero, quantos, gravarParceiro(linhas))
                                      : Medir(dm, numero, quantos, gravarSite(linhas));
                };
                // Warm-up whose measure is dropped, so what only the first orders cost stays out
                // of the averages compared below.
                medir(10);
                const TMedida m = medir(quantos);
                Imprimir(canal, linhas, m);
                // At most two round trips and ten statements an order, whatever its size.
                const double idas = static_cast<double>(m.idas) / m.pedidos;
                const double comandos = static_cast<double>(m.comandos) / m.pedidos;
                if (linhas == 1) deUmaLinha[canal] = {idas, comandos};
                // Exact comparison of doubles is meant: both sides come from whole counts divided
                // by the same number of orders. With 200 orders, 1600 statements give 8 and a
                // single extra one gives 8.005, which already fails. A lower cost than for one
                // line fails too.
                if (idas > 2 || comandos > 10 || std::pair{idas, comandos} != deUmaLinha[canal]) {
                    std::printf("%-9s %6d  ACIMA DE 2 IDAS E 10 COMANDOS, OU DIFERENTE DE 1 LINHA\n", canal,
                                linhas);
                    codigo = 1;
                }
            }
        }
    } catch (const std::exception& e) {
        // An exception skips the remaining measures but not the cleanup, which comes after this
        // block.
        std::fprintf(stderr, "importacao_ifood: %s\n", e.what());
        codigo = 1;
    }
    // Outside the try block on purpose: dm and the reference writer are destroyed by then and the
    // latter's connection is closed. PostgreSQL refuses to drop a database that still has sessions
    // on it.
    Desfazer("importacao_ifood", banco, pasta);
    return codigo;
}
