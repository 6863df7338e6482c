// Loading the iFood settings from the company row and the installation settings, and saving the tokens.
#include "ifood/ifood_config.h"

#include <gtest/gtest.h>

#include "ambiente_ifood.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::TValor;

// Drives TIFoodConfig in both directions against a real database: the loading tests shape the
// company row with SQL and compare the fields of a config built from dm, while the saving tests
// call GravarConfig and read the row back. AmbienteIfood gives each test a fresh row with emp_001
// = 1 and three credential pairs in pedivia.ini. One parameterised suite checks which marker files
// select which pair, the other which columns are written for a given Versao. SQL changes and
// marker files have to be in place before the config is constructed, because the tests inspect
// what the constructor loaded.
class IFoodConfigTest : public teste::AmbienteIfood {};

TEST_F(IFoodConfigTest, CarregaColunasDaEmpresaEEnderecoPadrao) {
    banco.Executar(
        "UPDATE empresas SET ifood_usercode = 'ABCD-EFGH', ifood_authorizationcodeverifier = 'verif', "
        "ifood_authorizationcode = 'autoriz', ifood_refreshtoken = 'refresh', ifood_merchantid = 'loja-1', "
        "ifood_login = 'usuario', ifood_senha = 'senha', ifood_token = 'token', "
        "ifood_validade = '2024-05-10 13:45:30', ifood_ativo = true, integracao_ativo = true, "
        "ifood_versao = 'pos-api' WHERE emp_001 = 1");
    TIFoodConfig config(dm);
    // The fixture writes no "api" entry to the ini, so this is the built-in default address.
    EXPECT_EQ(config.API, "https://merchant-api.ifood.com.br/");
    EXPECT_EQ(config.UserCode, "ABCD-EFGH");
    EXPECT_EQ(config.authorizationCodeVerifier, "verif");
    EXPECT_EQ(config.authorizationCode, "autoriz");
    EXPECT_EQ(config.refreshToken, "refresh");
    EXPECT_EQ(config.MerchantID, "loja-1");
    EXPECT_EQ(config.Login, "usuario");
    EXPECT_EQ(config.Senha, "senha");
    EXPECT_EQ(config.TOKEN, "token");
    EXPECT_EQ(config.validade, TDateTime::Codificar(2024, 5, 10, 13, 45, 30));
    EXPECT_TRUE(config.Ativo);
    EXPECT_TRUE(config.integracao_ativo);
    // The row holds 'pos-api', yet the field stays empty after loading; GravarConfigTest therefore
    // assigns Versao itself before saving.
    EXPECT_EQ(config.Versao, "") << "the column is not read";
}

TEST_F(IFoodConfigTest, ColunasNulasDaoVazioZeroEFalso) {
    // The flags are set to NULL explicitly so that no column default can decide the result; the
    // other columns stay as the fixture's INSERT left them.
    banco.Executar("UPDATE empresas SET ifood_ativo = NULL, integracao_ativo = NULL WHERE emp_001 = 1");
    TIFoodConfig config(dm);
    EXPECT_EQ(config.TOKEN, "");
    EXPECT_EQ(config.refreshToken, "");
    EXPECT_TRUE(config.validade.Vazio());
    EXPECT_FALSE(config.Ativo);
    EXPECT_FALSE(config.integracao_ativo);
}

TEST_F(IFoodConfigTest, SemLinhaDaEmpresaCarregaVazio) {
    banco.Executar("UPDATE empresas SET ifood_token = 'token', ifood_ativo = true");
    // The second company keeps the table from being empty after the DELETE. Its 'outra' and true
    // would show up below if loading took any row other than emp_001 = 1.
    banco.Executar("INSERT INTO empresas (emp_001, ifood_token, ifood_ativo) VALUES (2, 'outra', true)");
    banco.Executar("DELETE FROM empresas WHERE emp_001 = 1");
    TIFoodConfig config(dm);
    EXPECT_EQ(config.TOKEN, "");
    EXPECT_FALSE(config.Ativo);
}

TEST_F(IFoodConfigTest, ConsultaQueFalhaChegaAoDono) {
    // A failing query must stay distinguishable from a missing row: the missing row gives empty
    // fields, the failure has to leave the constructor as an exception.
    banco.Executar("ALTER TABLE empresas DROP COLUMN ifood_token");
    // The braces matter: TIFoodConfig(dm) as a statement would declare a variable named dm instead
    // of building a config from the fixture's one.
    EXPECT_THROW(TIFoodConfig{dm}, EDatabaseError);
}

// File names to create in the working folder and in the program folder, with the credential pair
// expected from that combination.
struct CasoMarcador {
    const char* nome;
    std::vector<std::string> marcadoresTrabalho;
    std::vector<std::string> marcadoresPrograma;
    const char* clientId;
    const char* secret;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const CasoMarcador& caso, std::ostream* os) {
    *os << caso.nome;
}

class MarcadoresTest : public teste::AmbienteIfood, public ::testing::WithParamInterface<CasoMarcador> {};

