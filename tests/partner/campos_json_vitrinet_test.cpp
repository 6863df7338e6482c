// The partner's key lookups (getCamposJsonString, CampoDoPedido), its US-ASCII conversion and the payment
// method codes.
#include <gtest/gtest.h>

#include <string>

#include "partner/integracao_vitrinet.h"

namespace pedivia {
namespace {

// Tables of inputs and expected texts pin down four conversions that need no database or fixture.
// The two key lookups take raw JSON text and a key and return the value as text:
// `getCamposJsonString` descends into nested objects, while `CampoDoPedido` stays at the top
// level. `TextoUsAscii` is tested separately, but its effect also shows in the lookup cases, where
// accents are gone from the results. `CodigoMetodoPagamento` turns a method name into a number.
struct TCasoChave {
    const char* descricao;
    const char* json;
    const char* chave;
    // An empty string covers three outcomes the caller cannot tell apart: key not found, empty
    // value, and text that is not a JSON object.
    const char* esperado;
};

// Members are tried in order and a nested object is searched when it is reached, so
// `customer.name` "Bia" wins over a later "Ana". An empty result from inside an object counts as
// not found and the search moves on, but an empty value at the current level ends it. Accents
// leave the JSON and not the key: "número" is stored as "numero", so only the unaccented key finds
// it.
const TCasoChave kCasosChave[] = {
    {"texto", R"({"id": 12, "name": "Ana"})", "name", "Ana"},
    {"número com o seu texto", R"({"total": 45.5})", "total", "45.5"},
    {"inteiro", R"({"id": 12})", "id", "12"},
    {"nulo dá o texto null", R"({"observation": null})", "observation", "null"},
    {"booleano", R"({"pago": true})", "pago", "true"},
    {"sem a chave", R"({"id": 12})", "name", ""},
    {"caixa das letras ignorada", R"({"Order_Type": "delivery"})", "order_type", "delivery"},
    {"brancos em volta do nome", R"({"  phone ": "1199"})", "phone", "1199"},
    {"brancos na chave procurada contam", R"({"phone": "1199"})", " phone", ""},
    {"objeto aninhado, em profundidade", R"({"customer": {"contact": {"phone": "1199"}}, "phone": "outro"})",
     "phone", "1199"},
    {"objeto não é comparado pelo nome", R"({"customer": {"name": "Ana"}})", "customer", ""},
    {"listas nunca são percorridas", R"({"items": [{"name": "Pizza"}], "name": "Ana"})", "name", "Ana"},
    {"lista comparada pelo nome dá o seu texto", R"({"items": [1, 2]})", "items", "[1,2]"},
    {"primeiro na ordem dos membros", R"({"name": "Ana", "customer": {"name": "Bia"}})", "name", "Ana"},
    {"aninhado antes vence", R"({"customer": {"name": "Bia"}, "name": "Ana"})", "name", "Bia"},
    {"vazio aninhado não encerra a busca", R"({"customer": {"name": ""}, "name": "Ana"})", "name", "Ana"},
    {"vazio no próprio nível encerra a busca", R"({"name": "", "customer": {"name": "Bia"}})", "name", ""},
    {"acentos tirados antes da leitura", R"({"name": "João Conceição"})", "name", "Joao Conceicao"},
    {"o que não tem letra sem acento vira ?", R"({"obs": "Apto 12 – fundos ’"})", "obs",
     "Apto 12 ? fundos ?"},
    {"chave com acento não é achada pela forma acentuada", R"({"número": "12"})", "número", ""},
    {"chave com acento achada sem ele", R"({"número": "12"})", "numero", "12"},
    {"JSON inválido", R"({"name": "Ana")", "name", ""},
    {"texto que não é objeto", R"([{"name": "Ana"}])", "name", ""},
    {"texto vazio", "", "name", ""},
};

class ChaveJson : public ::testing::TestWithParam<TCasoChave> {};

TEST_P(ChaveJson, DaOTextoDoValor) {
    const TCasoChave& c = GetParam();
    EXPECT_EQ(TIntegracaoVitrinet::getCamposJsonString(c.json, c.chave), c.esperado) << c.descricao;
}

// Without a name generator the cases are numbered by position, so the description printed on
// failure is what identifies a row.
INSTANTIATE_TEST_SUITE_P(Casos, ChaveJson, ::testing::ValuesIn(kCasosChave));

// The order's own fields: the same rules, at the order's level only.
TEST(CampoDoPedido, SoNoProprioNivel) {
    // In the first case the nested search would return 999, because `customer` comes before the
    // order's own `id`.
    const TCasoChave casos[] = {
        {"o cliente antes não empresta o seu id", R"({"customer": {"id": 999}, "id": 12})", "id", "12"},
        {"só aninhado: não achado", R"({"customer": {"total": 5}})", "total", ""},
        {"caixa e brancos como na busca", R"({" Order_Type ": "delivery"})", "order_type", "delivery"},
        {"nulo dá o texto null", R"({"delivery_fee": null})", "delivery_fee", "null"},
        {"texto que não é objeto", R"([{"id": 12}])", "id", ""},
    };
    for (const TCasoChave& c : casos)
        EXPECT_EQ(TIntegracaoVitrinet::CampoDoPedido(c.json, c.chave), c.esperado) << c.descricao;
}

TEST(TextoUsAscii, TrocaAcentosEMarcaOQueNaoTemEquivalente) {
    EXPECT_EQ(TextoUsAscii("Praça São João, nº 12"), "Praca Sao Joao, n? 12");
    EXPECT_EQ(TextoUsAscii("ÁÉÍÓÚ àèìòù ÂÊÔ ãõ ç Ç ü"), "AEIOU aeiou AEO ao c C u");
    // The dash and the euro sign take three bytes each in UTF-8 but give one question mark: the
    // replacement is per character, not per byte.
    EXPECT_EQ(TextoUsAscii("açaí — 5€"), "acai ? 5?");
    // A byte that starts no UTF-8 character.
    EXPECT_EQ(TextoUsAscii(std::string("a\xff") + "b"), "a?b");
    // JSON punctuation passes through unchanged, so a whole document can be converted before it is
    // parsed.
    EXPECT_EQ(TextoUsAscii("{\"id\": 1}"), "{\"id\": 1}");
}

TEST(CodigoMetodoPagamento, NomesExatosDoParceiro) {
    // Codes 1 to 13 belong to one name each, and 0 means unknown. Unlike the key lookups, the
    // match keeps case and blanks: "Money" and " pix" both give 0.
    const std::pair<const char*, int32_t> casos[] = {
        {"money", 1},     {"credit_card", 2},  {"debit_card", 3},   {"pix", 4},
        {"pix_auto", 5},  {"meal_voucher", 6}, {"food_voucher", 7}, {"bank_transfer", 8},
        {"bank_slip", 9}, {"picpay", 10},      {"debt_book", 11},   {"online_credit_card", 12},
        {"ifood", 13},    {"Money", 0},        {"gift_card", 0},    {"", 0},
        {" pix", 0},
    };
    for (const auto& [metodo, codigo] : casos) EXPECT_EQ(CodigoMetodoPagamento(metodo), codigo) << metodo;
}

}  // namespace
}  // namespace pedivia
