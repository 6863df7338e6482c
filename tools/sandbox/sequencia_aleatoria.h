#pragma once
// The position of a generator's random sequence as text, for the state file: a sandbox started again
// goes on where the last one stopped.
#include <random>
#include <sstream>
#include <string>

namespace pedivia::sandbox {

inline std::string GravarSequencia(const std::mt19937_64& sequencia) {
    std::ostringstream texto;
    texto << sequencia;
    return texto.str();
}

// Leaves the sequence as it was when the text is not one.
inline void LerSequencia(const std::string& texto, std::mt19937_64& sequencia) {
    std::istringstream entrada(texto);
    std::mt19937_64 lida;
    if (entrada >> lida) sequencia = lida;
}

}  // namespace pedivia::sandbox
