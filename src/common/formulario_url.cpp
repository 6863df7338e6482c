/*
 * Percent-encodes text byte by byte and joins encoded pairs into a form body, so separators inside
 * a value cannot split it.
 */
#include "common/formulario_url.h"

namespace pedivia {

std::string CodificarURL(std::string_view texto) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(texto.size());
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127: 0xE9 gives "%E9".
    for (unsigned char c : texto) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            s += static_cast<char>(c);
        } else {
            s += '%';
            s += Hex[c >> 4];
            s += Hex[c & 0x0F];
        }
    }
    return s;
}

std::string FormularioURL(const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string s;
    for (const auto& [nome, valor] : campos) {
        if (!s.empty()) s += '&';
        s += CodificarURL(nome) + '=' + CodificarURL(valor);
    }
    return s;
}

}  // namespace pedivia
