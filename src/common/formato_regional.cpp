#include "common/formato_regional.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace pedivia::regional {

std::string DataCurta(TDateTime valor) {
    return FormatarDataHora(FormatoDataCurta, valor);
}

std::string DataHora(TDateTime valor) {
    return FormatarDataHora("dd/mm/yyyy hh:nn:ss", valor);
}

std::optional<TDateTime> LerDataCurta(std::string_view t) {
    int d, m, a, h = 0, mi = 0, s = 0;
    std::string texto(t);
    int lidos = std::sscanf(texto.c_str(), "%d/%d/%d %d:%d:%d", &d, &m, &a, &h, &mi, &s);
    // Three fields are a bare date, five or six add a time; four means an hour without minutes.
    if (lidos < 3 || lidos == 4) return std::nullopt;
    try {
        return TDateTime::Codificar(a, m, d, h, mi, s);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

std::string Numero(Currency valor, int casas) {
    return valor.Formatar(casas, SeparadorDecimal);
}

std::string NumeroMilhar(Currency valor, int casas) {
    std::string texto = valor.Formatar(casas, SeparadorDecimal);
    size_t inicio = texto[0] == '-' ? 1 : 0;
    size_t fim = texto.find(SeparadorDecimal);
    if (fim == std::string::npos) fim = texto.size();
    // Going right to left keeps the positions still to visit valid: "1234567,50" becomes
    // "1234.567,50", then "1.234.567,50". Starting after the sign avoids "-.123".
    for (size_t pos = fim; pos > inicio + 3; pos -= 3) texto.insert(pos - 3, 1, SeparadorMilhar);
    return texto;
}

std::string Real(double valor) {
    // A whole number, as most quantities are, reads the same as "%.15g" prints it, without the
    // formatting of a floating-point number.
    if (valor == static_cast<double>(static_cast<int64_t>(valor)) && valor > -1e15 && valor < 1e15 &&
        !(valor == 0 && std::signbit(valor)))
        return std::to_string(static_cast<int64_t>(valor));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", valor);
    std::string texto(buf);
    for (char& c : texto)
        if (c == '.') c = SeparadorDecimal;
    return texto;
}

}  // namespace pedivia::regional
