#pragma once
// Shared pieces of the database tests: connection parameters for a test database, and a temporary
// program and working folder with the settings environment pointed at it.
#include <filesystem>
#include <fstream>
#include <string>

#include "db/conexao.h"
#include "pasta_trabalho_teste.h"
#include "pg_database.h"
#include "variavel_ambiente_teste.h"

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
    const std::filesystem::path& Caminho() const { return FTrabalho.Pasta(); }
    // The text of an area's daily logs ("SITE\"; empty for the main log), as TPastaTrabalhoTeste reads it.
    std::string LerLog(std::string_view area = "") const { return FTrabalho.LerLog(area); }

private:
    TPastaTrabalhoTeste FTrabalho;
    TVariavelAmbienteTeste FHome{"PEDIVIA_HOME", FTrabalho.Pasta().string()};
    TVariavelAmbienteTeste FSettings{"PEDIVIA_SETTINGS", (FTrabalho.Pasta() / "pedivia.ini").string()};
};

}  // namespace pedivia::teste
