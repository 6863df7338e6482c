/*
 * Exercises creating, updating, checking and extracting zip archives, on real files in a test
 * folder. The archives come either from the code under test or, when a test needs exact entry
 * names or stored permissions, from MontarZip, which calls libzip directly. Results are judged the
 * same independent way: Entradas reads an archive's entries through libzip, while Ler and Tudo
 * look at what reached the disk. Many paths are relative, so the tests rely on the working
 * directory being the folder that Pasta() returns.
 */
#include "common/arquivo_zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "common/funcoes_ifood.h"
#include "pasta_teste.h"
#include "variavel_ambiente_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

class ArquivoZip : public teste::TPastaTeste {
protected:
    // The archive's entries and their compression methods.
    static std::map<std::string, int32_t> Entradas(const fs::path& zip) {
        std::map<std::string, int32_t> entradas;
        int erro = 0;
        zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &erro);
        EXPECT_NE(z, nullptr);
        // EXPECT_NE only records the failure and carries on, and ASSERT_NE can't be used in a
        // function that returns a value, so this return keeps a null handle away from the calls
        // below.
        if (!z) return entradas;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
            // Keyed by name, so entries sharing a name would collapse into one and the map's size
            // counts distinct names.
            entradas[st.name] = st.comp_method;
        }
        zip_discard(z);
        return entradas;
    }

    // An archive built entry by entry, names exactly as given; `modo` is stored as Unix permissions.
    static void MontarZip(const fs::path& zip,
                          const std::vector<std::pair<std::string, std::string>>& entradas,
                          uint32_t modo = 0) {
        int erro = 0;
        zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(z, nullptr);
        for (const auto& [nome, texto] : entradas) {
            // The final 0 leaves the buffer owned by the caller. libzip reads it only in
            // zip_close, so the strings in `entradas` must stay alive and unchanged until then.
            zip_source_t* fonte = zip_source_buffer(z, texto.data(), texto.size(), 0);
            zip_int64_t i = zip_file_add(z, nome.c_str(), fonte, ZIP_FL_ENC_RAW);
            ASSERT_GE(i, 0) << nome;
            // Unix mode sits in the upper 16 bits of the external attributes, with 0100000 marking
            // a regular file: 0777 becomes 0100777, stored as 0x81FF0000. With `modo` 0 the
            // attributes are left as libzip sets them.
            if (modo)
                zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                                 (0100000u | modo) << 16);
        }
        ASSERT_EQ(zip_close(z), 0);
    }

    // The iterator doesn't follow directory symlinks, so a link is listed but not what lies behind
    // it. A missing folder gives an empty list.
    static std::vector<fs::path> Tudo(const fs::path& pasta) {
        std::vector<fs::path> caminhos;
        if (fs::exists(pasta))
            for (const auto& e : fs::recursive_directory_iterator(pasta)) caminhos.push_back(e.path());
        return caminhos;
    }

    TFuncoesIFood f;
};

TEST_F(ArquivoZip, IdaEVoltaComOsArquivosDeConfiguracao) {
    std::string dump(200000, '\0');
    // Yields every byte value from 0 to 250, zeros included, so text handling or stopping at a
    // null byte would show up in the comparison.
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<char>(i * 7 % 251);
    Escrever("BKP_FTP/LOJA_01.backup", dump);
    Escrever("config.ini", "[BANCO_DADOS]\nSERVER=localhost\n");
    Escrever("configuracao.ini", "[GERAL]\nACEITA=1\n");

    EXPECT_EQ(f.CriarZipFile("BKP_FTP/LOJA_01.zip", Pasta() / "BKP_FTP" / "LOJA_01.backup"), 1);
    auto entradas = Entradas(Pasta() / "BKP_FTP" / "LOJA_01.zip");
    // Comparing whole maps also fails on an unexpected extra entry, and shows that the dump is
    // stored under its bare file name, without BKP_FTP.
    EXPECT_EQ(entradas, (std::map<std::string, int32_t>{
                            {"LOJA_01.backup", ZIP_CM_DEFLATE},
                            {"config.ini", ZIP_CM_DEFLATE},
                            {"configuracao.ini", ZIP_CM_DEFLATE},
                        }));

    EXPECT_EQ(f.ZipFileDecompress(Pasta() / "BKP_FTP" / "LOJA_01.zip", Pasta() / "restaurado"), 1);
    EXPECT_EQ(Ler("restaurado/LOJA_01.backup"), dump);
    EXPECT_EQ(Ler("restaurado/config.ini"), "[BANCO_DADOS]\nSERVER=localhost\n");
    EXPECT_EQ(Ler("restaurado/configuracao.ini"), "[GERAL]\nACEITA=1\n");
}

