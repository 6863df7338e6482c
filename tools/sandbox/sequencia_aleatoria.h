#pragma once
// The position of a generator's random sequence as text, so that a sandbox started again from its
// state file goes on where it stopped.
#include <random>
#include <sstream>
#include <string>

namespace pedivia::sandbox {

inline std::string GravarSequencia(const std::mt19937_64& sequencia) {
    std::ostringstream texto;
    texto << sequencia;
    return texto.str();
}

// Leaves the sequence as it is when the text does not hold one.
inline void LerSequencia(const std::string& texto, std::mt19937_64& sequencia) {
    std::istringstream entrada(texto);
    std::mt19937_64 lida;
    if (entrada >> lida) sequencia = lida;
}

}  // namespace pedivia::sandbox
