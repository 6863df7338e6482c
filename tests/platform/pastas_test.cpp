/*
 * Checks that a file is read back byte for byte and that private folders are created with
 * owner-only access, each with its failure case.
 */
#include "platform/pastas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "pasta_teste.h"

namespace pedivia {
namespace {

class PastasTest : public teste::TPastaTeste {};

TEST_F(PastasTest, LerArquivoDevolveCadaByteEFalhaSemOArquivo) {
    // The explicit length of 12 keeps the zero byte and what follows; without it the string would
    // end after 7 bytes.
    const std::string bytes("linha\r\n\0fim\xff", 12);
    Escrever(Pasta() / "dados.bin", bytes);
    EXPECT_EQ(LerArquivo(Pasta() / "dados.bin"), bytes);
    Escrever(Pasta() / "vazio.txt", "");
    EXPECT_EQ(LerArquivo(Pasta() / "vazio.txt"), "");
    EXPECT_THROW(LerArquivo(Pasta() / "nao-existe.txt"), std::runtime_error);
}

TEST_F(PastasTest, CriarPastaPrivadaFazCadaPastaQueFaltaSoDoUsuario) {
    const auto pasta = Pasta() / "a" / "b";
    CriarPastaPrivada(pasta);
    // The parent made along the way needs mode 0700 too, not just the last folder.
    for (const auto& p : {Pasta() / "a", pasta}) {
        struct stat info {};
        ASSERT_EQ(::stat(p.c_str(), &info), 0) << p;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << p;
    }
    Escrever(Pasta() / "arquivo", "x");
    EXPECT_THROW(CriarPastaPrivada(Pasta() / "arquivo"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace pedivia
