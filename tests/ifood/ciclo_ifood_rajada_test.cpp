// The iFood cycle with a poll of many new orders, against an HTTPS fake of iFood: the orders are
// fetched a few at a time and never faster than iFood's published rate, a 429 is waited out and the
// order imported in the same cycle, an order whose fetch fails stays pending, the sales are written
// in the order of the events and the acknowledgements go in batches naming only committed orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/configuracao.h"
#include "ifood/busca_pedidos.h"
#include "ifood/ciclo_ifood.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

using nlohmann::json;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using Relogio = std::chrono::steady_clock;

constexpr int Quantos = 12;
constexpr int Falha = 5;         // its fetch always answers 500
constexpr int ComReset = 2;      // its first fetch answers 429 with X-RateLimit-Reset
constexpr int SemCabecalho = 3;  // its first fetch answers 429 without rate-limit headers

std::string IdPedido(int i) {
    return "9a8b7c6d-2000-4000-8000-0000000000" + std::to_string(10 + i);
}

std::string Evento(int i) {
    return "ev-" + std::to_string(10 + i);
}

json Pedido(int i) {
    std::ifstream arquivo(std::string(PEDIVIA_FIXTURES) + "/ifood/pedido_importacao.json", std::ios::binary);
    json pedido = json::parse(arquivo);
    pedido["id"] = IdPedido(i);
    pedido["displayId"] = std::to_string(2000 + i);
    pedido["merchant"]["id"] = teste::MerchantLoja;
    return pedido;
}

class CicloIfoodRajada : public teste::AmbienteMerchant {
protected:
    CicloIfoodRajada() {
        banco.Executar(teste::SementeVenda);
        banco.Executar("UPDATE empresas SET ifood_ativo = true WHERE emp_001 = 1");
        GravarConfiguracao(TChaveConfiguracao::PostalCodeUrl, servidor.Endereco("/ws/"));
        servidor.Responder("GET", std::regex("/ws/[0-9]{8}/json/"), [this](const TRequisicaoFake&) {
            ++consultasCep;
            return TRespostaFake{200, R"({"cep":"01001-000","ibge":"3550308"})"};
        });
        Responder("GET", "/merchant/v1\\.0/merchants/.*/status", {200, "[]"});
        Responder("POST", "/order/v1\\.0/events/acknowledgment", {202, ""});
        servidor.Responder("GET", std::regex("/order/v1\\.0/events:polling"), [this](const TRequisicaoFake&) {
            json eventos = json::array();
            // Listed newest first: the cycle takes them in the order they were created.
            for (int i = listados - 1; i >= 0; --i)
                eventos.push_back({{"id", Evento(i)},
                                   {"code", "PLC"},
                                   {"fullCode", "PLACED"},
                                   {"orderId", IdPedido(i)},
                                   {"merchantId", teste::MerchantLoja},
                                   {"createdAt", "2024-05-10T15:00:" + std::to_string(10 + i) + ".000Z"}});
            return TRespostaFake{200, eventos.dump()};
        });
        servidor.Responder("GET", std::regex("/order/v1\\.0/orders/([^/]+)"),
                           [this](const TRequisicaoFake& r) { return BuscarPedido(r); });
    }

    // An order's fetch; it waits, within a generous bound, until another fetch is in flight too.
    TRespostaFake BuscarPedido(const TRequisicaoFake& r) {
        std::unique_lock trava(mutex);
        saidas.push_back(Relogio::now());
        const int i = IdPedidoDe(r.Caminho);
        const int vez = ++buscas[i];
        maiorSimultaneas = std::max(maiorSimultaneas, ++simultaneas);
        mudou.notify_all();
        mudou.wait_for(trava, std::chrono::seconds(10),
                       [this] { return listados == 1 || maiorSimultaneas >= 2; });
        --simultaneas;
        if (listados == 1 && vez == 1)
            return {429, R"({"error":"limite"})", "application/json", {{"Retry-After", "1"}}};
        if (i == Falha) return {500, R"({"error":"falha"})"};
        if (i == ComReset && vez == 1)
            return {429, R"({"error":"limite"})", "application/json", {{"X-RateLimit-Reset", "1"}}};
        if (i == SemCabecalho && vez == 1) return {429, R"({"error":"limite"})"};
        return {200, Pedido(i).dump()};
    }

    static int IdPedidoDe(const std::string& caminho) {
        for (int i = 0; i < Quantos; ++i)
            if (caminho.size() >= IdPedido(i).size() &&
                caminho.compare(caminho.size() - IdPedido(i).size(), std::string::npos, IdPedido(i)) == 0)
                return i;
        return -1;
    }

