// The catalogue records' JSON forms, the content of the synchronisation files: key names and order,
// value forms, the ASCII escaping, and reading them back.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/texto.h"
#include "sync/categoria.h"
#include "sync/materiais.h"

namespace pedivia {
namespace {

// A decimal comma for the C++ locale, as a Brazilian desktop would have it.
struct TVirgula : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits. A stream using this locale would print 1234.5 as "1.234,5", so a
    // record that formatted numbers through the global locale would miss the "1234.5" expected
    // below.
    std::string do_grouping() const override { return "\3"; }
};

// The local zone three hours behind UTC while the test runs.
class TFusoBrasilia {
public:
    TFusoBrasilia() {
        // Copied into a string because the setenv that follows may invalidate the pointer getenv
        // returned. No value means TZ was unset, and the destructor then removes it again.
        if (const char* tz = std::getenv("TZ")) FAnterior = tz;
        // POSIX counts the offset westwards, so "BRT3" means local time plus 3 hours is UTC. The C
        // library's time functions pick up the change through tzset.
        setenv("TZ", "BRT3", 1);
        tzset();
    }
    ~TFusoBrasilia() {
        if (FAnterior)
            setenv("TZ", FAnterior->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FAnterior;
};

// Puts the comma locale in force as the global C++ locale for each test and brings the former one
// back afterwards, so every test here also checks that the JSON does not depend on it.
class RegistrosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The locale takes over the facet and deletes it with its last copy, so the bare new needs
        // no delete. global() returns the locale it replaces, kept for TearDown.
        FAnterior = std::locale::global(std::locale(std::locale::classic(), new TVirgula));
    }
    void TearDown() override { std::locale::global(FAnterior); }

private:
    std::locale FAnterior;
};

// Fields not set here keep their defaults, and the expected text shows them too: cat_003 as 0 and
// dat_001_1 as 1899-12-30, the zero date.
TCategoria CategoriaExemplo() {
    TCategoria c;
    c.Fcat_001 = 12;
    c.Femp_001 = 1;
    // The literal is split because a hex escape takes every hex digit that follows: "\xA7a" would
    // be read as one oversized escape instead of the byte A7 and the letter a.
    c.Fcat_002 =
        "O'Brien \"A\xC3\xA7"
        "a\xC3\xAD\"\\\t\n\x01\x7F\xF0\x9F\x8D\x95";  // O'Brien "Açaí"\ TAB LF ^A DEL 🍕
    c.Fsit_001 = 1;
    c.Fusu_001_1 = 1;
    c.Fusu_001_2 = 2;
    c.Fusu_001_3 = 3;
    // The 250 milliseconds must come out as ".250Z"; the date below has none and must still print
    // ".000Z".
    c.Fdat_001_2 = TDateTime::Codificar(2024, 3, 6, 8, 0, 0, 250);
    c.Fdat_001_3 = TDateTime::Codificar(2024, 3, 5, 14, 7, 9);
    c.Fb_exibir_icone = true;
    c.Farquivo_img = "img/bebidas.png";
    c.Fcodigo_departamento_balanca = 7;
    return c;
}

TEST_F(RegistrosTest, CategoriaNaOrdemDosCamposComDataHoraISOEEscapesAscii) {
    // With the zone at UTC-3, a conversion would turn 14:07:09 into 17:07:09. The expected text
    // keeps 14:07:09 and merely adds the "Z".
    TFusoBrasilia fuso;
    const std::string esperado =
        R"({"dat_001_3":"2024-03-05T14:07:09.000Z","usu_001_3":3,"arquivo_img":"img\/bebidas.png",)"
        R"("dat_001_1":"1899-12-30T00:00:00.000Z","usu_001_1":1,)"
        R"("cat_002":"O'Brien \"A\u00E7a\u00ED\"\\\t\n\u0001)"
        "\x7F"
        R"(\uD83C\uDF55","cat_003":0,"emp_001":1,"integrado":false,"b_exibir_icone":true,"cat_001":12,)"
        R"("sit_001":1,"codigo_departamento_balanca":7,"dat_001_2":"2024-03-06T08:00:00.250Z","usu_001_2":2,)"
        R"("sincronizado":0,"dM":null})";
    EXPECT_EQ(CategoriaExemplo().ToJsonString(), esperado);
}

