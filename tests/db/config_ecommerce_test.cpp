// The e-commerce settings from the company row and the installation settings, and their settings file.
#include "db/config_ecommerce.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ambiente_ecommerce.h"
#include "common/ini.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::TValor;

// The tests shape the company row with SQL, build a TConfigECommerce and read its fields. The
// constructor does the loading, so every change to the row must come before it, and a changed row
// needs a new object.
class ConfigEcommerceTest : public teste::AmbienteEcommerce {};

TEST_F(ConfigEcommerceTest, CarregaDaEmpresaEDasConfiguracoes) {
    // PostgreSQL folds the unquoted mixed-case name to lower case, so it matches the column
    // quantidadenadescricao.
    banco.Executar(
        "UPDATE empresas SET integracao_ativo = true, quantidadeNaDescricao = true WHERE emp_001 = 1");
    TConfigECommerce config(dm);
    EXPECT_EQ(config.FURL, sandbox.Endereco() + "gerente1");
    EXPECT_EQ(config.FEmail, teste::EmailLoja);
    EXPECT_EQ(config.FToken, teste::TokenLoja);
    EXPECT_TRUE(config.FAtivo);
    EXPECT_EQ(config.FCNPJ, "12.345.678/0001-95");
    EXPECT_FALSE(config.FIfoodAtivo);
    EXPECT_TRUE(config.FVendasAtivo);
    EXPECT_TRUE(config.FquantidadeNaDescricao);
    EXPECT_EQ(config.F_1, "1");
    EXPECT_EQ(config.F_3, "pix");
}

// The token is taken from the e-mail without its surrounding blanks; without an e-mail it is the
// digest of the prefix alone.
TEST_F(ConfigEcommerceTest, TokenIgnoraBrancosEmVoltaDoEmail) {
    // The blanks include a tab as well as spaces, and an empty e-mail gives the same token as a
    // NULL one.
    struct Caso {
        TValor email;
        const char* token;
    } casos[] = {
        {std::string(teste::EmailLoja), teste::TokenLoja},
        {std::string(teste::EmailLoja) + "   ", teste::TokenLoja},
        {"  " + std::string(teste::EmailLoja) + "\t", teste::TokenLoja},
        {std::string(""), "1221b3c7ba67162e96d8c7793e1b6db3"},
        {std::nullopt, "1221b3c7ba67162e96d8c7793e1b6db3"},
    };
    for (const Caso& c : casos) {
        // The e-mail goes as a parameter so that its blanks and the NULL reach the column
        // unchanged.
        banco.Executar("UPDATE empresas SET emp_014 = $1 WHERE emp_001 = 1", {c.email});
        EXPECT_EQ(TConfigECommerce(dm).FToken, c.token) << c.email.value_or("<NULL>");
    }
}

TEST_F(ConfigEcommerceTest, CodigoDePagamentoDoSite) {
    banco.Executar("UPDATE empresas SET ecommerce_id10 = ' 9 ', ecommerce_id4 = '3x' WHERE emp_001 = 1");
    TConfigECommerce config(dm);
    // Only a stored text that is a whole number gives a form: ' 9 ' becomes 9 despite its blanks,
    // while '3x' under code 4 and "pix" under code 3 give 0. Codes outside 1 to 10 give 0 instead
    // of failing.
    struct Caso {
        int32_t codigo, forma;
    } casos[] = {{1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 0}, {10, 9}, {0, 0}, {11, 0}, {-1, 0}};
    for (const Caso& c : casos) EXPECT_EQ(config.FormaPagamento(c.codigo), c.forma) << c.codigo;
}

TEST_F(ConfigEcommerceTest, GravarEscreveAsConfiguracoesSemEmailNemToken) {
    TConfigECommerce config(dm);
    // Saving also empties the e-mail and the token in the object itself, so it can't be used for
    // requests afterwards.
    config.Gravar();
    EXPECT_TRUE(config.FEmail.empty());
    EXPECT_TRUE(config.FToken.empty());
    TIniFile ini(pasta.Caminho() / "ECOMMERCE_CONFIG.INI");
    // Vectors are compared in order, so this fixes the sequence of the keys as well as their
    // names.
    EXPECT_EQ(ini.Chaves("CONF"),
              (std::vector<std::string>{"URL", "Email", "Token", "Ativo", "CNPJ", "IfoodAtivo", "VendasAtivo",
                                        "quantidadeNaDescricao", "_1", "_2", "_3", "_4", "_5", "_6", "_7",
                                        "_8", "_9", "_10"}));
    EXPECT_EQ(ini.LerTexto("CONF", "URL"), sandbox.Endereco() + "gerente1");
    // The "?" default tells a missing key from an empty one: getting "" proves that the key is
    // there with no value.
    EXPECT_EQ(ini.LerTexto("CONF", "Email", "?"), "");
    EXPECT_EQ(ini.LerTexto("CONF", "Token", "?"), "");
    EXPECT_EQ(ini.LerTexto("CONF", "Ativo"), "1");
    EXPECT_EQ(ini.LerTexto("CONF", "_2"), "2");
}

TEST_F(ConfigEcommerceTest, ColunaAusenteImpedeACarga) {
    // A missing column stops the load with an exception; it isn't read as an empty setting.
    banco.Executar("ALTER TABLE empresas DROP COLUMN ecommerce_id7");
    EXPECT_THROW(TConfigECommerce config(dm), EDatabaseError);
}

TEST_F(ConfigEcommerceTest, SemLinhaDaEmpresaAsConfiguracoesFicamVazias) {
    // A missing row, unlike a missing column, is tolerated: texts are empty, flags are false and
    // payment codes give 0.
    banco.Executar("DELETE FROM empresas");
    TConfigECommerce config(dm);
    EXPECT_TRUE(config.FEmail.empty());
    EXPECT_FALSE(config.FAtivo);
    EXPECT_EQ(config.FormaPagamento(1), 0);
}

}  // namespace
}  // namespace pedivia
