// pedivia-release as a publisher runs it: a key pair that is never overwritten, and a release folder
// whose archive carries the program with its run bit and whose signature verifies with the public key;
// what cannot make a sound release is refused with nothing published.
#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "../updater/apoio_atualizacao.h"
#include "common/arquivo_zip.h"
#include "common/assinatura_ed25519.h"
#include "pasta_teste.h"
#include "platform/versao_programa.h"
#include "release_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using teste::ExecutarRelease;

class ReleaseTeste : public teste::TPastaTeste {
protected:
    void SetUp() override {
        TPastaTeste::SetUp();
        ASSERT_EQ(ExecutarRelease({"chaves", "chaves"}), 0);
        teste::GravarProgramaTeste(Pasta() / "build" / "pedivia", "1.0.0.25");
        Escrever("build/toque_ifood.mp3", "som");
    }

    int Publicar(std::vector<std::string> extras = {}, const std::string& programa = "build/pedivia",
                 const std::string& chave = "chaves/chave_privada.pem") {
        std::vector<std::string> argumentos{"publicar", "--programa", programa, "--chave",
                                            chave,      "--destino",  "www"};
        argumentos.insert(argumentos.end(), extras.begin(), extras.end());
        return ExecutarRelease(argumentos);
    }

    // The archive's entries with their Unix permissions.
    static std::map<std::string, unsigned> Entradas(const fs::path& arquivo) {
        std::map<std::string, unsigned> entradas;
        int erro = 0;
        zip_t* z = zip_open(arquivo.c_str(), ZIP_RDONLY, &erro);
        EXPECT_NE(z, nullptr);
        if (!z) return entradas;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_uint8_t sistema = 0;
            zip_uint32_t atributos = 0;
            zip_file_get_external_attributes(z, static_cast<zip_uint64_t>(i), 0, &sistema, &atributos);
            entradas[zip_get_name(z, static_cast<zip_uint64_t>(i), 0)] = (atributos >> 16) & 0777;
        }
        zip_discard(z);
        return entradas;
    }
};

TEST_F(ReleaseTeste, ChavesNuncaSaoSubstituidas) {
    EXPECT_EQ(fs::status("chaves/chave_privada.pem").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string privada = Ler("chaves/chave_privada.pem");
    const std::string publica = Ler("chaves/chave_publica.pem");
    EXPECT_EQ(ChavePublicaEd25519(privada), publica);
    EXPECT_EQ(ExecutarRelease({"chaves", "chaves"}), 1);
    EXPECT_EQ(Ler("chaves/chave_privada.pem"), privada);
    EXPECT_EQ(Ler("chaves/chave_publica.pem"), publica);
}

TEST_F(ReleaseTeste, PublicaArquivoAssinadoEVersao) {
    ASSERT_EQ(
        Publicar({"--incluir", "build/toque_ifood.mp3", "--incluir", "doc/LEIA.txt=build/toque_ifood.mp3"}),
        0);
    EXPECT_EQ(Ler("www/Pedivia/versao"), "1.0.0.25\n");
    EXPECT_EQ(Entradas("www/Pedivia/Pedivia.zip"),
              (std::map<std::string, unsigned>{
                  {"pedivia", 0755}, {"toque_ifood.mp3", 0644}, {"doc/LEIA.txt", 0644}}));
    const std::string assinatura = Ler("www/Pedivia/Pedivia.zip.sig");
    EXPECT_EQ(assinatura.size(), TamanhoAssinaturaEd25519);
    EXPECT_TRUE(VerificarAssinaturaEd25519(Ler("www/Pedivia/Pedivia.zip"), assinatura,
                                           Ler("chaves/chave_publica.pem")));
    // Nothing but the three published files.
    std::vector<std::string> arquivos;
    for (const auto& e : fs::directory_iterator("www/Pedivia"))
        arquivos.push_back(e.path().filename().string());
    std::sort(arquivos.begin(), arquivos.end());
    EXPECT_EQ(arquivos, (std::vector<std::string>{"Pedivia.zip", "Pedivia.zip.sig", "versao"}));
}

TEST_F(ReleaseTeste, PublicacaoQueNaoServeEhRecusada) {
    Escrever("sem_versao", "#!/bin/sh\n");
    fs::permissions("sem_versao", static_cast<fs::perms>(0755));
    teste::GravarProgramaTeste(Pasta() / "nao_executavel", "1.0.0.25");
    fs::permissions("nao_executavel", static_cast<fs::perms>(0644));
    Escrever("chave_ruim.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    struct {
        const char* nome;
        std::vector<std::string> extras;
        std::string programa, chave;
        int codigo;
    } casos[] = {
        {"programa sem versão", {}, "sem_versao", "chaves/chave_privada.pem", 1},
        {"programa que não executa", {}, "nao_executavel", "chaves/chave_privada.pem", 1},
        {"chave que não serve", {}, "build/pedivia", "chave_ruim.pem", 1},
        {"chave pública no lugar da privada", {}, "build/pedivia", "chaves/chave_publica.pem", 1},
        {"arquivo fora da pasta",
         {"--incluir", "../fora.txt=build/toque_ifood.mp3"},
         "build/pedivia",
         "chaves/chave_privada.pem",
         1},
        {"outro programa",
         {"--incluir", "pedivia=build/toque_ifood.mp3"},
         "build/pedivia",
         "chaves/chave_privada.pem",
         1},
        {"arquivo que não existe",
         {"--incluir", "build/nada.txt"},
         "build/pedivia",
         "chaves/chave_privada.pem",
         1},
        {"opção desconhecida", {"--versao", "9.9.9.9"}, "build/pedivia", "chaves/chave_privada.pem", 2},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Publicar(c.extras, c.programa, c.chave), c.codigo) << c.nome;
        EXPECT_FALSE(fs::exists("www/Pedivia/versao")) << c.nome;
        EXPECT_FALSE(fs::exists("www/Pedivia/Pedivia.zip")) << c.nome;
    }
    EXPECT_EQ(ExecutarRelease({"publicar", "--programa", "build/pedivia"}), 2);
}

// The real program goes into the archive stripped of its symbols and debugging data, its version marker
// kept and its run bit set; the file given is left as it was.
TEST_F(ReleaseTeste, ProgramaRealVaiSemSimbolos) {
    const fs::path original = PEDIVIA_BINARY_DIR "/src/app/pedivia-seguinte";
    const std::string antes = Ler(original);
    ASSERT_NE(antes.find(".symtab"), std::string::npos) << "the build carries its symbols";
    ASSERT_EQ(Publicar({}, original.string()), 0);

    ExtrairZip("www/Pedivia/Pedivia.zip", "extraido");
    const std::string publicado = Ler("extraido/pedivia");
    EXPECT_EQ(publicado.find(".symtab"), std::string::npos);
    EXPECT_EQ(publicado.find(".debug_info"), std::string::npos);
    EXPECT_LT(publicado.size(), antes.size());
    EXPECT_EQ(LerVersaoArquivo("extraido/pedivia"), LerVersaoArquivo(original));
    EXPECT_EQ(Entradas("www/Pedivia/Pedivia.zip"), (std::map<std::string, unsigned>{{"pedivia", 0755}}));
    EXPECT_EQ(Ler(original), antes);
    EXPECT_FALSE(fs::exists("www/Pedivia/.pedivia.reduzido"));
}

}  // namespace
}  // namespace pedivia