TEST_F(RegistrosTest, CategoriaLidaDeVoltaSemConversaoDeFuso) {
    TFusoBrasilia fuso;
    const TCategoria original = CategoriaExemplo();
    auto lida = TCategoria::FromJsonString(original.ToJsonString());
    ASSERT_NE(lida, nullptr);
    // Checked against a literal date, since a shift that writing and reading both made would
    // cancel out in the text comparison below.
    EXPECT_EQ(lida->Fdat_001_3, TDateTime::Codificar(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(lida->Fcat_002, original.Fcat_002);
    // Comparing the texts covers the fields not checked one by one.
    EXPECT_EQ(lida->ToJsonString(), original.ToJsonString());
}

// The 104 columns of a product, in the order of its statements and of its JSON form, with the value the
// example product writes for each.
std::vector<std::pair<std::string, std::string>> ChavesMaterial() {
    // Each value is JSON text as written, so strings carry their own quotes: R"("")" is an empty
    // string, while 0 is a number. The date 2024-03-05 is 45356, the days since 1899-12-30, unlike
    // the ISO text of a category.
    const std::pair<const char*, const char*> chaves[] = {
        {"mat_001", "12"},
        {"emp_001", "1"},
        {"mat_002", R"("")"},
        {"mat_003", R"("Pizza O'Brien")"},
        {"mat_004", R"("P-001")"},
        {"uni_001", "0"},
        {"mat_005", R"("")"},
        {"mat_007", R"("")"},
        {"mat_008", "1234.5"},
        {"mtp_001", "0"},
        {"mat_009", "0"},
        {"mat_010", R"("")"},
        {"sit_001", "1"},
        {"mat_011", R"("")"},
        {"usu_001_1", "0"},
        {"usu_001_2", "0"},
        {"usu_001_3", "0"},
        {"dat_001_1", "45356"},
        {"dat_001_2", "0"},
        {"dat_001_3", "0"},
        {"mat_006", "0"},
        {"mat_012", "0.0001"},
        {"mat_013", "0"},
        {"mat_014", "0.125"},
        {"mat_015", "0"},
        {"mar_001", "0"},
        {"gar_001", "0"},
        {"val_001", "0"},
        {"mat_017", "0"},
        {"cat_001", "3"},
        {"mat_018", "0"},
        {"mat_019", R"("")"},
        {"mat_020", "0"},
        {"mat_021", "0"},
        {"orm_codigo", "0"},
        {"cfop_consumidor", R"("5102")"},
        {"cfop_revendedor", R"("")"},
        {"icms", "18"},
        {"iva", "0"},
        {"redbasecalcst", "0"},
        {"redbasecalcicms", "0"},
        {"cst_consumidor", "0"},
        {"cst_revendedor", "0"},
        {"ipi", "0"},
        {"pis_codigo", "0"},
        {"pis", "0"},
        {"cofins", "0"},
        {"pis_codigo_entrada", "0"},
        {"pis_codigo_saida", "0"},
        {"cof_codigo_entrada", "0"},
        {"cof_codigo_saida", "0"},
        {"ncm", R"("")"},
        {"cso_codigo", "0"},
        {"mat_aliqmunicipal", "0"},
        {"mat_aliqestadual", "0"},
        {"mat_aliqfederal", "0"},
        {"tempo_producao", "0"},
        {"tipo_producao", R"("")"},
        {"valor_tam_p", "0"},
        {"valor_tam_m", "0"},
        {"valor_tam_g", "0"},
        {"valor_tam_gg", "0"},
        {"b_venda_tamanho", "true"},
        {"tamanho_padrao", R"("")"},
        {"valor_tam_extra", "0"},
        {"valor_tabela2", "0"},
        {"b_peso_balanca", "false"},
        {"b_exporta_peso_balanca", "false"},
        {"cest", R"("")"},
        {"b_exige_alterar_preco_venda", "false"},
        {"dias_validade", "0"},
        {"tara_balanca", "0"},
        {"valor_atacado", "0"},
        {"b_exige_70pc_valor_unit", "false"},
        {"cfop_venda_outra_uf", R"("")"},
        {"cfop_devolucao", R"("")"},
        {"cfop_devolucao_outra_uf", R"("")"},
        {"cfop_garantia", R"("")"},
        {"cfop_garantia_outra_uf", R"("")"},
        {"codigo_anp", R"("")"},
        {"arquivo_img", R"("")"},
        {"id_setor", "0"},
        {"descricao_cardapio", R"("")"},
        {"informacoes_nutricionais", R"("S\u00F3dio 1\/2")"},
        {"qtdeatacado2", "0"},
        {"qtdeatacado", "0"},
        {"fracionado", "false"},
        {"trabalha_como_fracionado", "false"},
        {"calcula_comissao", "false"},
        {"trabalha_pacote", "false"},
        {"tipo_produto", "0"},
        {"trabalha_kit", "false"},
        {"id_kit", "0"},
        {"controlar_estoque", "true"},
        {"integrado", "false"},
        {"impressora_producao", R"("")"},
        {"impressao2", R"("")"},
        {"promo_ativa", "false"},
        {"promo_diaini", R"("")"},
        {"promo_diaini_hora", R"("")"},
        {"promo_diafim", R"("")"},
        {"promo_diafim_hora", R"("")"},
        {"promo_preco", "0"},
        {"sincronizado", "0"},
    };
    std::vector<std::pair<std::string, std::string>> lista;
    for (const auto& [chave, valor] : chaves) lista.emplace_back(chave, valor);
    return lista;
}

TMateriais MaterialExemplo() {
    TMateriais m(-1);
    m.FMat_001 = 12;
    m.FEmp_001 = 1;
    m.FMat_003 = "Pizza O'Brien";
    m.FMat_004 = "P-001";
    // DeTexto's result is dereferenced unchecked, so the text given here must be a valid amount.
    m.FMat_008 = *Currency::DeTexto("1234.5");
    m.FSit_001 = 1;
    m.FDat_001_1 = TDate(TDateTime::Codificar(2024, 3, 5));
    // One raw unit is a ten-thousandth, hence the "0.0001" expected for mat_012. With 0.125 and 18
    // it covers the smallest step, a fraction without trailing zeros and a whole number without a
    // point.
    m.FMat_012 = Currency::DeBruto(1);
    m.FMat_014 = *Currency::DeTexto("0.125");
    m.FCat_001 = 3;
    m.FCfop_consumidor = "5102";
    m.FIcms = Currency::DeInteiro(18);
    m.FB_venda_tamanho = true;
    // Split for the same reason as in CategoriaExemplo: the d of "dio" is a hex digit.
    m.FInformacoes_nutricionais =
        "S\xC3\xB3"
        "dio 1/2";
    m.FControlar_estoque = true;
    return m;
}

TEST_F(RegistrosTest, MaterialComAsCentoEQuatroColunasEADataComoNumeroDeDias) {
    const auto chaves = ChavesMaterial();
    // Guards the table itself, so a row lost in editing is reported as such and not as a long text
    // mismatch.
    ASSERT_EQ(chaves.size(), 104u);
    std::string esperado = "{";
    // Each pair can end in a comma because dM always follows the last one.
    for (const auto& [chave, valor] : chaves) esperado += "\"" + chave + "\":" + valor + ",";
    esperado += R"("dM":null})";
    EXPECT_EQ(MaterialExemplo().ToJsonString(), esperado);

    // The statements use the same names, as the columns are called.
    TMateriais m;
    const std::vector<Campo> campos = m.Campos();
    // Must stop the test on a mismatch, since the loop indexes chaves by the position in campos.
    ASSERT_EQ(campos.size(), 104u);
    for (size_t i = 0; i < campos.size(); ++i)
        EXPECT_TRUE(IguaisSemCaixa(campos[i].nome, chaves[i].first)) << i;
}

TEST_F(RegistrosTest, MaterialNovoTemNumeroMenosUmELidoDeVoltaIgual) {
    // Zero, a negative number and no argument all give -1, the number of a product not yet stored.
    EXPECT_EQ(TMateriais(0).FMat_001, -1);
    EXPECT_EQ(TMateriais(-5).FMat_001, -1);
    EXPECT_EQ(TMateriais().FMat_001, -1);

    const TMateriais original = MaterialExemplo();
    // The added line break checks that white space after the object is accepted.
    auto lido = TMateriais::FromJsonString(original.ToJsonString() + "\r\n");
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->FMat_008, *Currency::DeTexto("1234.5"));
    EXPECT_EQ(lido->FDat_001_1, TDateTime::Codificar(2024, 3, 5));
    EXPECT_EQ(lido->FInformacoes_nutricionais, original.FInformacoes_nutricionais);
    EXPECT_EQ(lido->ToJsonString(), original.ToJsonString());
}

TEST_F(RegistrosTest, LeituraDeTextosQueNaoSaoRegistros) {
    // Empty text and a JSON null mean "no record" and give a null pointer; other text that is not
    // an object throws, as the loop below checks.
    EXPECT_EQ(TCategoria::FromJsonString(""), nullptr);
    EXPECT_EQ(TMateriais::FromJsonString("null"), nullptr);
    // An array, text that is not JSON, a bare string and an object cut short must all end in the
    // same exception and message. Another exception type would pass the catch and fail the test.
    for (const char* texto : {"[1,2]", "isto não é json", "\"texto\"", "{\"cat_001\":1"}) {
        try {
            TCategoria::FromJsonString(texto);
            // Reached only when nothing was thrown; it names the text and lets the loop go on.
            ADD_FAILURE() << texto;
        } catch (const EJsonRegistro& e) {
            EXPECT_STREQ(e.what(), "The input value is not a valid Object") << texto;
        }
    }
    // A proper object still fails when a value has the wrong type, here a word for a numeric
    // field. Only the exception type is checked.
    EXPECT_THROW(TCategoria::FromJsonString(R"({"cat_001":"doze"})"), EJsonRegistro);
    // Keys are matched without regard to case; unknown ones are skipped.
    auto c = TCategoria::FromJsonString(R"({"CAT_001":5,"Cat_002":"Doces","outra":[1],"dM":null})");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Fcat_001, 5);
    EXPECT_EQ(c->Fcat_002, "Doces");
}

}  // namespace
}  // namespace pedivia
