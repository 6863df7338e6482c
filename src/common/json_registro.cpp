#include "common/json_registro.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "common/texto.h"

namespace pedivia {

namespace {

// Used for malformed JSON as well as for a top-level value that is neither an object nor null.
constexpr const char* NaoObjeto = "The input value is not a valid Object";

// Joins several lambdas into one callable for std::visit, which picks the branch by the type held.
// Every alternative needs a branch, so adding a field type without one stops the build.
template <class... F>
struct Sobrecarga : F... {
    using F::operator()...;
};
template <class... F>
Sobrecarga(F...) -> Sobrecarga<F...>;

// One scalar JSON value; numbers keep their own text so money can be read from it exactly.
struct Escalar {
    // Tells which member below holds the value. Nulo has to stay the default, because null()
    // passes an empty Escalar.
    enum Tipo { Nulo, Booleano, Inteiro, SemSinal, Real, Texto } tipo = Nulo;
    bool booleano = false;
    int64_t inteiro = 0;
    uint64_t semSinal = 0;
    double real = 0;
    std::string texto;  // the string, or the number as written

    bool Numero() const { return tipo == Inteiro || tipo == SemSinal || tipo == Real; }
    // Gives more than message text: Atribuir stores it in string fields and ComoMoeda parses it,
    // so a decimal number must come out exactly as it was written.
    std::string Descrever() const {
        switch (tipo) {
            case Nulo:
                return "null";
            case Booleano:
                return booleano ? "true" : "false";
            case Inteiro:
                return std::to_string(inteiro);
            case SemSinal:
                return std::to_string(semSinal);
            default:
                return texto;
        }
    }
};

// Never returns, which is why callers can dereference their optional right after the check.
[[noreturn]] void NaoConverte(const Escalar& v, std::string_view tipo, const std::string& campo) {
    throw EJsonRegistro(fmt::format("'{}' is not a valid {} (field \"{}\")", v.Descrever(), tipo, campo));
}

// Converts only when the value fits exactly; otherwise the result is empty, with no rounding or
// wrapping.
template <class Inteiro>
std::optional<Inteiro> ComoInteiro(const Escalar& v) {
    using Limites = std::numeric_limits<Inteiro>;
    switch (v.tipo) {
        case Escalar::Inteiro:
            if (v.inteiro >= Limites::min() && v.inteiro <= Limites::max())
                return static_cast<Inteiro>(v.inteiro);
            return std::nullopt;
        case Escalar::SemSinal:
            // An unsigned value has no lower bound to test, and the maximum is cast to unsigned so
            // that both sides compare alike.
            if (v.semSinal <= static_cast<uint64_t>(Limites::max())) return static_cast<Inteiro>(v.semSinal);
            return std::nullopt;
        // The upper bound is the negated minimum with a strict "<", since the int64_t maximum has
        // no exact double: it would round up to 2⁶³, one past what the cast can hold.
        case Escalar::Real:
            // "2.0" is a whole number; "1.5" is not.
            if (std::trunc(v.real) == v.real && v.real >= static_cast<double>(Limites::min()) &&
                v.real < -static_cast<double>(Limites::min()))
                return static_cast<Inteiro>(v.real);
            return std::nullopt;
        case Escalar::Texto: {
            Inteiro r{};
            const char* fim = v.texto.data() + v.texto.size();
            auto [p, erro] = std::from_chars(v.texto.data(), fim, r);
            // The number must span the whole text: "12" passes, while "", " 12", "+12" and "12.0"
            // do not.
            if (erro == std::errc() && p == fim) return r;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

std::optional<double> ComoReal(const Escalar& v) {
    switch (v.tipo) {
        case Escalar::Inteiro:
            return static_cast<double>(v.inteiro);
        case Escalar::SemSinal:
            return static_cast<double>(v.semSinal);
        case Escalar::Real:
            return v.real;
        case Escalar::Texto: {
            double r = 0;
            const char* fim = v.texto.data() + v.texto.size();
            auto [p, erro] = std::from_chars(v.texto.data(), fim, r);
            // Here too the whole text must be the number, with a point as the decimal mark; "1,5"
            // is refused.
            if (erro == std::errc() && p == fim && !v.texto.empty()) return r;
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Goes through text rather than a double, because an amount such as 0.1 has no exact binary form.
// Null and booleans are no amount.
std::optional<Currency> ComoMoeda(const Escalar& v) {
    if (v.Numero() || v.tipo == Escalar::Texto) return Currency::DeTexto(v.Descrever());
    return std::nullopt;
}

// The day counts of 01/01/0001 and of the day after 31/12/9999: the calendar's range.
constexpr double PrimeiroDia = -693593, DepoisDoUltimoDia = 2958466;

// Date-times are ISO 8601 text; a number is taken as a day count within the calendar's years 1 to 9999
// (1e300 is no date). Empty text is no date.
std::optional<TDateTime> ComoDataHora(const Escalar& v) {
    if (v.tipo == Escalar::Texto) {
        // Gives the same value that Atribuir stores for a null.
        if (v.texto.empty()) return TDateTime();
        return LerISO8601(v.texto);
    }
    const auto dias = ComoReal(v);
    // Negating the "in range" test refuses NaN too, as every comparison with NaN is false.
    // Booleans end here as well, since ComoReal gives them no number.
    if (!dias || !(*dias >= PrimeiroDia && *dias < DepoisDoUltimoDia)) return std::nullopt;
    return TDateTime::DeDias(*dias);
}

// "true" and "false" as texts, in any case.
std::optional<bool> BooleanoDeTexto(const std::string& texto) {
    if (IguaisSemCaixa(texto, "true")) return true;
    if (IguaisSemCaixa(texto, "false")) return false;
    // Texts such as "1" or "yes" end here, and Atribuir reports them as an error.
    return std::nullopt;
}

// Stores one scalar in the field. Null resets the field to its zero, empty or absent state instead
// of keeping the old value. A failed conversion throws before the assignment, so that field keeps
// what it had.
void Atribuir(const Campo& campo, const Escalar& v) {
    const bool nulo = v.tipo == Escalar::Nulo;
    std::visit(Sobrecarga{
                   [&](int32_t* p) {
                       auto r = nulo ? std::optional<int32_t>(0) : ComoInteiro<int32_t>(v);
                       if (!r) NaoConverte(v, "integer value", campo.nome);
                       *p = *r;
                   },
                   [&](int64_t* p) {
                       auto r = nulo ? std::optional<int64_t>(0) : ComoInteiro<int64_t>(v);
                       if (!r) NaoConverte(v, "integer value", campo.nome);
                       *p = *r;
                   },
                   [&](std::string* p) {
                       // A text field takes any scalar: 1.50 is stored as "1.50" and true as
                       // "true".
                       if (nulo)
                           p->clear();
                       else
                           *p = v.Descrever();
                   },
                   [&](Currency* p) {
                       auto r = nulo ? std::optional<Currency>(Currency()) : ComoMoeda(v);
                       if (!r) NaoConverte(v, "floating point value", campo.nome);
                       *p = *r;
                   },
                   [&](bool* p) {
                       // A number counts as true unless it is zero: iFood sends amounts where the records
                       // keep only whether there is one ("prepaid": 20.0).
                       if (nulo)
                           *p = false;
                       else if (v.tipo == Escalar::Booleano)
                           *p = v.booleano;
                       else if (v.Numero())
                           *p = *ComoReal(v) != 0;
                       else if (auto b = v.tipo == Escalar::Texto ? BooleanoDeTexto(v.texto) : std::nullopt)
                           *p = *b;
                       else
                           NaoConverte(v, "boolean value", campo.nome);
                   },
                   [&](double* p) {
                       auto r = nulo ? std::optional<double>(0) : ComoReal(v);
                       if (!r) NaoConverte(v, "floating point value", campo.nome);
                       *p = *r;
                   },
                   [&](TDate* p) {
                       auto r = nulo ? std::optional<TDateTime>(TDateTime()) : ComoDataHora(v);
                       if (!r) NaoConverte(v, "date", campo.nome);
                       *p = TDate(*r);
                   },
                   [&](TDateTime* p) {
                       auto r = nulo ? std::optional<TDateTime>(TDateTime()) : ComoDataHora(v);
                       if (!r) NaoConverte(v, "date and time", campo.nome);
                       *p = *r;
                   },
                   [&](const RefRegistro& r) {
                       // Real objects and arrays come in through start_object and start_array, so
                       // only null is valid here, and it empties the child.
                       if (!nulo) NaoConverte(v, "object", campo.nome);
                       r.limpar();
                   },
                   [&](const RefLista& l) {
                       if (!nulo) NaoConverte(v, "array", campo.nome);
                       l.limpar();
                   },
                   [&](const RefNula&) {},
               },
               campo.ref);
}

// Fills a record from the parser's events, keeping one level per open object or array.
class TLeitorRegistro : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit TLeitorRegistro(TRegistro& raiz) : FRaiz(raiz) {}

    bool Nulo() const { return FNulo; }

    bool null() override { return Valor({}); }
    bool boolean(bool b) override {
        Escalar v;
        v.tipo = Escalar::Booleano;
        v.booleano = b;
        return Valor(v);
    }
    bool number_integer(number_integer_t n) override {
        Escalar v;
        v.tipo = Escalar::Inteiro;
        v.inteiro = n;
        return Valor(v);
    }
    bool number_unsigned(number_unsigned_t n) override {
        Escalar v;
        v.tipo = Escalar::SemSinal;
        v.semSinal = n;
        return Valor(v);
    }
    bool number_float(number_float_t n, const string_t& texto) override {
        Escalar v;
        v.tipo = Escalar::Real;
        v.real = n;
        // Keeps the digits as written, since the double in real may already have lost some.
        v.texto = texto;
        return Valor(v);
    }
    bool string(string_t& s) override {
        Escalar v;
        v.tipo = Escalar::Texto;
        // The parser lets the handler take over its string, so the text moves without a copy.
        v.texto = std::move(s);
        return Valor(v);
    }
    bool binary(binary_t&) override { throw EJsonRegistro(NaoObjeto); }

    // Decides by the innermost open level where the new object goes: the root record, a new list
    // item, a child record or a part to be skipped.
    bool start_object(std::size_t) override {
        if (FNiveis.empty()) {
            if (FIniciado) throw EJsonRegistro(NaoObjeto);
            FIniciado = true;
            AbrirRegistro(FRaiz);
            return true;
        }
        Nivel& n = FNiveis.back();
        switch (n.tipo) {
            case Nivel::Ignorado:
                // Inside a skipped part only the depth matters; Fechar counts it down again.
                ++n.profundidade;
                break;
            case Nivel::Lista:
                // AbrirRegistro and Ignorar push onto FNiveis and may move its elements, so n must
                // not be used after either call.
                AbrirRegistro(n.lista.adicionar());
                break;
            case Nivel::Objeto: {
                const Campo* c = n.Atual();
                // An unknown key is no error: its whole object is skipped, nested content
                // included.
                if (!c || c->Tipo() == TipoCampo::Nulo)
                    Ignorar();
                else if (auto* r = std::get_if<RefRegistro>(&c->ref))
                    AbrirRegistro(r->criar());
                else
                    throw EJsonRegistro(
                        fmt::format("an object is not a valid value (field \"{}\")", c->nome));
                break;
            }
        }
        return true;
    }

    bool key(string_t& chave) override {
        Nivel& n = FNiveis.back();
        // An unknown key sets -1, which makes the value that follows be dropped. Keys inside a
        // skipped part are not looked up.
        if (n.tipo == Nivel::Objeto) n.atual = IndiceCampo(n.campos, chave);
        return true;
    }

    bool end_object() override { return Fechar(); }

    bool start_array(std::size_t) override {
        if (FNiveis.empty()) throw EJsonRegistro(NaoObjeto);
        Nivel& n = FNiveis.back();
        switch (n.tipo) {
            case Nivel::Ignorado:
                ++n.profundidade;
                break;
            case Nivel::Lista:
                throw EJsonRegistro(fmt::format("an array is not a valid list item (field \"{}\")", n.nome));
            case Nivel::Objeto: {
                const Campo* c = n.Atual();
                if (!c || c->Tipo() == TipoCampo::Nulo) {
                    Ignorar();
                } else if (auto* l = std::get_if<RefLista>(&c->ref)) {
                    // Emptied before the items arrive, so an array replaces the old list; when a
                    // key is repeated, its last array remains.
                    l->limpar();
                    Nivel lista;
                    lista.tipo = Nivel::Lista;
                    lista.lista = *l;
                    lista.nome = c->nome;
                    FNiveis.push_back(std::move(lista));
                } else {
                    throw EJsonRegistro(fmt::format("an array is not a valid value (field \"{}\")", c->nome));
                }
                break;
            }
        }
        return true;
    }

    bool end_array() override { return Fechar(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        throw EJsonRegistro(NaoObjeto);
    }

private:
    struct Nivel {
        enum Tipo { Objeto, Lista, Ignorado } tipo = Objeto;
        std::vector<Campo> campos;  // Objeto: the record's fields
        int atual = -1;             // Objeto: the field of the current key; -1 for an unknown key
        RefLista lista;             // Lista
        std::string nome;           // Lista: the field, for messages
        int profundidade = 0;       // Ignorado: containers still open

        const Campo* Atual() const { return atual < 0 ? nullptr : &campos[atual]; }
    };

    static int IndiceCampo(const std::vector<Campo>& campos, std::string_view chave) {
        const Campo* c = BuscarCampo(campos, chave);
        // The subtraction relies on BuscarCampo returning a pointer into this same vector.
        return c ? static_cast<int>(c - campos.data()) : -1;
    }

    // Routes a scalar by the innermost level: dropped in a skipped part, refused in a list unless
    // null, and assigned in an object when its key is known.
    bool Valor(const Escalar& v) {
        if (FNiveis.empty()) {
            // Only a top-level null is accepted: it means no record.
            if (FIniciado || v.tipo != Escalar::Nulo) throw EJsonRegistro(NaoObjeto);
            // With FNulo set, LerJsonRegistro returns false and the record stays untouched.
            FIniciado = FNulo = true;
            return true;
        }
        const Nivel& n = FNiveis.back();
        switch (n.tipo) {
            case Nivel::Ignorado:
                break;
            case Nivel::Lista:
                // A null item is passed over without adding a record, so [null, {}] gives a list
                // of one.
                if (v.tipo != Escalar::Nulo) NaoConverte(v, "object", n.nome);
                break;
            case Nivel::Objeto:
                if (const Campo* c = n.Atual()) Atribuir(*c, v);
                break;
        }
        return true;
    }

    void AbrirRegistro(TRegistro& registro) {
        Nivel n;
        n.tipo = Nivel::Objeto;
        // The fields refer to this very instance. Nothing is cleared here, so a field missing from
        // the JSON keeps its present value.
        n.campos = registro.CamposJson();
        FNiveis.push_back(std::move(n));
    }

    void Ignorar() {
        Nivel n;
        n.tipo = Nivel::Ignorado;
        // Counts the container just opened. For an unknown key holding {"a":[1]} the depth runs 1,
        // 2, 1, 0, and the level is removed at 0.
        n.profundidade = 1;
        FNiveis.push_back(std::move(n));
    }

    bool Fechar() {
        Nivel& n = FNiveis.back();
        // Only a skipped level can stay open after a closing bracket; an object or list level goes
        // with its own.
        if (n.tipo == Nivel::Ignorado && --n.profundidade > 0) return true;
        FNiveis.pop_back();
        return true;
    }

    TRegistro& FRaiz;
    std::vector<Nivel> FNiveis;
    bool FIniciado = false;
    bool FNulo = false;
};

// Four digits are a minimum width, not a limit, so a code above 0xFFFF must be split by the caller
// first.
void EscreverUnicode(std::string& s, uint32_t codigo) {
    s += fmt::format("\\u{:04X}", codigo);
}

void EscreverTexto(std::string& s, std::string_view t, FormaJson forma) {
    const bool ascii = forma == FormaJson::Ascii;
    s += '"';
    for (size_t i = 0; i < t.size();) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        switch (c) {
            case '"':
                s += "\\\"";
                break;
            case '\\':
                s += "\\\\";
                break;
            case '\b':
                s += "\\b";
                break;
            case '\t':
                s += "\\t";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\f':
                s += "\\f";
                break;
            case '\r':
                s += "\\r";
                break;
            case '/':
                s += ascii ? "\\/" : "/";
                break;
            default:
                if (c < 0x20) {
                    EscreverUnicode(s, c);
                } else if (c < 0x80 || !ascii) {
                    // Copying byte by byte is enough for UTF-8, since every byte of a multi-byte
                    // character is 0x80 or above and matches none of the cases.
                    s += static_cast<char>(c);
                } else {
                    // A stray byte stands for itself.
                    const TCaractereUtf8 caractere = LerCaractereUtf8(t, i);
                    uint32_t codigo = caractere.codigo;
                    if (codigo > 0xFFFF) {
                        codigo -= 0x10000;
                        EscreverUnicode(s, 0xD800 + (codigo >> 10));
                        EscreverUnicode(s, 0xDC00 + (codigo & 0x3FF));
                    } else {
                        EscreverUnicode(s, codigo);
                    }
                    // Moves past the whole character; the continue then skips the single-byte step
                    // at the end of the loop.
                    i += caractere.tamanho;
                    continue;
                }
        }
        ++i;
    }
    s += '"';
}

// Lowers only an initial ASCII capital: "OrderId" becomes "orderId".
std::string ChaveJson(std::string nome) {
    if (!nome.empty() && nome[0] >= 'A' && nome[0] <= 'Z') nome[0] = static_cast<char>(nome[0] - 'A' + 'a');
    return nome;
}

// JSON has no form for NaN or infinity, so they are written as null.
std::string Numero(double v) {
    return std::isfinite(v) ? fmt::format("{}", v) : "null";
}

// Declared ahead because EscreverCampo and EscreverRegistro call each other for nested records.
void EscreverRegistro(std::string& s, TRegistro& registro, FormaJson forma);

// A TDate goes out as a day count and a TDateTime as ISO 8601 text; ComoDataHora accepts both
// kinds when reading.
void EscreverCampo(std::string& s, const Campo& campo, FormaJson forma) {
    std::visit(Sobrecarga{
                   [&](int32_t* p) { s += std::to_string(*p); },
                   [&](int64_t* p) { s += std::to_string(*p); },
                   [&](std::string* p) { EscreverTexto(s, *p, forma); },
                   [&](Currency* p) { s += p->ComoTexto(); },
                   [&](bool* p) { s += *p ? "true" : "false"; },
                   [&](double* p) { s += Numero(*p); },
                   [&](TDate* p) { s += Numero(p->Dias()); },
                   [&](TDateTime* p) { EscreverTexto(s, EscreverISO8601(*p), forma); },
                   [&](const RefRegistro& r) {
                       if (TRegistro* filho = r.obter())
                           EscreverRegistro(s, *filho, forma);
                       else
                           s += "null";
                   },
                   [&](const RefLista& l) {
                       s += '[';
                       for (size_t i = 0; i < l.tamanho(); ++i) {
                           if (i) s += ',';
                           EscreverRegistro(s, l.item(i), forma);
                       }
                       s += ']';
                   },
                   [&](const RefNula&) { s += "null"; },
               },
               campo.ref);
}

// Writes every field of the list, including zero, empty and absent ones, in the order CamposJson
// gives.
void EscreverRegistro(std::string& s, TRegistro& registro, FormaJson forma) {
    s += '{';
    bool primeiro = true;
    for (const Campo& campo : registro.CamposJson()) {
        if (!primeiro) s += ',';
        primeiro = false;
        EscreverTexto(s, ChaveJson(campo.nome), forma);
        s += ':';
        EscreverCampo(s, campo, forma);
    }
    s += '}';
}

// These four characters are the whitespace JSON allows between tokens.
bool Vazio(std::string_view texto) {
    return texto.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

// Returns false, with the record untouched, for blank text and for a lone null; malformed input
// throws EJsonRegistro.
bool LerJsonRegistro(std::string_view texto, TRegistro& registro) {
    // Without this test the parser would report blank text as a syntax error, and the call would
    // throw.
    if (Vazio(texto)) return false;
    TLeitorRegistro leitor(registro);
    // The result can be ignored because the reader's handlers either return true or throw.
    nlohmann::json::sax_parse(texto.begin(), texto.end(), &leitor);
    return !leitor.Nulo();
}

std::string ToJsonString(const TRegistro& registro, FormaJson forma) {
    std::string s;
    // The field list binds to the instance for reading and writing alike; writing only reads it.
    EscreverRegistro(s, const_cast<TRegistro&>(registro), forma);
    return s;
}

// The result includes the surrounding quotes, so it can be placed in a JSON document as a complete
// value.
std::string TextoJson(std::string_view texto, FormaJson forma) {
    std::string s;
    EscreverTexto(s, texto, forma);
    return s;
}

}  // namespace pedivia
