/*
 * Handles text as UTF-8 bytes, with no locale and no state that changes. LerCaractereUtf8 decodes
 * one character and reports its length; the accent and one-line functions walk a text by adding
 * that length, which is at least 1 even for a broken byte, so their loops end. The case and
 * trimming functions look at single bytes, and PrimeirosCaracteres finds where characters start
 * without decoding them.
 */
#include "common/texto.h"

#include <cstdint>

namespace pedivia {

namespace {

// Base letters of U+00C0 … U+00FF; 0 where the character is not an accented letter (Æ, Ð, ×, Ø, Þ, ß …).
constexpr char BaseLatin1[64] = {
    'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',  // C0-CF
    0,   'N', 'O', 'O', 'O', 'O', 'O', 0,   0,   'U', 'U', 'U', 'U', 'Y', 0,   0,    // D0-DF
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // E0-EF
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,   0,   'u', 'u', 'u', 'u', 'y', 0,   'y',  // F0-FF
};

bool Continuacao(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

// The caller must keep i below the text's size, as texto[i] is read unchecked. A bad or cut-off
// sequence comes back as its first byte alone, with length 1 and valido false, so reading resumes
// at the next byte.
TCaractereUtf8 LerCaractereUtf8(std::string_view texto, size_t i) {
    const auto b = static_cast<unsigned char>(texto[i]);
    if (b < 0x80) return {b, 1, true};
    const size_t tamanho = b >= 0xF0 && b < 0xF8   ? 4
                           : b >= 0xE0 && b < 0xF0 ? 3
                           : b >= 0xC2 && b < 0xE0 ? 2
                                                   : 0;
    if (tamanho == 0 || i + tamanho > texto.size()) return {b, 1, false};
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9, 0xC3 gives 3, then (3 << 6) | 0x29 is 0xE9.
    char32_t codigo = b & (0x7F >> tamanho);
    for (size_t k = 1; k < tamanho; ++k) {
        const auto c = static_cast<unsigned char>(texto[i + k]);
        if (!Continuacao(c)) return {b, 1, false};
        codigo = (codigo << 6) | (c & 0x3F);
    }
    return {codigo, tamanho, true};
}

std::string EscreverUtf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string RemoverAcentos(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(texto, i);
        const char32_t p = c.codigo;
        // valido matters here: a lone byte 0xE9 also has codigo 0xE9, but is copied unchanged. A
        // decoded U+00E9 takes index 0x29 and becomes 'e'.
        if (c.valido && p >= 0xC0 && p <= 0xFF && BaseLatin1[p - 0xC0]) {
            resultado += BaseLatin1[p - 0xC0];
        } else if (!(c.valido && p >= 0x300 && p <= 0x36F)) {  // combining marks are dropped
            resultado.append(texto.substr(i, c.tamanho));
        }
        i += c.tamanho;
    }
    return resultado;
}

std::string TiraAcentos(std::string_view texto) {
    const std::string semAcentos = RemoverAcentos(texto);
    std::string resultado;
    resultado.reserve(semAcentos.size());
    for (size_t i = 0; i < semAcentos.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(semAcentos, i);
        // One blank per character, not per byte: a three-byte euro sign gives a single blank,
        // while each broken byte gives its own.
        resultado += (c.valido && c.codigo >= 32 && c.codigo <= 126) ? static_cast<char>(c.codigo) : ' ';
        i += c.tamanho;
    }
    return resultado;
}

// With n = 2, "ação" gives the three bytes of "aç"; a text with fewer than n characters comes back
// whole.
std::string PrimeirosCaracteres(std::string_view texto, size_t n) {
    size_t pos = 0;
    for (size_t contados = 0; pos < texto.size() && contados < n; ++contados) {
        ++pos;
        // Continuation bytes belong to the character just started.
        while (pos < texto.size() && Continuacao(static_cast<unsigned char>(texto[pos]))) ++pos;
    }
    return std::string(texto.substr(0, pos));
}

std::string TextoDeUmaLinha(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size());
    auto simples = [](unsigned char b) { return b >= 0x20 && b < 0x7F; };
    for (size_t i = 0; i < texto.size();) {
        // Plain printable ASCII, most of every log line, goes across a run at a time, undecoded.
        size_t fim = i;
        while (fim < texto.size() && simples(static_cast<unsigned char>(texto[fim]))) ++fim;
        if (fim > i) {
            resultado.append(texto.substr(i, fim - i));
            i = fim;
            continue;
        }
        const TCaractereUtf8 c = LerCaractereUtf8(texto, i);
        const char32_t p = c.codigo;
        // A broken byte is judged by its own value: a lone 0x85 becomes a blank, a lone 0xE9 is
        // kept.
        const bool controle = p < 0x20 || p == 0x7F || (p >= 0x80 && p <= 0x9F) || p == 0x2028 || p == 0x2029;
        if (controle)
            resultado += ' ';
        else
            resultado.append(texto.substr(i, c.tamanho));
        i += c.tamanho;
    }
    return resultado;
}

std::string MaiusculasAscii(std::string_view texto) {
    std::string r(texto);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string Aparar(std::string_view texto) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, and
    // accented letters at the ends would be trimmed.
    auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!texto.empty() && branco(texto.front())) texto.remove_prefix(1);
    while (!texto.empty() && branco(texto.back())) texto.remove_suffix(1);
    return std::string(texto);
}

// Folds only A to Z, so "É" and "é" count as different.
bool IguaisSemCaixa(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace pedivia
