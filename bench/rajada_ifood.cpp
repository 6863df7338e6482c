// Burst benchmark: N orders placed at once on a running pedivia-sandbox, then the iFood cycle run as
// the program runs it every 30 seconds until every one of them is a sale, writing into a fresh copy of
// the demo restaurant's database on the local PostgreSQL that scripts/pg starts (PEDIVIA_PG_HOST,
// PEDIVIA_PG_PORT, PEDIVIA_PG_TEMPLATE). Prints the cycles it took, the seconds of cycle work, orders
// per second, the requests the sandbox received per order and the client's CPU per order (every
// thread of the process). Start the sandbox fresh, with the delay of a real link:
//
//   eval "$(scripts/pg start)"
//   build/tools/sandbox/pedivia-sandbox --pasta /tmp/sb --atraso-ms 30 > /tmp/sb.txt &
//   build/bench/rajada_ifood https://127.0.0.1:$(cat /tmp/sb/porta)/ /tmp/sb/ca.pem [orders] [fetches]
//   scripts/pg stop
//
// `fetches` is [ifood] concurrent_fetches (its default when left out).
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "banco_bench.h"
#include "common/api.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/query.h"
#include "ifood/ciclo_ifood.h"

namespace {

using namespace bench;
using Json = nlohmann::json;
using Relogio = std::chrono::steady_clock;

// One call to the sandbox's control API; its JSON answer.
Json Controle(const std::string& endereco, pedivia::TMethod metodo, const std::string& caminho,
              int esperado) {
    pedivia::TAPI api;
    api.URL = endereco + caminho;
    api.IdHTTP.Requisicao.ContentType = "application/json";
    const pedivia::TResultadoHTTP resposta =
        api.Requisitar(metodo, metodo == pedivia::TMethod::GET ? "" : "{}");
    if (resposta.Status != esperado)
        throw std::runtime_error("o sandbox respondeu " + std::to_string(resposta.Status) + " a " + caminho);
    return Json::parse(resposta.Corpo);
}

// The orders of the burst on the sandbox; answers their ids.
std::vector<std::string> ColocarPedidos(const std::string& endereco, int quantos) {
    std::vector<std::string> ids;
    for (int i = 0; i < quantos; ++i)
        ids.push_back(Controle(endereco, pedivia::TMethod::POST, "_sandbox/pedidos", 201).at("id"));
    return ids;
}

// The calls of the services (the control API aside) the sandbox received after call number `desde`.
int64_t ChamadasDesde(const std::string& endereco, int64_t desde) {
    int64_t chamadas = 0;
    for (const Json& r : Controle(endereco, pedivia::TMethod::GET,
                                  "_sandbox/requisicoes?desde=" + std::to_string(desde), 200))
        if (r.at("caminho").get<std::string>().rfind("/_sandbox", 0) != 0) ++chamadas;
    return chamadas;
}

int64_t VendasDe(pedivia::TDM& dm, const std::vector<std::string>& ids) {
    std::string lista;
    for (const std::string& id : ids) lista += (lista.empty() ? "" : ",") + id;
    pedivia::TQuery q(dm.conexao);
    q.SQL(
        "SELECT count(DISTINCT pedido_ifood) AS n FROM venda WHERE pedido_ifood = ANY(string_to_array(:IDS, "
        "','))");
    q.ParamByName("IDS").AsString(lista);
    return q.ValorInteiro("n");
}

void Rajada(pedivia::TDM& dm, const std::string& endereco, int quantos) {
    dm.qry.SQL(
        "UPDATE empresas SET ifood_ativo = true, ifood_merchantid = '6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10', "
        "ifood_authorizationCode = 'SANDBOX-AUTORIZACAO', ifood_authorizationCodeVerifier = "
        "'sandbox-verificador', ifood_refreshToken = '', ifood_validade = NULL WHERE emp_001 = 1");
    dm.qry.ExecSQL();
    const std::vector<std::string> ids = ColocarPedidos(endereco, quantos);

    pedivia::TCicloIfood ciclo(dm, nullptr,
                               pedivia::TCicloIfood::TEngate{[](auto) {},
                                                             [](const std::string&) {},
                                                             [](int, const std::string&) {},
                                                             [](const std::string&) {},
                                                             [](const std::string&) {},
                                                             {}});
    const int64_t antes = Controle(endereco, pedivia::TMethod::GET, "_sandbox/estado", 200).at("requisicoes");
    const double cpu = Cpu();
    const int64_t idas = dm.conexao.IdasAoServidor();
    double segundos = 0;
    int ciclos = 0;
    int64_t vendas = 0;
    while (vendas < quantos) {
        if (ciclos == 20) throw std::runtime_error(std::to_string(vendas) + " vendas após 20 ciclos");
        const auto inicio = Relogio::now();
        ciclo.PedidoIFoodVersaoMerchant();
        segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        ++ciclos;
        vendas = VendasDe(dm, ids);
    }
    const double cpuPorPedido = 1000 * (Cpu() - cpu) / quantos;
    const double idasPorPedido = static_cast<double>(dm.conexao.IdasAoServidor() - idas) / quantos;
    std::printf("%8s %7s %10s %10s %12s %10s %10s\n", "pedidos", "ciclos", "s ciclo", "pedidos/s",
                "req/pedido", "CPU ms", "idas/ped");
    std::printf("%8d %7d %10.2f %10.1f %12.2f %10.2f %10.1f\n", quantos, ciclos, segundos, quantos / segundos,
                static_cast<double>(ChamadasDesde(endereco, antes)) / quantos, cpuPorPedido, idasPorPedido);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "uso: rajada_ifood <endereço do sandbox> <ca.pem> [pedidos] [buscas simultâneas]\n");
        return 2;
    }
    const std::string endereco = argv[1];
    const int quantos = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
    const std::string banco = "pedivia_rajada_" + std::to_string(::getpid());
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / banco;
    int codigo = 0;
    try {
        CriarBancoDemo(banco);

        // iFood and the postal-code service on the sandbox, trusting its CA.
        PrepararInstalacao(pasta);
        std::ofstream(pasta / "pedivia.ini")
            << "[http]\nca_file=" << argv[2] << "\n[ifood]\napi=" << endereco
            << "\nclient_id=sandbox-client\nclient_secret=sandbox-secret\n"
            << (argc > 4 ? std::string("concurrent_fetches=") + argv[4] + "\n" : "")
            << "[postal_code]\nurl=" << endereco << "ws/\n";

        pedivia::TDM dm(ParametrosDe(banco));
        pedivia::TDataBase(dm).ExecutarQuerys();
        Rajada(dm, endereco, quantos);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rajada_ifood: %s\n", e.what());
        codigo = 1;
    }
    Desfazer("rajada_ifood", banco, pasta);
    return codigo;
}
