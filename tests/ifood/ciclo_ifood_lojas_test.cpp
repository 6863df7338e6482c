// The iFood cycle against an HTTPS fake of iFood: another store's event although the poll named this
// store is neither imported nor acknowledged, and said once in the panel; a cancelled order's record
// that cannot be kept is said too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "common/log_diario.h"
#include "ifood/ciclo_ifood.h"
#include "ifood/ifood_comum.h"
#include "merchant_teste.h"

namespace pedivia {
namespace {

using teste::TRequisicaoFake;
using teste::TRespostaFake;

// The poll keeps returning one PLACED event that names "outra-loja", so what the test sees depends
// only on how the cycle treats an event of another store. The constructor turns iFood on for
// company 1 and scripts the answers before any cycle exists. Acknowledgments would be accepted
// with 202, and no answer is scripted here for an order's details: the tests judge by the requests
// the fake recorded, counted by path, and by the panel's lines.
class CicloIfoodLojas : public teste::AmbienteMerchant {
protected:
    CicloIfoodLojas() {
        banco.Executar("UPDATE empresas SET ifood_ativo = true WHERE emp_001 = 1");
        Responder("GET", "/merchant/v1\\.0/merchants/.*/status", {200, "[]"});
        Responder("POST", "/order/v1\\.0/events/acknowledgment", {202, ""});
        Responder("GET", "/order/v1\\.0/events:polling",
                  {200, nlohmann::json::array({{{"id", "ev-outra"},
                                                {"code", "PLC"},
                                                {"fullCode", "PLACED"},
                                                {"orderId", "pedido-outra"},
                                                {"merchantId", "outra-loja"},
                                                {"createdAt", "2024-05-10T15:00:00.000Z"}}})
                            .dump()});
    }

    // rfind with position 0 can only match at the start, so this is a prefix test:
    // "/order/v1.0/orders/" counts a fetch of whatever order id. The path is plain text here,
    // unlike the regular expressions given to Responder, so its dots are not escaped.
    int Pedidos(const std::string& caminho) {
        int n = 0;
        for (const TRequisicaoFake& r : servidor.Requisicoes())
            if (r.Caminho.rfind(caminho, 0) == 0) ++n;
        return n;
    }
};

TEST_F(CicloIfoodLojas, EventoDeOutraLojaNemImportadoNemReconhecido) {
    TCicloIfood ciclo(dm, &painel, {[](auto) {}, [](const std::string&) {}, {}, {}, {}, {}},
                      std::make_unique<TMerchantIfood>(dm, &painel));
    ciclo.PedidoIFoodVersaoMerchant();
    // The fake lists the same event again, so this second cycle is what gives the single-line
    // check below its meaning.
    ciclo.PedidoIFoodVersaoMerchant();
    EXPECT_EQ(Pedidos("/order/v1.0/orders/"), 0);
    EXPECT_EQ(Pedidos("/order/v1.0/events/acknowledgment"), 0);
    int linhas = 0;
    for (const std::string& m : painel.Mensagens())
        if (m.find("Evento iFood ev-outra (PLACED) da loja outra-loja, que não é esta") != std::string::npos)
            ++linhas;
    // Two polls but one line: the cycle object has to remember, from one call to the next, that it
    // already reported this event.
    EXPECT_EQ(linhas, 1);
    EXPECT_EQ(Pedidos("/order/v1.0/events:polling"), 2);
    for (const TRequisicaoFake& r : servidor.Requisicoes()) {
        // Each poll must have carried this store's id as the sole value of the header, which shows
        // that the event came in despite the filter and not for lack of one.
        if (r.Caminho != "/order/v1.0/events:polling") continue;
        EXPECT_EQ(Valores(r, "x-polling-merchants"), std::vector<std::string>{teste::MerchantLoja});
    }
}

// The CANCELLED event belongs to an order for which the fixture inserts no sale, and it has no
// merchantId. The order's details supply the short number 4321 that the panel message is expected
// to show.
class CicloIfoodCanceladoSemVenda : public teste::AmbienteMerchant {
protected:
    CicloIfoodCanceladoSemVenda() {
        banco.Executar("UPDATE empresas SET ifood_ativo = true WHERE emp_001 = 1");
        Responder("GET", "/merchant/v1\\.0/merchants/.*/status", {200, "[]"});
        Responder("POST", "/order/v1\\.0/events/acknowledgment", {202, ""});
        Responder("GET", "/order/v1\\.0/orders/.*", {200, R"({"id":"pedido-sem-venda","displayId":"4321"})"});
        Responder("GET", "/order/v1\\.0/events:polling",
                  {200, nlohmann::json::array({{{"id", "ev-cancelado"},
                                                {"code", "CAN"},
                                                {"fullCode", "CANCELLED"},
                                                {"orderId", "pedido-sem-venda"},
                                                {"createdAt", "2024-05-10T15:00:00.000Z"}}})
                            .dump()});
    }
};

// The record that keeps a cancelled order from being imported after a restart cannot be written: said.
TEST_F(CicloIfoodCanceladoSemVenda, RegistroQueNaoPodeSerGravadoEhDito) {
    // A folder standing where the record file belongs makes opening it for writing fail without
    // depending on permissions. It must exist before the cycle runs.
    std::filesystem::create_directories(PastaLog(AreaLogIfood) / "cancelados_sem_venda.txt");
    TCicloIfood ciclo(dm, &painel, {[](auto) {}, [](const std::string&) {}, {}, {}, {}, {}},
                      std::make_unique<TMerchantIfood>(dm, &painel));
    ciclo.PedidoIFoodVersaoMerchant();
    // Kept in one local so that begin(), end() and the iterator compared further down all belong
    // to the same container.
    const auto mensagens = painel.Mensagens();
    const auto falhou = std::find_if(mensagens.begin(), mensagens.end(), [](const std::string& m) {
        return m.starts_with("Pedido 4321: gravar ") && m.find(" falhou") != std::string::npos;
    });
    EXPECT_NE(falhou, mensagens.end());
    EXPECT_NE(TextoDosLogs().find("cancelados_sem_venda.txt falhou"), std::string::npos);
}

}  // namespace
}  // namespace pedivia
