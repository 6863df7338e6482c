/*
 * Checks how JSON text is turned into records and back, using a small order with a nested object
 * and a list. Most of the rules sit in one table: each row is parsed, then either written back and
 * compared as text, expected to give no record, or expected to fail with a given message. Expected
 * texts are made by editing the written form of an empty record, so a row states just the keys
 * that differ. Separate tests cover the escaping of the two output forms.
 */
#include "common/json_registro.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pedivia {
namespace {

// A record describes itself through Campos, which the reader and writer both go by. The JSON key
// is the member name without its F and with a lower-case first letter, so FMode is "mode"; reading
// ignores the case of keys.
struct TEntregaTeste : TRegistro {
    std::string FMode;
    std::vector<Campo> Campos() override { return {CAMPO(FMode)}; }
};

struct TItemTeste : TRegistro {
    std::string FName;
    Currency FPrice;
    std::vector<Campo> Campos() override { return {CAMPO(FName), CAMPO(FPrice)}; }
};

struct TPedidoTeste : TRegistro {
    // Also takes a JSON number, kept as its text: 1234 gives "1234". An object here is an error.
    std::string FDisplayId;
    // 2.0 is accepted as 2, but 1.5 fails, and so does 3000000000, which is above the int32_t
    // maximum of 2147483647.
    int32_t FQuantity = 0;
    // Holds four decimals, so 0.00015 is rounded to 0.0002. Numeric text is accepted too, but
    // "NaN" and amounts out of range such as 1e20 fail.
    Currency FValue;
    // A number other than zero reads as true, so 20.5 is true; the words true and false are
    // accepted as text in either case, while other words fail.
    bool FPrepaid = false;
    double FLatitude = 0;
    // Written in UTC with milliseconds. Text with an offset is converted, which can change the
    // day: 22:30:00.5 at -03:00 on May 9 becomes 01:30:00.500Z on May 10.
    TDateTime FCreatedAt;
    // Travels as a count of days from 1899-12-30, so 45356 is 2024-03-05. The highest value in the
    // table, 2958465, is 9999-12-31; -700000 falls before year 1 and fails.
    TDate FDia;
    // Stays null when the key is missing or null, and is then written as null; an object creates
    // the record, an array is an error.
    std::unique_ptr<TEntregaTeste> FDelivery;
    // The list owns its records and keeps the order of the JSON array. One bad element makes the
    // whole read fail, so no half-filled order is returned.
    std::vector<std::unique_ptr<TItemTeste>> FItems;

    // The order here is the order of the written keys, which the text comparisons depend on. The
    // campoNulo entry ignores what is read and is written as null.
    std::vector<Campo> Campos() override {
        return {CAMPO(FDisplayId), CAMPO(FQuantity), CAMPO(FValue),    CAMPO(FPrepaid), CAMPO(FLatitude),
                CAMPO(FCreatedAt), CAMPO(FDia),      CAMPO(FDelivery), CAMPO(FItems),   campoNulo("DM")};
    }
};

// An empty record as the writer gives it.
const std::string Vazio =
    R"({"displayId":"","quantity":0,"value":0,"prepaid":false,"latitude":0,)"
    R"("createdAt":"1899-12-30T00:00:00.000Z","dia":0,"delivery":null,"items":[],"dM":null})";

// The end of the value that starts at `i` of a compact JSON text.
size_t FimDoValor(const std::string& s, size_t i) {
    int nivel = 0;
    bool texto = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (texto) {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                texto = false;
        } else if (c == '"') {
            texto = true;
        } else if (c == '{' || c == '[') {
            // Inside a nested value commas and closing brackets belong to it, so depth is counted
            // and they end the value just at depth zero. For the items value "[]", the scan goes
            // to depth one and back, then stops at the comma behind it.
            ++nivel;
        } else if ((c == '}' || c == ']' || c == ',') && nivel == 0) {
            break;
        } else if (c == '}' || c == ']') {
            --nivel;
        }
    }
    return i;
}

// The empty record's written form with the given keys holding other values.
std::string Com(std::initializer_list<std::pair<std::string, std::string>> valores) {
    // Works on a copy of the empty record. For {"quantity", "3"} it finds the marker "quantity":,
    // measures the 0 behind it and puts 3 in its place.
    std::string s = Vazio;
    for (const auto& [chave, valor] : valores) {
        const std::string marca = "\"" + chave + "\":";
        // The key must be present in the record exactly as written; a failed find would yield a
        // meaningless position.
        const size_t inicio = s.find(marca) + marca.size();
        s.replace(inicio, FimDoValor(s, inicio) - inicio, valor);
    }
    return s;
}

