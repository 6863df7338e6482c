/*
 * Reads a text file back as one unbroken string.
 */
#include "ifood/ifood_comum.h"

#include <fstream>

namespace pedivia {

std::optional<std::string> LerLinhasJuntas(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string texto;
    for (std::string linha; std::getline(entrada, linha);) {
        // Binary mode can leave the CR in place: "ab\r\ncd" gives "abcd".
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        texto += linha;
    }
    return texto;
}

}  // namespace pedivia