    std::mutex mutex;
    std::condition_variable mudou;
    std::map<int, int> buscas;
    std::vector<Relogio::time_point> saidas;
    int simultaneas = 0, maiorSimultaneas = 0;
    std::atomic<int> consultasCep{0};
    std::atomic<int> listados{Quantos};  // the events the poll lists: those of the first orders
};

TEST_F(CicloIfoodRajada, BuscasJuntasNoRitmoDoIfoodVendasNaOrdemReconhecimentosEmLote) {
    TCicloIfood ciclo(dm, &painel, {[](auto) {}, [](const std::string&) {}, {}, {}, {}, {}},
                      std::make_unique<TMerchantIfood>(dm, &painel));
    ciclo.PedidoIFoodVersaoMerchant();

    // One cycle: every order but the failing one is a sale, written in the order of the events.
    std::vector<std::string> esperadas;
    for (int i = 0; i < Quantos; ++i)
        if (i != Falha) esperadas.push_back(IdPedido(i));
    std::vector<std::string> vendas;
    for (const auto& linha : banco.Consultar("SELECT pedido_ifood FROM venda ORDER BY ven_001"))
        vendas.push_back(*linha[0]);
    EXPECT_EQ(vendas, esperadas);

    {
        std::lock_guard trava(mutex);
        EXPECT_GE(maiorSimultaneas, 2);
        EXPECT_LE(maiorSimultaneas, 8);
        EXPECT_EQ(buscas[ComReset], 2);
        EXPECT_EQ(buscas[SemCabecalho], 2);
        EXPECT_EQ(buscas[Falha], 1);
        // Never faster than 50 a second.
        std::sort(saidas.begin(), saidas.end());
        EXPECT_GE(saidas.back() - saidas.front(), (saidas.size() - 1) * std::chrono::milliseconds(18));
        // The 429 without headers held every fetch back a second.
        EXPECT_GE(saidas.back() - saidas.front(), std::chrono::milliseconds(900));
    }
    // The shared postal code was asked once.
    EXPECT_EQ(consultasCep.load(), 1);

    // Every committed order acknowledged twice, in two requests; the pending one never.
    std::multiset<std::string> reconhecidos;
    int requisicoes = 0;
    for (const TRequisicaoFake& r : servidor.Requisicoes()) {
        if (r.Caminho != "/order/v1.0/events/acknowledgment") continue;
        ++requisicoes;
        std::set<std::string> nesta;
        for (const json& item : json::parse(r.Corpo)) {
            EXPECT_TRUE(nesta.insert(item.at("id").get<std::string>()).second) << r.Corpo;
            reconhecidos.insert(item.at("id").get<std::string>());
        }
    }
    EXPECT_EQ(requisicoes, 2);
    for (int i = 0; i < Quantos; ++i)
        EXPECT_EQ(reconhecidos.count(Evento(i)), i == Falha ? 0u : 2u) << Evento(i);
}

TEST_F(CicloIfoodRajada, UmPedidoRespondido429EntraNoMesmoCiclo) {
    listados = 1;
    TCicloIfood ciclo(dm, &painel, {[](auto) {}, [](const std::string&) {}, {}, {}, {}, {}},
                      std::make_unique<TMerchantIfood>(dm, &painel));
    ciclo.PedidoIFoodVersaoMerchant();
    EXPECT_EQ(*banco.ConsultarValor("SELECT count(*) FROM venda WHERE pedido_ifood = $1", {IdPedido(0)}),
              "1");
    std::lock_guard trava(mutex);
    EXPECT_EQ(buscas[0], 2);
    // Retry-After asked for a second.
    EXPECT_GE(saidas.back() - saidas.front(), std::chrono::milliseconds(900));
}

TEST(BuscaPedidosEspera, CabecalhosDoLimite) {
    using std::chrono::milliseconds;
    const milliseconds recuo(4000);
    EXPECT_EQ(TBuscaPedidos::Espera("2", "", recuo), milliseconds(2000));
    EXPECT_EQ(TBuscaPedidos::Espera("", "7", recuo), milliseconds(7000));
    EXPECT_EQ(TBuscaPedidos::Espera("", "0.5", recuo), milliseconds(500));
    EXPECT_EQ(TBuscaPedidos::Espera("", "", recuo), recuo);
    EXPECT_EQ(TBuscaPedidos::Espera("", "amanhã", recuo), recuo);
    // A minute at most: iFood's limits count by the minute.
    EXPECT_EQ(TBuscaPedidos::Espera("120", "", recuo), TBuscaPedidos::EsperaMaxima);
    EXPECT_EQ(TBuscaPedidos::Espera("", "3600", recuo), TBuscaPedidos::EsperaMaxima);
    // A moment already passed asks for no wait.
    EXPECT_EQ(TBuscaPedidos::Espera("", "1600000000", recuo), milliseconds(0));
}

}  // namespace
}  // namespace pedivia
