// The iFood orders that keep failing: shown after three cycles in a row, until they import, iFood
// cancels them or stops offering them; each announced once.
#include "ifood/pedidos_nao_integrados.h"

#include <gtest/gtest.h>

#include <functional>

namespace pedivia {
namespace {

// One cycle in which the given orders' imports fail (each with its reason).
void CicloComFalhas(TPedidosNaoIntegrados& p,
                    std::initializer_list<std::pair<const char*, const char*>> falhas,
                    bool listaCompleta = true) {
    // A cycle has to be opened, fed and concluded in this order. The display number is the id with
    // an N in front, so order "a" appears as "Na" in the messages.
    p.IniciarCiclo();
    for (const auto& [id, motivo] : falhas) p.Falhou(id, std::string("N") + id, motivo);
    p.ConcluirCiclo(listaCompleta);
}

TEST(PedidosNaoIntegrados, MostradoNoTerceiroCicloSeguidoEAvisadoUmaVez) {
    TPedidosNaoIntegrados p;
    CicloComFalhas(p, {{"a", "falha 1"}});
    CicloComFalhas(p, {{"a", "falha 2"}});
    EXPECT_EQ(p.Quantidade(), 0);
    EXPECT_TRUE(p.NovosAvisos().empty());
    CicloComFalhas(p, {{"a", "falha 3"}});
    EXPECT_EQ(p.Quantidade(), 1);
    EXPECT_EQ(p.MotivoMaisRecente(), "Pedido Na: falha 3");
    // The notice is worded differently from the reason shown, and asking for it also consumes it:
    // the next call returns nothing for the same order.
    EXPECT_EQ(p.NovosAvisos(), std::vector<std::string>{"Pedido Na não integrado: falha 3"});
    CicloComFalhas(p, {{"a", "falha 4"}});
    EXPECT_EQ(p.Quantidade(), 1);
    EXPECT_EQ(p.MotivoMaisRecente(), "Pedido Na: falha 4");
    EXPECT_TRUE(p.NovosAvisos().empty()) << "one balloon per order";
}

TEST(PedidosNaoIntegrados, DuasTentativasNoMesmoCicloContamUmaVez) {
    TPedidosNaoIntegrados p;
    // That makes four failures but only two cycles, so the order is still not shown; the next
    // cycle is the third.
    for (int ciclo = 0; ciclo < 2; ++ciclo) CicloComFalhas(p, {{"a", "1a tentativa"}, {"a", "2a tentativa"}});
    EXPECT_EQ(p.Quantidade(), 0);
    CicloComFalhas(p, {{"a", "de novo"}});
    EXPECT_EQ(p.Quantidade(), 1);
}

TEST(PedidosNaoIntegrados, DeixaDeSerMostradoQuandoIntegraEOIfoodEncerraOuNaoOferece) {
    struct Caso {
        const char* nome;
        std::function<void(TPedidosNaoIntegrados&)> ciclo;
        int quantidade;
    };
    const Caso casos[] = {
        {"integrado",
         [](TPedidosNaoIntegrados& p) {
             p.IniciarCiclo();
             p.Integrado("a");
             p.ConcluirCiclo(true);
         },
         0},
        {"cancelado pelo iFood e falhando de novo",
         [](TPedidosNaoIntegrados& p) {
             // Once iFood has ended the order, a failure later in the same cycle does not bring it
             // back.
             p.IniciarCiclo();
             p.Encerrado("a");
             p.Falhou("a", "Na", "ainda falha");
             p.ConcluirCiclo(true);
         },
         0},
        {"fora da lista completa", [](TPedidosNaoIntegrados& p) { CicloComFalhas(p, {}, true); }, 0},
        {"fora de uma lista incompleta", [](TPedidosNaoIntegrados& p) { CicloComFalhas(p, {}, false); }, 1},
        {"outro evento do pedido",
         [](TPedidosNaoIntegrados& p) {
             // Being seen is enough to keep the order shown in a complete cycle, even with no
             // import attempted. Absence removes it only when the list was complete.
             p.IniciarCiclo();
             p.Visto("a");
             p.ConcluirCiclo(true);
         },
         1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TPedidosNaoIntegrados p;
        for (int i = 0; i < 3; ++i) CicloComFalhas(p, {{"a", "falha"}});
        ASSERT_EQ(p.Quantidade(), 1);
        // Takes the notice from the three cycles above, so the check at the end can only see one
        // raised by the case itself.
        p.NovosAvisos();
        caso.ciclo(p);
        EXPECT_EQ(p.Quantidade(), caso.quantidade);
        EXPECT_EQ(p.MotivoMaisRecente().empty(), caso.quantidade == 0);
        EXPECT_TRUE(p.NovosAvisos().empty());
    }
}

TEST(PedidosNaoIntegrados, ContaOsMostradosEOMotivoEhODaFalhaMaisRecente) {
    TPedidosNaoIntegrados p;
    CicloComFalhas(p, {{"a", "a1"}});
    CicloComFalhas(p, {{"a", "a2"}, {"b", "b1"}});
    CicloComFalhas(p, {{"a", "a3"}, {"b", "b2"}});
    EXPECT_EQ(p.Quantidade(), 1);
    EXPECT_EQ(p.MotivoMaisRecente(), "Pedido Na: a3") << "b is not shown yet";
    // This is b's third cycle. The failure of a comes last within it, so a4 is the most recent
    // reason although b has only now become visible.
    CicloComFalhas(p, {{"b", "b3"}, {"a", "a4"}});
    EXPECT_EQ(p.Quantidade(), 2);
    EXPECT_EQ(p.MotivoMaisRecente(), "Pedido Na: a4");
    // No notices were taken before this point, so both are waiting. Each keeps the reason from the
    // cycle in which its order was first shown, hence a3 and not a4.
    EXPECT_EQ(p.NovosAvisos(),
              (std::vector<std::string>{"Pedido Na não integrado: a3", "Pedido Nb não integrado: b3"}));
}

}  // namespace
}  // namespace pedivia
