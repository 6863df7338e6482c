/*
 * Checks how a version is recovered from a program file by searching its bytes for a text marker
 * followed by four numbers. The running test program is the first subject; after that, small files
 * with good, broken or missing markers are written and read back. A file without a usable marker
 * and a file that does not exist both give an empty optional.
 */
#include "platform/versao_programa.h"

#include <gtest/gtest.h>

#include "pasta_teste.h"
#include "platform/pastas.h"
#include "platform/versao.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class VersaoArquivo : public teste::TPastaTeste {
protected:
    // Built at run time, so that this test program carries no marker but its own.
    static std::string Marca(const std::string& versao) {
        return std::string("PEDIVIA-") + "VERSION:" + versao;
    }
};

TEST_F(VersaoArquivo, ProgramaEmExecucaoTrazSuaVersao) {
    EXPECT_EQ(VersaoPrograma(), PEDIVIA_VERSAO);
    auto partes = LerVersaoArquivo(ArquivoPrograma());
    ASSERT_TRUE(partes.has_value());
    EXPECT_EQ(*partes, (std::array<uint32_t, 4>{PEDIVIA_VERSAO_MAIOR, PEDIVIA_VERSAO_MENOR,
                                                PEDIVIA_VERSAO_RELEASE, PEDIVIA_VERSAO_BUILD}));
}

TEST_F(VersaoArquivo, MarcaNoConteudoDoArquivo) {
    struct {
        std::string conteudo;
        std::optional<std::array<uint32_t, 4>> esperado;
    } casos[] = {
        {"lixo" + Marca("2.3.4.25") + std::string(1, '\0'), std::array<uint32_t, 4>{2, 3, 4, 25}},
        {Marca("") + " " + Marca("1.2") + " " + Marca("1.0.0.7"), std::array<uint32_t, 4>{1, 0, 0, 7}},
        {Marca("1.0.0.7x"), std::array<uint32_t, 4>{1, 0, 0, 7}},
        {Marca("1.0.0"), std::nullopt},
        {Marca("1.0.0.1234567890"), std::nullopt},
        {"sem marca", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        Escrever("programa", c.conteudo);
        EXPECT_EQ(LerVersaoArquivo("programa"), c.esperado) << c.conteudo;
    }
    EXPECT_FALSE(LerVersaoArquivo("nao-existe").has_value());
}

TEST_F(VersaoArquivo, MarcaEntreDoisBlocosDeLeitura) {
    // Reading goes in blocks of 1 MiB; a marker across the boundary is found all the same.
    for (size_t recuo : {3, 20, 40}) {
        // The marker is 16 bytes of prefix and 7 of version. Starting 3 bytes before the boundary
        // splits the prefix, 20 splits the version after "3.1.", and 40 leaves the marker whole in
        // the first block.
        std::string conteudo((1 << 20) - recuo, 'x');
        conteudo += Marca("3.1.4.1");
        conteudo += std::string(100, 'y');
        Escrever("programa", conteudo);
        EXPECT_EQ(LerVersaoArquivo("programa"), (std::array<uint32_t, 4>{3, 1, 4, 1})) << recuo;
    }
}

}  // namespace
}  // namespace pedivia