TEST_P(MarcadoresTest, EscolhemOParDeCredenciais) {
    const CasoMarcador& caso = GetParam();
    // The program folder is the temporary folder; the process works in a folder of its own below it.
    const auto trabalho = pasta.Caminho() / "trabalho";
    std::filesystem::create_directories(trabalho);
    // The current directory is shared by the whole process and must be changed before the config
    // is built, since the working-folder markers are what the cases vary.
    std::filesystem::current_path(trabalho);
    // The content is arbitrary; the expected pair depends on the file's name and folder alone.
    for (const auto& nome : caso.marcadoresTrabalho) teste::GravarArquivo(trabalho / nome, "qualquer coisa");
    for (const auto& nome : caso.marcadoresPrograma) teste::GravarArquivo(pasta.Caminho() / nome, "");

    TIFoodConfig config(dm);
    EXPECT_EQ(config.ClientID, caso.clientId);
    EXPECT_EQ(config.ClientSecret, caso.secret);
}

// With both markers present the "_jan" one wins and gives the test1 pair. "HOMOLOGAção.TXT" still
// counts as a marker, so case is ignored. Markers in the program folder change nothing, leaving
// the production pair.
INSTANTIATE_TEST_SUITE_P(
    Casos, MarcadoresTest,
    ::testing::Values(
        CasoMarcador{"nenhum", {}, {}, teste::ClientIdProducao, teste::SecretProducao},
        CasoMarcador{"homologacao", {"Homologação.txt"}, {}, teste::ClientIdTeste2, teste::SecretTeste2},
        CasoMarcador{
            "homologacao_jan", {"Homologação_jan.txt"}, {}, teste::ClientIdTeste1, teste::SecretTeste1},
        CasoMarcador{"os_dois",
                     {"Homologação.txt", "Homologação_jan.txt"},
                     {},
                     teste::ClientIdTeste1,
                     teste::SecretTeste1},
        CasoMarcador{"outra_caixa", {"HOMOLOGAção.TXT"}, {}, teste::ClientIdTeste2, teste::SecretTeste2},
        CasoMarcador{"so_na_pasta_do_programa",
                     {},
                     {"Homologação.txt", "Homologação_jan.txt"},
                     teste::ClientIdProducao,
                     teste::SecretProducao}),
    [](const auto& info) { return std::string(info.param.nome); });

struct CasoGravacao {
    const char* nome;
    const char* versao;
    bool todasAsColunas;
};

void PrintTo(const CasoGravacao& caso, std::ostream* os) {
    *os << caso.nome;
}

class GravarConfigTest : public teste::AmbienteIfood, public ::testing::WithParamInterface<CasoGravacao> {};

TEST_P(GravarConfigTest, GravaAsColunasDaVersao) {
    // Every column starts with a known old value, so one that GravarConfig skips is recognisable
    // by 'velho' afterwards.
    banco.Executar(
        "UPDATE empresas SET ifood_usercode = 'velho', ifood_authorizationcodeverifier = 'velho', "
        "ifood_authorizationcode = 'velho', ifood_refreshtoken = 'velho', ifood_token = 'velho', "
        "ifood_merchantid = 'loja-1' WHERE emp_001 = 1");
    TIFoodConfig config(dm);
    config.Versao = GetParam().versao;
    // The last argument is milliseconds: 600 comes back as ".6" because PostgreSQL drops trailing
    // zeros when it turns a timestamp into text.
    config.validade = TDateTime::Codificar(2025, 1, 2, 3, 4, 5, 600);
    config.TOKEN = "novo-token";
    config.UserCode = "WXYZ-1234";
    config.authorizationCodeVerifier = "novo-verif";
    config.authorizationCode = "novo-autoriz";
    config.refreshToken = "novo-refresh";
    // Changed only in memory: the row must still say 'loja-1' afterwards, whatever the version.
    config.MerchantID = "nunca-gravado";
    config.GravarConfig();

    const auto linha =
        banco
            .Consultar(
                "SELECT ifood_validade::text, ifood_token, ifood_usercode, ifood_authorizationcodeverifier, "
                "ifood_authorizationcode, ifood_refreshtoken, ifood_merchantid FROM empresas WHERE emp_001 = "
                "1")
            .at(0);
    // Validity and token are written for every version. With "pos-api" the user code, verifier,
    // authorization code and refresh token keep their old values.
    const bool todas = GetParam().todasAsColunas;
    const teste::TLinha esperado = {"2025-01-02 03:04:05.6",
                                    "novo-token",
                                    todas ? "WXYZ-1234" : "velho",
                                    todas ? "novo-verif" : "velho",
                                    todas ? "novo-autoriz" : "velho",
                                    todas ? "novo-refresh" : "velho",
                                    "loja-1"};
    EXPECT_EQ(linha, esperado);
}

// The case name becomes part of the test name, which allows only letters, digits and underscores,
// hence "pos_api" for the version "pos-api".
INSTANTIATE_TEST_SUITE_P(Casos, GravarConfigTest,
                         ::testing::Values(CasoGravacao{"vazia", "", true},
                                           CasoGravacao{"merchant", "merchant", true},
                                           CasoGravacao{"pos_api", "pos-api", false}),
                         [](const auto& info) { return std::string(info.param.nome); });

// validade is never assigned here, so the zero date itself is saved; reading it back must still
// count as empty and not as a real expiry moment.
TEST_F(IFoodConfigTest, ValidadeZeroGravadaVoltaComoZero) {
    TIFoodConfig config(dm);
    config.TOKEN = "t";
    config.GravarConfig();
    TIFoodConfig relido(dm);
    EXPECT_TRUE(relido.validade.Vazio());
    EXPECT_EQ(relido.TOKEN, "t");
}

}  // namespace
}  // namespace pedivia
