#include "platform/versao_programa.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace pedivia {

// "PEDIVIA-VERSION:a.b.c.d", defined in marca_versao.cpp.
extern const char MarcaVersao[];

namespace {

// "a.b.c.d" at the start of the text, each part 1 to 9 digits; nothing otherwise.
std::optional<std::array<uint32_t, 4>> LerQuatroPartes(std::string_view texto) {
    std::array<uint32_t, 4> partes{};
    size_t i = 0;
    for (int p = 0; p < 4; ++p) {
        if (p > 0) {
            if (i >= texto.size() || texto[i] != '.') return std::nullopt;
            ++i;
        }
        size_t inicio = i;
        uint32_t valor = 0;
        while (i < texto.size() && i - inicio < 9 && texto[i] >= '0' && texto[i] <= '9')
            valor = valor * 10 + static_cast<uint32_t>(texto[i++] - '0');
        if (i == inicio) return std::nullopt;
        partes[p] = valor;
    }
    if (i < texto.size() && texto[i] >= '0' && texto[i] <= '9') return std::nullopt;
    return partes;
}

}  // namespace

std::string_view VersaoPrograma() {
    return std::string_view(MarcaVersao).substr(PrefixoMarcaVersao.size());
}

std::optional<std::array<uint32_t, 4>> LerVersaoArquivo(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) return std::nullopt;
    // Read in blocks; the tail of each block is carried over so that a marker across two blocks is found.
    constexpr size_t Bloco = 1 << 20;
    constexpr size_t Cauda = 64;
    std::string janela;
    std::vector<char> buffer(Bloco);
    while (true) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize lidos = in.gcount();
        if (lidos <= 0) break;
        janela.append(buffer.data(), static_cast<size_t>(lidos));
        bool fim = !in;
        size_t pos = 0;
        while ((pos = janela.find(PrefixoMarcaVersao, pos)) != std::string::npos) {
            std::string_view resto = std::string_view(janela).substr(pos + PrefixoMarcaVersao.size());
            if (!fim && resto.size() < Cauda) break;  // complete it with the next block
            if (auto partes = LerQuatroPartes(resto)) return partes;
            ++pos;
        }
        if (fim) break;
        size_t manter = pos != std::string::npos ? janela.size() - pos
                                                 : std::min(janela.size(), PrefixoMarcaVersao.size() + Cauda);
        janela.erase(0, janela.size() - manter);
    }
    return std::nullopt;
}

}  // namespace pedivia
