/*
 * Moves records to and from INI files through the list of fields they publish, and keeps
 * registry-style values in an INI file of the user's configuration. GravarINI writes what Campos
 * lists and SerializarINI, despite its name, reads the file back into the same members, so a
 * member left out of Campos is neither saved nor loaded. Section and key names match in any case.
 * XDG_CONFIG_HOME points into the test folder, which keeps registro.ini away from the real user's
 * files.
 */
#include <gtest/gtest.h>

#include "common/funcoes_ifood.h"
#include "common/ini.h"
#include "pasta_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;

// A nested record, used to show that a field of this kind gets no line in the file.
struct TItemConfig : TRegistro {
    std::string FNome;
    std::vector<Campo> Campos() override { return {CAMPO(FNome)}; }
};

struct TConfigTeste : TRegistro {
    int32_t FCodigo = 0;
    int64_t FSequencia = 0;
    std::string FURL;
    Currency FTaxa;
    bool FAtivo = false;
    double FFator = 0;
    TDate FInicio;
    TDateTime FUltima;
    std::unique_ptr<TItemConfig> FItem;
    // The order here is the order of the lines in the file, and the keys lose the leading F:
    // FCodigo is written as Codigo.
    std::vector<Campo> Campos() override {
        return {CAMPO(FCodigo), CAMPO(FSequencia), CAMPO(FURL),    CAMPO(FTaxa), CAMPO(FAtivo),
                CAMPO(FFator),  CAMPO(FInicio),    CAMPO(FUltima), CAMPO(FItem)};
    }
};

class FuncoesRegistro : public teste::TPastaTeste {
protected:
    void SetUp() override {
        // The base runs before Pasta() is used, and TearDown undoes the two steps in reverse.
        TPastaTeste::SetUp();
        ::setenv("XDG_CONFIG_HOME", (Pasta() / "config").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        TPastaTeste::TearDown();
    }
    TFuncoesIFood f;
};

TEST_F(FuncoesRegistro, GravarINIEscreveCadaCampoPublicado) {
    TConfigTeste c;
    c.FCodigo = -42;
    // Too large for 32 bits, so a narrowing on the way out or back would show.
    c.FSequencia = 9000000000;
    c.FURL = "https://loja.exemplo/api?x=1";
    c.FTaxa = *Currency::DeTexto("12.5");
    c.FAtivo = true;
    c.FFator = 2.25;
    c.FInicio = TDate(TDateTime::Codificar(2024, 5, 10));
    c.FUltima = TDateTime::Codificar(2024, 5, 10, 12);
    c.FItem = std::make_unique<TItemConfig>();
    EXPECT_EQ(&f.GravarINI("ECOMMERCE_CONFIG.INI", "CONF", c), &c);

    // Decimals take a comma, true is 1, and dates are day counts: noon of 10 May 2024 is 45422,5.
    // FItem is set but leaves no line.
    EXPECT_EQ(
        Ler("ECOMMERCE_CONFIG.INI"),
        "[CONF]\r\nCodigo=-42\r\nSequencia=9000000000\r\nURL=https://loja.exemplo/api?x=1\r\nTaxa=12,5\r\n"
        "Ativo=1\r\nFator=2,25\r\nInicio=45422\r\nUltima=45422,5\r\n");

    TConfigTeste lido;
    f.SerializarINI("ecommerce_config.ini", "conf", lido);
    EXPECT_EQ(lido.FCodigo, -42);
    EXPECT_EQ(lido.FSequencia, 9000000000);
    EXPECT_EQ(lido.FURL, c.FURL);
    EXPECT_EQ(lido.FTaxa, c.FTaxa);
    EXPECT_TRUE(lido.FAtivo);
    EXPECT_DOUBLE_EQ(lido.FFator, 2.25);
    EXPECT_EQ(lido.FInicio, c.FInicio);
    EXPECT_EQ(lido.FUltima, c.FUltima);
    // Nothing about the item was stored, so reading does not create one.
    EXPECT_EQ(lido.FItem, nullptr);
}

TEST_F(FuncoesRegistro, SerializarINIComChavesAusentesOuInvalidasUsaPadroes) {
    // Unreadable values and absent keys both reset the field instead of keeping what it held:
    // Codigo goes from 7 to 0 and URL from "antes" to empty. Ativo=2 counts as true, and a decimal
    // point is read although writing uses a comma.
    Escrever("c.ini", "[CONF]\nCodigo=abc\nAtivo=2\nTaxa=x\nFator=1.5\nOutra=1\n");
    TConfigTeste c;
    c.FCodigo = 7;
    c.FURL = "antes";
    c.FSequencia = 3;
    f.SerializarINI(Pasta() / "c.ini", "CONF", c);
    EXPECT_EQ(c.FCodigo, 0);
    EXPECT_EQ(c.FURL, "");
    EXPECT_EQ(c.FSequencia, 0);
    EXPECT_TRUE(c.FAtivo);
    EXPECT_EQ(c.FTaxa, Currency());
    EXPECT_DOUBLE_EQ(c.FFator, 1.5);
}

TEST_F(FuncoesRegistro, SerializarINISemArquivoNaoMudaNada) {
    TConfigTeste c;
    c.FCodigo = 7;
    c.FURL = "antes";
    // With no file at all the record keeps its values, unlike the case of a missing key, and
    // reading does not create the file.
    f.SerializarINI("nao-existe.ini", "CONF", c);
    EXPECT_EQ(c.FCodigo, 7);
    EXPECT_EQ(c.FURL, "antes");
    EXPECT_FALSE(fs::exists("nao-existe.ini"));
}

TEST_F(FuncoesRegistro, RegistroDoUsuarioEmArquivoSoDoDono) {
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Pedivia", "Loja"), "");
    // The outer spaces, the quotes and the equals sign all have to survive the INI format.
    f.EscreverRegistro("SOFTWARE\\Pedivia", "Loja", "  Pizzaria \"Central\" = 1  ");
    f.EscreverRegistro("SOFTWARE\\Pedivia", "Vazio", "");
    // The other case must reach the same key, as the reads below prove.
    f.EscreverRegistro("software\\pedivia", "Caixa", "2");
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\PEDIVIA", "loja"), "  Pizzaria \"Central\" = 1  ");
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Pedivia", "Vazio"), "");
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Pedivia", "Caixa"), "2");
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Outro", "Loja"), "");

