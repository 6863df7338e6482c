// Import benchmark: iFood orders of 1, 5 and 20 lines imported through TMerchantIfood::Integrar into a
// fresh copy of the demo restaurant's database on the local PostgreSQL that scripts/pg starts
// (PEDIVIA_PG_HOST, PEDIVIA_PG_PORT, PEDIVIA_PG_TEMPLATE). Reports orders per second and SQL statements
// per order. Every order has a new buyer and lines of the demo menu; the buyer's address carries no
// postal code, so no postal-code service is asked.
//
//   eval "$(scripts/pg start)"; build/bench/importacao_ifood [orders per size]; scripts/pg stop
#include <fmt/format.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "db/database.h"
#include "db/dm.h"
#include "ifood/merchant_ifood.h"
#include "ifood/merchant_pedido.h"

namespace {

using Json = nlohmann::json;
using Relogio = std::chrono::steady_clock;

std::string Ambiente(const char* nome) {
    const char* valor = std::getenv(nome);
    if (!valor || !*valor)
        throw std::runtime_error(std::string(nome) +
                                 " não definido: rode antes eval \"$(scripts/pg start)\"");
    return valor;
}

// A statement on one database of the server, failing loudly.
void Executar(const std::string& banco, const std::string& sql) {
    const std::string conexao = "host=" + Ambiente("PEDIVIA_PG_HOST") +
                                " port=" + Ambiente("PEDIVIA_PG_PORT") + " user=postgres dbname=" + banco;
    PGconn* pg = PQconnectdb(conexao.c_str());
    PGresult* r = PQexec(pg, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string erro = PQerrorMessage(pg);
    PQclear(r);
    PQfinish(pg);
    if (!ok) throw std::runtime_error(erro);
}

std::string LerTexto(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo);
    if (!entrada) throw std::runtime_error("não foi possível ler " + arquivo.string());
    std::stringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// The demo menu's codes, names and prices.
struct TProduto {
    const char* codigo;
    const char* nome;
    double preco;
};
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

// Order `n` with `linhas` lines, delivered by the store and paid in cash.
std::string Pedido(int n, int linhas) {
    const std::string sufixo = fmt::format("{:012}", n);
    Json itens = Json::array();
    double subtotal = 0;
    for (int i = 0; i < linhas; ++i) {
        const TProduto& p = Cardapio[(n + i) % std::size(Cardapio)];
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
    const double total = subtotal + 8;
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

struct TMedida {
    int pedidos = 0;
    double segundos = 0;
    int64_t comandos = 0;
};

TMedida Importar(pedivia::TMerchantIfood& importador, pedivia::TDM& dm, int& numero, int linhas,
                 int quantos) {
    TMedida m;
    for (int i = 0; i < quantos; ++i) {
        auto pedido = pedivia::merchant::TMerchantPedido::FromJsonString(Pedido(++numero, linhas));
        importador.FPedido = pedido.get();
        const int64_t antes = dm.conexao.ComandosExecutados();
        const auto inicio = Relogio::now();
        const bool ok = importador.Integrar();
        m.segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        m.comandos += dm.conexao.ComandosExecutados() - antes;
        importador.FPedido = nullptr;
        if (!ok) throw std::runtime_error("pedido não importado: " + importador.Justificativa());
        ++m.pedidos;
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int quantos = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string banco = "pedivia_bench_" + std::to_string(::getpid());
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / banco;
    int codigo = 0;
    try {
        Executar("postgres", "CREATE DATABASE " + banco + " TEMPLATE " + Ambiente("PEDIVIA_PG_TEMPLATE"));
        Executar(banco, LerTexto(std::filesystem::path(__FILE__).parent_path() / "../scripts/demo_seed.sql"));

        // Logs, order files and the signal file of the import go to a folder of the run.
        std::filesystem::create_directories(pasta);
        ::setenv("PEDIVIA_HOME", pasta.c_str(), 1);
        ::setenv("PEDIVIA_SETTINGS", (pasta / "pedivia.ini").c_str(), 1);
        std::filesystem::current_path(pasta);

        pedivia::TParametrosConexao parametros;
        parametros.servidor = Ambiente("PEDIVIA_PG_HOST");
        parametros.porta = std::stoi(Ambiente("PEDIVIA_PG_PORT"));
        parametros.banco = banco;
        parametros.usuario = "postgres";
        pedivia::TDM dm(parametros);
        pedivia::TDataBase(dm).ExecutarQuerys();
        pedivia::TMerchantIfood importador(dm);

        std::printf("%-7s %8s %11s %13s %15s\n", "linhas", "pedidos", "pedidos/s", "ms/pedido",
                    "comandos SQL/pedido");
        int numero = 0;
        for (int linhas : {1, 5, 20}) {
            Importar(importador, dm, numero, linhas, 10);  // warm-up: caches, first customers
            const TMedida m = Importar(importador, dm, numero, linhas, quantos);
            std::printf("%-7d %8d %11.1f %13.2f %15.1f\n", linhas, m.pedidos, m.pedidos / m.segundos,
                        1000 * m.segundos / m.pedidos, static_cast<double>(m.comandos) / m.pedidos);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "importacao_ifood: %s\n", e.what());
        codigo = 1;
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    try {
        Executar("postgres", "DROP DATABASE IF EXISTS " + banco);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "importacao_ifood: %s\n", e.what());
    }
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
    return codigo;
}
