#include "common/aviso_gravacao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pedivia {
namespace {

class AvisoGravacao : public ::testing::Test {
protected:
    void SetUp() override {
        DefinirOuvinteGravacao([this](const std::string& aviso) { avisos.push_back(aviso); });
    }
    void TearDown() override { DefinirOuvinteGravacao({}); }

    std::vector<std::string> avisos;
};

// However many writes fail, the folders of logs hear of it once, and once more when every folder that
// failed works again; the order files' folder is told apart.
TEST_F(AvisoGravacao, UmaVezAoFalharEUmaVezAoVoltar) {
    const std::string logs = "/t/LOGS", pedidos = "/t/Pedidos";
    RegistrarGravacao(logs, "/t/LOGS/IFOOD", "");
    RegistrarGravacao(logs, "/t/LOGS/IFOOD", "No space left on device");
    RegistrarGravacao(logs, "/t/LOGS/IFOOD", "No space left on device");
    RegistrarGravacao(logs, "/t/LOGS", "No space left on device");
    RegistrarGravacao(pedidos, "/t/Pedidos/IFOOD", "Not a directory");
    RegistrarGravacao(logs, "/t/LOGS/VENDAS", "");
    RegistrarGravacao(logs, "/t/LOGS/IFOOD", "");
    EXPECT_EQ(avisos,
              (std::vector<std::string>{"Não foi possível gravar em /t/LOGS/IFOOD: No space left on device",
                                        "Não foi possível gravar em /t/Pedidos/IFOOD: Not a directory"}));
    RegistrarGravacao(logs, "/t/LOGS", "");
    RegistrarGravacao(logs, "/t/LOGS", "");
    RegistrarGravacao(pedidos, "/t/Pedidos/IFOOD", "");
    ASSERT_EQ(avisos.size(), 4u);
    EXPECT_EQ(avisos[2], "Voltou a ser possível gravar em /t/LOGS/IFOOD");
    EXPECT_EQ(avisos[3], "Voltou a ser possível gravar em /t/Pedidos/IFOOD");
}

}  // namespace
}  // namespace pedivia
