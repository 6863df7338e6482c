#pragma once
// The two marks by which a record tells the record mapper (TORMSQL, TORMRTTI, TDAO) where it is stored,
// declared beside its fields:
//
//     class TImpressora : public TRegistro {
//     public:
//         static constexpr Tabela AtributoTabela{"IMPRESSORA"};
//         int32_t FId = 0;
//         std::string FDescricao;
//         std::vector<Campo> Campos() override { return {Pk(CAMPO(FId)), CAMPO(FDescricao)}; }
//     };
#include <concepts>
#include <string_view>
#include <type_traits>

#include "common/registro.h"

namespace pedivia {

// The table a record class is stored in.
class Tabela {
public:
    constexpr explicit Tabela(std::string_view pName) : FName(pName) {}
    constexpr std::string_view Name() const { return FName; }

private:
    std::string_view FName;
};

// Marks a published field as (part of) the record's key.
inline Campo Pk(Campo campo) {
    campo.chave = true;
    return campo;
}

// A record class that declares its table.
template <class T>
concept RegistroComTabela = requires {
    { T::AtributoTabela } -> std::convertible_to<const Tabela&>;
};

}  // namespace pedivia