struct Caso {
    const char* nome;
    std::string entrada;
    // Nenhum means a null pointer without an error, as for blank text or a top-level null; Erro
    // means an exception.
    enum { Registro, Nenhum, Erro } resultado;
    std::string esperado;  // the record written back, or a part of the error message
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in place of a dump of
// the object's bytes.
void PrintTo(const Caso& caso, std::ostream* os) {
    *os << caso.nome;
}

// The rows call Com, which copies Vazio. Objects of one source file are initialised in order of
// definition, so Vazio must stay above this table.
const Caso Casos[] = {
    {"texto vazio", "", Caso::Nenhum, ""},
    {"so espacos", "  \r\n", Caso::Nenhum, ""},
    {"null no topo", "null", Caso::Nenhum, ""},
    {"lista no topo", "[]", Caso::Erro, "The input value is not a valid Object"},
    {"numero no topo", "42", Caso::Erro, "The input value is not a valid Object"},
    {"texto no topo", "\"x\"", Caso::Erro, "The input value is not a valid Object"},
    {"json malformado", "{\"displayId\":", Caso::Erro, "The input value is not a valid Object"},
    {"objeto vazio", "{}", Caso::Registro, Vazio},
    {"caixa da chave", R"({"DISPLAYID":"42","Quantity":3})", Caso::Registro,
     Com({{"displayId", R"("42")"}, {"quantity", "3"}})},
    {"chave desconhecida ignorada", R"({"type":"x","extra":{"a":[1,{"b":null}]},"displayId":"7"})",
     Caso::Registro, Com({{"displayId", R"("7")"}})},
    {"membro null deixa vazio",
     R"({"displayId":null,"quantity":null,"delivery":null,"items":null,"createdAt":null})", Caso::Registro,
     Vazio},
    {"numero com e sem decimais", R"({"quantity":2.0,"value":10,"latitude":-23})", Caso::Registro,
     Com({{"quantity", "2"}, {"value", "10"}, {"latitude", "-23"}})},
    {"moeda exata pelo texto", R"({"value":0.00015})", Caso::Registro, Com({{"value", "0.0002"}})},
    {"moeda com quatro casas", R"({"value":1234.5678})", Caso::Registro, Com({{"value", "1234.5678"}})},
    {"moeda em texto", R"({"value":"19.9"})", Caso::Registro, Com({{"value", "19.9"}})},
    {"numero em campo texto", R"({"displayId":1234})", Caso::Registro, Com({{"displayId", R"("1234")"}})},
    {"data hora utc com fracao", R"({"createdAt":"2024-05-10T01:30:00.000Z"})", Caso::Registro,
     Com({{"createdAt", R"("2024-05-10T01:30:00.000Z")"}})},
    {"data hora com fuso vira utc", R"({"createdAt":"2024-05-09T22:30:00.5-03:00"})", Caso::Registro,
     Com({{"createdAt", R"("2024-05-10T01:30:00.500Z")"}})},
    {"data como numero de dias", R"({"dia":45356})", Caso::Registro, Com({{"dia", "45356"}})},
    {"objeto aninhado", R"({"delivery":{"MODE":"DEFAULT","x":1}})", Caso::Registro,
     Com({{"delivery", R"({"mode":"DEFAULT"})"}})},
    {"lista em ordem", R"({"items":[{"name":"A","price":1.5},{"name":"B"}]})", Caso::Registro,
     Com({{"items", R"([{"name":"A","price":1.5},{"name":"B","price":0}])"}})},
    {"campo nulo ignora o valor", R"({"dM":{"a":1}})", Caso::Registro, Vazio},
    {"inteiro com fracao falha", R"({"quantity":1.5})", Caso::Erro, "'1.5' is not a valid integer value"},
    {"inteiro fora da faixa falha", R"({"quantity":3000000000})", Caso::Erro, "is not a valid integer value"},
    {"texto em inteiro falha", R"({"quantity":"abc"})", Caso::Erro, "'abc' is not a valid integer value"},
    {"numero em booleano", R"({"prepaid":20.5})", Caso::Registro, Com({{"prepaid", "true"}})},
    {"zero em booleano", R"({"prepaid":0})", Caso::Registro, Vazio},
    {"texto em booleano falha", R"({"prepaid":"sim"})", Caso::Erro, "'sim' is not a valid boolean value"},
    {"true em texto", R"({"prepaid":"true"})", Caso::Registro, Com({{"prepaid", "true"}})},
    {"FALSE em texto", R"({"prepaid":"FALSE"})", Caso::Registro, Vazio},
    {"data enorme falha", R"({"createdAt":1e300})", Caso::Erro, "'1e300' is not a valid date and time"},
    {"data antes do ano 1 falha", R"({"dia":-700000})", Caso::Erro, "is not a valid date"},
    {"data no fim do calendario", R"({"dia":2958465})", Caso::Registro, Com({{"dia", "2958465"}})},
    {"NaN em texto na moeda falha", R"({"value":"NaN"})", Caso::Erro,
     "'NaN' is not a valid floating point value"},
    {"moeda alem do limite falha", R"({"value":1e20})", Caso::Erro,
     "'1e20' is not a valid floating point value"},
    {"data invalida falha", R"({"createdAt":"10/05/2024"})", Caso::Erro,
     "'10/05/2024' is not a valid date and time"},
    {"lista onde cabe objeto falha", R"({"delivery":[]})", Caso::Erro, "an array is not a valid value"},
    {"objeto onde cabe lista falha", R"({"items":{"name":"A"}})", Caso::Erro,
     "an object is not a valid value"},
    {"objeto em campo texto falha", R"({"displayId":{}})", Caso::Erro, "an object is not a valid value"},
    {"erro no fim de uma lista falha tudo", R"({"displayId":"1","items":[{"name":"A"},{"price":"x"}]})",
     Caso::Erro, "'x' is not a valid floating point value"},
    {"valor simples na lista falha", R"({"items":[1]})", Caso::Erro, "'1' is not a valid object"},
};

class RegraJson : public testing::TestWithParam<Caso> {};

TEST_P(RegraJson, LeEEscreve) {
    const Caso& caso = GetParam();
    switch (caso.resultado) {
        case Caso::Nenhum:
            EXPECT_EQ(FromJsonString<TPedidoTeste>(caso.entrada), nullptr);
            break;
        // The braces give registro its own scope; without them the jump to the next case label
        // would cross its initialisation and not compile.
        case Caso::Registro: {
            auto registro = FromJsonString<TPedidoTeste>(caso.entrada);
            ASSERT_NE(registro, nullptr);
            EXPECT_EQ(ToJsonString(*registro), caso.esperado);
            break;
        }
        case Caso::Erro:
            try {
                FromJsonString<TPedidoTeste>(caso.entrada);
                FAIL() << "deveria falhar";
            } catch (const EJsonRegistro& e) {
                // A partial match, so the message may carry more text around the expected part. An
                // exception of another type is not caught here and fails the test.
                EXPECT_NE(std::string(e.what()).find(caso.esperado), std::string::npos) << e.what();
            }
            break;
    }
}

// GoogleTest allows just letters, digits and underscores in these names and requires them to be
// unique, so two case names must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Casos, RegraJson, testing::ValuesIn(Casos), [](const auto& info) {
    std::string nome = info.param.nome;
    for (char& c : nome)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return nome;
});

