#include "platform/pastas.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pasta_teste.h"

namespace pedivia {
namespace {

class PastasTest : public teste::TPastaTeste {};

TEST_F(PastasTest, LerArquivoDevolveCadaByteEFalhaSemOArquivo) {
    const std::string bytes("linha\r\n\0fim\xff", 12);
    Escrever(Pasta() / "dados.bin", bytes);
    EXPECT_EQ(LerArquivo(Pasta() / "dados.bin"), bytes);
    Escrever(Pasta() / "vazio.txt", "");
    EXPECT_EQ(LerArquivo(Pasta() / "vazio.txt"), "");
    EXPECT_THROW(LerArquivo(Pasta() / "nao-existe.txt"), std::runtime_error);
}

}  // namespace
}  // namespace pedivia
