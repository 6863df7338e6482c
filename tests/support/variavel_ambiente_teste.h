#pragma once
// An environment variable set for as long as the object lives; its earlier value (or its absence)
// comes back afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace pedivia::teste {

class TVariavelAmbienteTeste {
public:
    TVariavelAmbienteTeste(std::string nome, const std::string& valor) : FNome(std::move(nome)) {
        if (const char* anterior = std::getenv(FNome.c_str())) FAnterior = anterior;
        ::setenv(FNome.c_str(), valor.c_str(), 1);
    }
    ~TVariavelAmbienteTeste() {
        if (FAnterior)
            ::setenv(FNome.c_str(), FAnterior->c_str(), 1);
        else
            ::unsetenv(FNome.c_str());
    }
    TVariavelAmbienteTeste(const TVariavelAmbienteTeste&) = delete;
    TVariavelAmbienteTeste& operator=(const TVariavelAmbienteTeste&) = delete;

private:
    std::string FNome;
    std::optional<std::string> FAnterior;
};

}  // namespace pedivia::teste