TEST(EscritaJson, AsciiEscapaBarraEAcentos) {
    TItemTeste item;
    // The space after \x01 ends the hex escape. The emoji lies above U+FFFF, so the ASCII form
    // needs a surrogate pair for it; the default form keeps UTF-8 and the plain slash, but still
    // escapes quotes and control characters.
    item.FName = "Açaí/\"1\"\t\x01 😀";
    EXPECT_EQ(ToJsonString(item, FormaJson::Ascii),
              R"({"name":"A\u00E7a\u00ED\/\"1\"\t\u0001 \uD83D\uDE00","price":0})");
    EXPECT_EQ(ToJsonString(item), "{\"name\":\"Açaí/\\\"1\\\"\\t\\u0001 😀\",\"price\":0}");
}

TEST(EscritaJson, FormaAsciiLeDeVolta) {
    TItemTeste item;
    item.FName = "Pão de queijo/ç";
    item.FPrice = Currency::DeTexto("7.25").value();
    auto lido = FromJsonString<TItemTeste>(ToJsonString(item, FormaJson::Ascii));
    ASSERT_NE(lido, nullptr);
    EXPECT_EQ(lido->FName, item.FName);
    EXPECT_EQ(lido->FPrice, item.FPrice);
}

}  // namespace
}  // namespace pedivia
