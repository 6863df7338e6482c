#pragma once
// The field list by which a record names its published properties, in declaration order, with their
// types. Every generic reader and writer of records — INI sections, query rows, JSON, the SQL mappers —
// walks this list instead of holding per-record code.
//
// A record derives from TRegistro and lists its fields:
//
//     struct TCash : TRegistro {
//         Currency FchangeFor;
//         std::vector<Campo> Campos() override { return {CAMPO(FchangeFor)}; }
//     };
//
// CAMPO(FNome) publishes the member under its name without the leading "F" ("changeFor"); campo("nome",
// membro) names it freely. A nested record is a std::unique_ptr<T> (absent = no object) and a list a
// std::vector<std::unique_ptr<T>>, with T a TRegistro.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/currency.h"
#include "common/data_hora.h"

namespace pedivia {

class TRegistro;

enum class TipoCampo {
    Inteiro,
    Inteiro64,
    Texto,
    Moeda,
    Booleano,
    Real,
    Data,
    DataHora,
    Registro,
    Lista,
    Nulo
};

// A nested record that may be absent.
struct RefRegistro {
    std::function<TRegistro*()> obter;  // nullptr when absent
    std::function<TRegistro&()> criar;  // a new empty record in place of any old one
    std::function<void()> limpar;       // back to absent
};

// A list of records.
struct RefLista {
    std::function<size_t()> tamanho;
    std::function<TRegistro&(size_t)> item;
    std::function<TRegistro&()> adicionar;  // appends a new empty record
    std::function<void()> limpar;
};

// A field that always reads as nothing and writes as null (a reference to a service object).
struct RefNula {};

using RefCampo = std::variant<int32_t*, int64_t*, std::string*, Currency*, bool*, double*, TDate*, TDateTime*,
                              RefRegistro, RefLista, RefNula>;

struct Campo {
    std::string nome;  // the published name
    RefCampo ref;
    bool chave = false;  // marked as the record's key for the record mapper (printers/orm_atributos.h)

    TipoCampo Tipo() const { return static_cast<TipoCampo>(ref.index()); }
};

class TRegistro {
public:
    virtual ~TRegistro() = default;

    // The published properties in declaration order, bound to this instance.
    virtual std::vector<Campo> Campos() = 0;
    // The fields in the order their JSON form lists them; the published order unless a record says
    // otherwise.
    virtual std::vector<Campo> CamposJson() { return Campos(); }
};

// The published field of that name, without regard to case; nullptr when there is none.
const Campo* BuscarCampo(const std::vector<Campo>& campos, std::string_view nome);

// "FDisplayId" → "DisplayId": the published name of a member named with the field prefix.
constexpr std::string_view NomePublicado(std::string_view membro) {
    return (!membro.empty() && membro[0] == 'F') ? membro.substr(1) : membro;
}

inline Campo campo(std::string nome, int32_t& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, int64_t& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, std::string& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, Currency& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, bool& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, double& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, TDate& v) {
    return {std::move(nome), &v};
}
inline Campo campo(std::string nome, TDateTime& v) {
    return {std::move(nome), &v};
}

template <class T>
Campo campo(std::string nome, std::unique_ptr<T>& p) {
    static_assert(std::is_base_of_v<TRegistro, T>);
    RefRegistro r{
        [&p]() -> TRegistro* { return p.get(); },
        [&p]() -> TRegistro& {
            p = std::make_unique<T>();
            return *p;
        },
        [&p]() { p.reset(); },
    };
    return {std::move(nome), std::move(r)};
}

template <class T>
Campo campo(std::string nome, std::vector<std::unique_ptr<T>>& v) {
    static_assert(std::is_base_of_v<TRegistro, T>);
    RefLista r{
        [&v]() { return v.size(); },
        [&v](size_t i) -> TRegistro& { return *v.at(i); },
        [&v]() -> TRegistro& { return *v.emplace_back(std::make_unique<T>()); },
        [&v]() { v.clear(); },
    };
    return {std::move(nome), std::move(r)};
}

inline Campo campoNulo(std::string nome) {
    return {std::move(nome), RefNula{}};
}

}  // namespace pedivia

#define CAMPO(membro) ::pedivia::campo(std::string(::pedivia::NomePublicado(#membro)), membro)
