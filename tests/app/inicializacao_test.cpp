// The start-up's steps: one that fails stays pending and the steps before it are not run again.
#include "app/inicializacao.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pedivia {
namespace {

// A start-up step that fails stays pending; the steps before it are not run again.
TEST(Inicializacao, RetomaDoPassoQueFalhou) {
    std::vector<std::string> rodados;
    int falhasRestantes = 2;
    TInicializacao inicio;
    inicio.Adicionar("conexão", [&] { rodados.push_back("conexão"); });
    inicio.Adicionar("atualização", [&] {
        rodados.push_back("atualização");
        if (falhasRestantes-- > 0) throw std::runtime_error("banco fora");
    });
    inicio.Adicionar("versão", [&] { rodados.push_back("versão"); });
    EXPECT_THROW(inicio.Continuar(), std::runtime_error);
    EXPECT_EQ(inicio.Pendente(), "atualização");
    EXPECT_THROW(inicio.Continuar(), std::runtime_error);
    EXPECT_FALSE(inicio.Concluida());
    EXPECT_TRUE(inicio.Continuar());
    EXPECT_TRUE(inicio.Concluida());
    EXPECT_EQ(inicio.Pendente(), "");
    EXPECT_TRUE(inicio.Continuar()) << "nothing left to run";
    EXPECT_EQ(rodados,
              (std::vector<std::string>{"conexão", "atualização", "atualização", "atualização", "versão"}));
}

}  // namespace
}  // namespace pedivia
