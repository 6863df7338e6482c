#include "common/currency.h"

#include <cmath>
#include <stdexcept>

namespace pedivia {

namespace {

// numerador / denominador rounded to the nearest integer, halves to even; denominador > 0.
__int128 DividirParaPar(__int128 numerador, __int128 denominador) {
    __int128 q = numerador / denominador;
    __int128 r = numerador % denominador;
    if (r < 0) {
        r += denominador;
        q -= 1;
    }
    __int128 dobro = 2 * r;
    if (dobro > denominador || (dobro == denominador && (q % 2 != 0))) q += 1;
    return q;
}

__int128 DividirLongeDoZero(__int128 numerador, __int128 denominador) {
    bool negativo = numerador < 0;
    __int128 a = negativo ? -numerador : numerador;
    __int128 q = (a + denominador / 2) / denominador;
    return negativo ? -q : q;
}

// The raw value of a result, when it fits.
int64_t Caber(__int128 bruto) {
    if (bruto > INT64_MAX || bruto < INT64_MIN) ValorForaDoLimite();
    return static_cast<int64_t>(bruto);
}

constexpr int64_t Potencia10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

}  // namespace

void ValorForaDoLimite() {
    throw EValorForaDoLimite("valor fora do limite do tipo monetário");
}

Currency Currency::DeDouble(double valor) {
    const double bruto = std::round(valor * Escala);
    // 2^63 itself does not fit; every double below it does.
    if (!(bruto >= -9223372036854775808.0 && bruto < 9223372036854775808.0)) ValorForaDoLimite();
    return DeBruto(static_cast<int64_t>(bruto));
}

std::optional<Currency> Currency::DeTexto(std::string_view texto) {
    size_t i = 0;
    while (i < texto.size() && texto[i] == ' ') ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) negativo = texto[i++] == '-';
    __int128 inteiro = 0;
    int digitosInteiro = 0;
    while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
        inteiro = inteiro * 10 + (texto[i++] - '0');
        if (++digitosInteiro > 15) return std::nullopt;
    }
    __int128 fracao = 0;
    int casas = 0;
    int digitosFracao = 0;
    if (i < texto.size() && (texto[i] == '.' || texto[i] == ',')) {
        ++i;
        while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
            if (casas < 18) {
                fracao = fracao * 10 + (texto[i] - '0');
                ++casas;
            }
            ++i;
            ++digitosFracao;
        }
    }
    // Exponent form ("1e-2", "2.5E3"), as JSON numbers may be written.
    int expoente = 0;
    if (i < texto.size() && (texto[i] == 'e' || texto[i] == 'E')) {
        ++i;
        bool expNegativo = false;
        if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) expNegativo = texto[i++] == '-';
        int digitos = 0;
        while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') {
            expoente = expoente * 10 + (texto[i++] - '0');
            if (++digitos > 3) return std::nullopt;
        }
        if (digitos == 0) return std::nullopt;
        if (expNegativo) expoente = -expoente;
    }
    while (i < texto.size() && texto[i] == ' ') ++i;
    if (i != texto.size() || (digitosInteiro == 0 && digitosFracao == 0)) return std::nullopt;

    // valor = (inteiro·10^casas + fracao) · 10^(expoente − casas); in ten-thousandths: · 10^(4 + expoente −
    // casas)
    __int128 mantissa = inteiro * Potencia10(casas) + fracao;
    int deslocamento = 4 + expoente - casas;
    __int128 bruto;
    if (deslocamento >= 0) {
        if (deslocamento > 18) return std::nullopt;
        bruto = mantissa * Potencia10(deslocamento);
    } else {
        if (-deslocamento > 36) return DeBruto(0);
        __int128 divisor = 1;
        for (int k = 0; k < -deslocamento; ++k) divisor *= 10;
        bruto = DividirParaPar(mantissa, divisor);
    }
    if (bruto > INT64_MAX) return std::nullopt;
    return DeBruto(static_cast<int64_t>(negativo ? -bruto : bruto));
}

std::string Currency::Formatar(int casas, char separador) const {
    if (casas < 0 || casas > 4) throw std::invalid_argument("Currency::Formatar: casas fora de 0..4");
    int64_t v = Arredondar(casas).FValor;
    bool negativo = v < 0;
    uint64_t a = negativo ? -static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    // Written from the last digit back into a buffer: amounts are formatted for every line of every
    // order, and this costs no allocation but the result's.
    char buf[32];
    char* fim = buf + sizeof buf;
    char* p = fim;
    if (casas > 0) {
        uint64_t frac = a % Escala;
        for (int k = 4; k > casas; --k) frac /= 10;
        for (int k = 0; k < casas; ++k, frac /= 10) *--p = static_cast<char>('0' + frac % 10);
        *--p = separador;
    }
    uint64_t inteiro = a / Escala;
    do {
        *--p = static_cast<char>('0' + inteiro % 10);
        inteiro /= 10;
    } while (inteiro != 0);
    if (negativo && a != 0) *--p = '-';
    return std::string(p, fim);
}

std::string Currency::ComoTexto() const {
    std::string texto = Formatar(4);
    if (texto.find('.') != std::string::npos) {
        while (texto.back() == '0') texto.pop_back();
        if (texto.back() == '.') texto.pop_back();
    }
    return texto;
}

Currency Currency::Arredondar(int casas, bool metadeParaPar) const {
    if (casas >= 4) return *this;
    if (casas < 0) throw std::invalid_argument("Currency::Arredondar: casas negativas");
    int64_t passo = Potencia10(4 - casas);
    __int128 q = metadeParaPar ? DividirParaPar(FValor, passo) : DividirLongeDoZero(FValor, passo);
    return DeBruto(Caber(q * passo));
}

Currency Currency::operator*(Currency o) const {
    return DeBruto(Caber(DividirParaPar(static_cast<__int128>(FValor) * o.FValor, Escala)));
}

Currency Currency::operator/(Currency o) const {
    if (o.FValor == 0) throw std::domain_error("Divisão por zero");
    __int128 numerador = static_cast<__int128>(FValor) * Escala;
    __int128 denominador = o.FValor;
    if (denominador < 0) {
        numerador = -numerador;
        denominador = -denominador;
    }
    return DeBruto(Caber(DividirParaPar(numerador, denominador)));
}

}  // namespace pedivia