// The settings come from the working folder; one it lacks comes from the program folder.
TEST_F(ArquivoZip, ConfiguracaoDaPastaDoProgramaQuandoFaltaNaDeTrabalho) {
    Escrever("programa/config.ini", "do programa");
    Escrever("programa/configuracao.ini", "do programa");
    Escrever("configuracao.ini", "da pasta de trabalho");
    Escrever("dump.backup", "dados");
    // Must be set before CriarZipFile runs, since that call gathers the settings files.
    teste::TVariavelAmbienteTeste home("PEDIVIA_HOME", (Pasta() / "programa").string());
    f.CriarZipFile("bkp.zip", "dump.backup");
    f.ZipFileDecompress("bkp.zip", "saida");
    EXPECT_EQ(Ler("saida/config.ini"), "do programa");
    EXPECT_EQ(Ler("saida/configuracao.ini"), "da pasta de trabalho");
}

TEST_F(ArquivoZip, ArquivoExistenteEhAtualizado) {
    Escrever("a.backup", "primeiro");
    Escrever("b.backup", "segundo");
    f.CriarZipFile("bkp.zip", "a.backup");
    Escrever("a.backup", "primeiro, de novo");
    // Adding b must keep the a already stored; adding a again must then replace its content rather
    // than leave the first text.
    f.CriarZipFile("bkp.zip", "b.backup");
    f.CriarZipFile("bkp.zip", "a.backup");
    auto entradas = Entradas(Pasta() / "bkp.zip");
    EXPECT_EQ(entradas.size(), 2u);
    f.ZipFileDecompress("bkp.zip", "saida");
    EXPECT_EQ(Ler("saida/a.backup"), "primeiro, de novo");
    EXPECT_EQ(Ler("saida/b.backup"), "segundo");
}

TEST_F(ArquivoZip, ArquivoAAdicionarInexistenteFalhaSemCriarOArquivo) {
    EXPECT_THROW(f.CriarZipFile("bkp.zip", "nao-existe.backup"), std::runtime_error);
    EXPECT_FALSE(fs::exists("bkp.zip"));
}

TEST_F(ArquivoZip, ArquivoInexistenteNaoEncontrado) {
    try {
        f.ZipFileDecompress("Pedivia.zip", "saida");
        FAIL() << "sem exceção";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Não encontrei: Pedivia.zip");
    }
}

