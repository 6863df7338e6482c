#pragma once
// Shared pieces of the database tests: connection parameters for a test database, and a temporary
// program and working folder with the settings environment pointed at it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "db/conexao.h"
#include "pg_database.h"

namespace pedivia::teste {

inline TParametrosConexao ParametrosTeste(const TBancoTeste& banco) {
    TParametrosConexao p;
    p.servidor = banco.host();
    p.banco = banco.nome();
    p.usuario = banco.usuario();
    p.porta = banco.porta();
    return p;
}

inline void GravarArquivo(const std::filesystem::path& arquivo, const std::string& texto) {
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << texto;
}

// A fresh folder that is both the program folder (PEDIVIA_HOME, with pedivia.ini as PEDIVIA_SETTINGS)
// and the working folder, for as long as the object lives.
class TPastaTemporaria {
public:
    TPastaTemporaria() {
        std::string modelo = (std::filesystem::temp_directory_path() / "pedivia-db-XXXXXX").string();
        FPasta = ::mkdtemp(modelo.data());
        FAnterior = std::filesystem::current_path();
        Guardar("PEDIVIA_HOME", FHome);
        Guardar("PEDIVIA_SETTINGS", FSettings);
        ::setenv("PEDIVIA_HOME", FPasta.c_str(), 1);
        ::setenv("PEDIVIA_SETTINGS", (FPasta / "pedivia.ini").c_str(), 1);
        std::filesystem::current_path(FPasta);
    }
    ~TPastaTemporaria() {
        std::filesystem::current_path(FAnterior);
        Restaurar("PEDIVIA_HOME", FHome);
        Restaurar("PEDIVIA_SETTINGS", FSettings);
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }
    TPastaTemporaria(const TPastaTemporaria&) = delete;
    TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;

    const std::filesystem::path& Caminho() const { return FPasta; }

private:
    static void Guardar(const char* nome, std::optional<std::string>& valor) {
        if (const char* v = std::getenv(nome)) valor = v;
    }
    static void Restaurar(const char* nome, const std::optional<std::string>& valor) {
        if (valor)
            ::setenv(nome, valor->c_str(), 1);
        else
            ::unsetenv(nome);
    }

    std::filesystem::path FPasta, FAnterior;
    std::optional<std::string> FHome, FSettings;
};

}  // namespace pedivia::teste
