// The iFood cycle driving the older POS API client against the sandbox and a real point-of-sale
// database: orders imported and acknowledged only once they are sales, failing orders left pending and
// shown, the dispatch follow-up (this generation's only one), iFood's cancellations; and the window's
// choice of client by generation.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ambiente_pos_api.h"
#include "common/data_hora.h"
#include "ifood/ciclo_ifood.h"
#include "ifood/merchant_ifood.h"
#include "ifood/pos_api_ifood.h"

namespace pedivia {
namespace {

class CicloPosApi : public teste::AmbientePosApi {
protected:
    CicloPosApi()
        : ciclo(dm, &painel,
                {[this](TClienteIfood::TAcompanhamento a) { acompanhamentos.push_back(std::move(a)); },
                 [this](const std::string& status) { estados.push_back(status); },
                 {},
                 {},
                 {},
                 {}},
                std::make_unique<TPosAPIIFood>(dm, &painel)) {}

    // One cycle; the follow-ups it scheduled are kept for the test to run.
    void Ciclo() {
        acompanhamentos.clear();
        ciclo.PedidoIFoodVersaoMerchant();
    }
    int Vendas(const std::string& id) {
        return std::stoi(Valor("SELECT count(*) FROM venda WHERE pedido_ifood = $1", {id}));
    }
    bool PainelTem(const std::string& texto) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(texto) != std::string::npos) return true;
        return false;
    }

    TCicloIfood ciclo;
    std::vector<TClienteIfood::TAcompanhamento> acompanhamentos;
    std::vector<std::string> estados;
};

TEST_F(CicloPosApi, PedidoNovoViraVendaESoDepoisEReconhecido) {
    Ciclo();
    EXPECT_TRUE(PainelTem("sem pedidos novos"));
    const Json criado = CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", "ONLINE"}});
    const std::string id = criado["id"], evento = criado["evento"];
    Ciclo();
    EXPECT_EQ(Vendas(id), 1);
    EXPECT_TRUE(NaLista("reconhecidos", evento));
    EXPECT_EQ(Acoes(id), std::vector<std::string>{"integration"});
    // The order's text is filed under its short number.
    EXPECT_TRUE(std::filesystem::exists(pasta.Caminho() / "Pedidos" / "IFOOD" /
                                        FormatarDataHora("dd-mm-yyyy", TDateTime::Agora()) /
                                        (criado["displayId"].get<std::string>() + ".txt")));
    // No store status in this generation, and one follow-up: the dispatch notices.
    EXPECT_TRUE(estados.empty());
    EXPECT_EQ(acompanhamentos.size(), 1u);

    // Seen again, the order is not imported twice.
    Ciclo();
    EXPECT_EQ(Vendas(id), 1);
}

TEST_F(CicloPosApi, PedidoQueNaoEntraFicaPendenteEVoltaNoCicloSeguinte) {
    banco.Executar(
        "CREATE FUNCTION recusar() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN RAISE EXCEPTION 'cabeçalho recusado pelo teste'; END $$;"
        "CREATE TRIGGER recusar BEFORE INSERT ON venda FOR EACH ROW EXECUTE FUNCTION recusar()");
    const Json criado = CriarPedido({{"tipo", "retirada"}, {"pagamento", "CASH"}});
    const std::string id = criado["id"], evento = criado["evento"];
    const std::string displayId = criado["displayId"];
    // The header's failure leaves the client's import; the cycle goes on and nothing is acknowledged.
    const Json outro = CriarPedido({{"tipo", "sem_itens"}});
    Ciclo();
    EXPECT_EQ(Vendas(id), 0);
    EXPECT_TRUE(NaLista("pendentes", evento));
    EXPECT_TRUE(Acoes(id).empty());
    EXPECT_TRUE(PainelTem("Pedido " + displayId +
                          " não integrado, nova tentativa no próximo ciclo: venda NÃO gerada: "));
    EXPECT_TRUE(PainelTem("cabeçalho recusado pelo teste"));
    EXPECT_TRUE(NaLista("reconhecidos", outro["evento"]));

    banco.Executar("DROP TRIGGER recusar ON venda");
    Ciclo();
    EXPECT_EQ(Vendas(id), 1);
    EXPECT_TRUE(NaLista("reconhecidos", evento));
    EXPECT_EQ(Acoes(id), std::vector<std::string>{"integration"});
}

TEST_F(CicloPosApi, DespachoDaVendaFinalizadaECancelamentoDoIfood) {
    const Json entrega = CriarPedido({{"tipo", "entrega_loja"}, {"pagamento", "CREDIT"}});
    const Json cancelado = CriarPedido({{"tipo", "retirada"}, {"pagamento", "ONLINE"}});
    Ciclo();
    ASSERT_EQ(Vendas(entrega["id"]), 1);
    ASSERT_EQ(Vendas(cancelado["id"]), 1);

    banco.Executar("UPDATE venda SET sit_001 = 6 WHERE pedido_ifood = $1",
                   {entrega["id"].get<std::string>()});
    ASSERT_EQ(acompanhamentos.size(), 1u);
    acompanhamentos[0](ciclo.Cliente());
    EXPECT_EQ(Acoes(entrega["id"]), (std::vector<std::string>{"integration", "dispatch"}));
    EXPECT_EQ(Valor("SELECT retorno_despachar FROM venda WHERE pedido_ifood = $1",
                    {entrega["id"].get<std::string>()})
                  .rfind("HTTP/", 0),
              0u);

    const Json evento =
        Controle("POST", "_sandbox/eventos", {{"pedido", cancelado["id"]}, {"fullCode", "CANCELLED"}});
    Ciclo();
    EXPECT_EQ(Valor("SELECT ifood_cancelado_automatico FROM venda WHERE pedido_ifood = $1",
                    {cancelado["id"].get<std::string>()}),
              "t");
    EXPECT_TRUE(NaLista("reconhecidos", evento["id"]));
}

TEST_F(CicloPosApi, JanelaCriaOClienteDaGeracao) {
    EXPECT_NE(dynamic_cast<TPosAPIIFood*>(CriarClienteIfood("pos-api", dm, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<TPosAPIIFood*>(CriarClienteIfood("", dm, nullptr).get()), nullptr);
    EXPECT_NE(dynamic_cast<TMerchantIfood*>(CriarClienteIfood("merchant", dm, nullptr).get()), nullptr);
    // The window names the Merchant generation before it chooses.
    TCicloIfood janela(dm, nullptr, {});
    EXPECT_NE(dynamic_cast<TMerchantIfood*>(&janela.Cliente()), nullptr);
}

}  // namespace
}  // namespace pedivia
