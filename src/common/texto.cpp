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

std::string RemoverAcentos(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        auto c0 = static_cast<unsigned char>(texto[i]);
        // Two-byte sequences cover both Latin-1 letters and the combining marks U+0300 … U+036F.
        if ((c0 & 0xE0) == 0xC0 && i + 1 < texto.size() &&
            Continuacao(static_cast<unsigned char>(texto[i + 1]))) {
            uint32_t ponto = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(texto[i + 1]) & 0x3Fu);
            if (ponto >= 0xC0 && ponto <= 0xFF && BaseLatin1[ponto - 0xC0]) {
                resultado += BaseLatin1[ponto - 0xC0];
                i += 2;
                continue;
            }
            if (ponto >= 0x300 && ponto <= 0x36F) {
                i += 2;
                continue;
            }
        }
        resultado += texto[i];
        ++i;
    }
    return resultado;
}

}  // namespace pedivia
