#pragma once
// The regional formats of a Brazilian installation, in one place: short dates "dd/mm/yyyy", decimal
// comma, full stop between thousands.
#include <optional>
#include <string>
#include <string_view>

#include "common/currency.h"
#include "common/data_hora.h"

namespace pedivia::regional {

inline constexpr char SeparadorDecimal = ',';
inline constexpr char SeparadorMilhar = '.';
inline constexpr std::string_view FormatoDataCurta = "dd/mm/yyyy";
inline constexpr std::string_view FormatoHora = "hh:nn:ss";

std::string DataCurta(TDateTime valor);                         // "22/12/2026"
std::string DataHora(TDateTime valor);                          // "22/12/2026 14:05:09"
std::optional<TDateTime> LerDataCurta(std::string_view texto);  // "dd/mm/yyyy" [hh:nn[:ss]]

// Decimal comma, `casas` places, no thousands separator ("1234,50").
std::string Numero(Currency valor, int casas = 2);
// Decimal comma and thousands separator ("1.234,50").
std::string NumeroMilhar(Currency valor, int casas = 2);
// A floating-point value with the decimal comma and only the decimals needed ("2,5", "3").
std::string Real(double valor);

}  // namespace pedivia::regional