TEST_F(ArquivoZip, ExtracaoSubstituiArquivosECriaSubpastas) {
    Escrever("programa/pedivia", "versão antiga");
    Escrever("programa/manter.txt", "fica");
    MontarZip("Pedivia.zip", {{"pedivia", "versão nova"}, {"lib/", ""}, {"lib/dados.bin", "abc"}}, 0777);
    f.ZipFileDecompress("Pedivia.zip", "programa");
    EXPECT_EQ(Ler("programa/pedivia"), "versão nova");
    EXPECT_EQ(Ler("programa/lib/dados.bin"), "abc");
    EXPECT_EQ(Ler("programa/manter.txt"), "fica");
    // The entry was stored with 0777 and comes out as 0755: write permission for group and others
    // is dropped.
    EXPECT_EQ(fs::status("programa/pedivia").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
}

TEST_F(ArquivoZip, EntradaForaDaPastaRecusaOArquivoInteiro) {
    fs::create_directories("fora");
    fs::create_directories("destino");
    // Gives "link/x.txt" a way out of destino without any ".." in its name, because the link leads
    // to fora.
    fs::create_directory_symlink(Pasta() / "fora", "destino/link");
    struct {
        const char* nome;
        const char* motivo;
    } casos[] = {
        {"../fora/x.txt", "\"..\""},           {"a/../../fora/x.txt", "\"..\""},
        {"..\\fora\\x.txt", "\"..\""},         {"/tmp/pedivia_absoluto.txt", "caminho absoluto"},
        {"C:/fora/x.txt", "caminho absoluto"}, {"link/x.txt", "por um link"},
    };
    for (const auto& c : casos) {
        // The refused entry sits between good ones, so extraction that checked each name only as
        // it reached it would already have written bom.txt and sub/bom2.txt. ZIP_TRUNCATE makes
        // each case start from a fresh archive.
        MontarZip("mau.zip",
                  {{"bom.txt", "ok"}, {"sub/bom2.txt", "ok"}, {c.nome, "mal"}, {"depois.txt", "ok"}});
        try {
            f.ZipFileDecompress("mau.zip", "destino");
            // Unlike FAIL, this doesn't leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.nome << ": extraído";
        } catch (const std::runtime_error& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("foi recusado e nada foi extraído"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.nome), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.motivo), std::string::npos) << msg;
        }
        // The link created above must be the only thing in destino; even an empty sub folder would
        // fail this.
        EXPECT_EQ(Tudo("destino"), (std::vector<fs::path>{"destino/link"})) << c.nome;
        EXPECT_TRUE(Tudo("fora").empty()) << c.nome;
        EXPECT_FALSE(fs::exists("/tmp/pedivia_absoluto.txt"));
    }
}

TEST_F(ArquivoZip, ProgramaGuardaSeuBitDeExecucaoNaIdaEVolta) {
    Escrever("origem/pedivia", "#!/bin/sh\n");
    Escrever("origem/leia.txt", "texto");
    fs::permissions("origem/pedivia", static_cast<fs::perms>(0755));
    fs::permissions("origem/leia.txt", static_cast<fs::perms>(0644));
    // Each pair is the file on disk and its name in the archive; "doc/leia.txt" also makes
    // extraction create a subfolder.
    AdicionarAoZip("Pedivia.zip", {{"origem/pedivia", "pedivia"}, {"origem/leia.txt", "doc/leia.txt"}});
    ExtrairZip("Pedivia.zip", "destino");
    EXPECT_EQ(fs::status("destino/pedivia").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_EQ(fs::status("destino/doc/leia.txt").permissions() & fs::perms::all,
              static_cast<fs::perms>(0644));
}

TEST_F(ArquivoZip, ConferenciaRecusaComoAExtracaoSemGravarNada) {
    fs::create_directories("fora");
    fs::create_directories("destino");
    fs::create_directory_symlink(Pasta() / "fora", "destino/link");
    MontarZip("bom.zip", {{"pedivia", "x"}, {"sub/a.txt", "y"}});
    // destino already holds the link here, so its mere presence must not cause a refusal; only an
    // entry passing through it does.
    EXPECT_NO_THROW(ConferirZip("bom.zip", "destino"));
    for (const char* nome : {"../fora/x.txt", "/tmp/pedivia_absoluto.txt", "link/x.txt"}) {
        MontarZip("mau.zip", {{"bom.txt", "ok"}, {nome, "mal"}});
        try {
            ConferirZip("mau.zip", "destino");
            ADD_FAILURE() << nome << ": aceito";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("foi recusado e nada foi extraído"), std::string::npos)
                << e.what();
        }
    }
    // Runs after the accepted archive too, so it proves that a successful check writes nothing
    // either.
    EXPECT_EQ(Tudo("destino"), (std::vector<fs::path>{"destino/link"}));
    EXPECT_TRUE(Tudo("fora").empty());
}

}  // namespace
}  // namespace pedivia