    fs::path arquivo = Pasta() / "config" / "pedivia" / "registro.ini";
    ASSERT_TRUE(fs::is_regular_file(arquivo));
    EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(arquivo.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // A value has to fit on one line; the refusal leaves the stored values readable.
    EXPECT_THROW(f.EscreverRegistro("SOFTWARE\\Pedivia", "Loja", "duas\nlinhas"), std::invalid_argument);
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Pedivia", "Caixa"), "2");
}

TEST_F(FuncoesRegistro, LerRegistroIlegivelRespondeVazio) {
    // A folder in the file's place makes it unreadable, even for a privileged user.
    fs::create_directories(Pasta() / "config" / "pedivia" / "registro.ini");
    EXPECT_EQ(f.LerRegistro("SOFTWARE\\Pedivia", "Loja"), "");
}

TEST_F(FuncoesRegistro, ExecutarAoIniciarGravaEApagaOValorRunOnce) {
    const char* chave = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    f.EscreverRegistro(chave, "Outro", "manter");
    f.ExecutarAoIniciar("Pedivia", "/opt/pedivia/pedivia --headless", true);
    EXPECT_EQ(f.LerRegistro(chave, "Pedivia"), "/opt/pedivia/pedivia --headless");
    f.ExecutarAoIniciar("Pedivia", "", false);
    EXPECT_EQ(f.LerRegistro(chave, "Pedivia"), "");
    EXPECT_EQ(f.LerRegistro(chave, "Outro"), "manter");
    // LerRegistro answers empty for both an empty and an absent value, so the file is opened
    // directly to prove that the entry is gone.
    TIniFile ini(Pasta() / "config" / "pedivia" / "registro.ini");
    EXPECT_FALSE(ini.Ler(chave, "Pedivia").has_value());
}

}  // namespace
}  // namespace pedivia
