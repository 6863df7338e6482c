/*
 * Works on the bytes of UTF-8 text without decoding it or consulting a locale.
 */
#include "db/texto_pdv.h"

namespace pedivia {

std::string MaiusculasPdv(std::string_view texto) {
    std::string r(texto);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string PrimeirosCaracteres(std::string_view texto, size_t n) {
    size_t pos = 0;
    // Each pass takes one whole character: "ção" with n = 2 stops at byte 4 and keeps "çã".
    for (size_t contados = 0; pos < texto.size() && contados < n; ++contados) {
        ++pos;
        // Continuation bytes (10xxxxxx) belong to the character just started.
        while (pos < texto.size() && (static_cast<unsigned char>(texto[pos]) & 0xC0) == 0x80) ++pos;
    }
    return std::string(texto.substr(0, pos));
}

}  // namespace pedivia
