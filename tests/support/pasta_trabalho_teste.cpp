/*
 * The constructor makes a uniquely named folder under the system's temporary directory and moves
 * the whole process into it; the destructor moves back and deletes it. The current folder is
 * process-wide, so objects that overlap must be destroyed in reverse order of creation. LerLog
 * reads one log area back as a single text.
 */
#include "pasta_trabalho_teste.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pedivia::teste {

namespace fs = std::filesystem;

TPastaTrabalhoTeste::TPastaTrabalhoTeste() : FAnterior(fs::current_path()) {
    std::string modelo = (fs::temp_directory_path() / "pedivia_trabalho_XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("não foi possível criar a pasta de trabalho");
    FPasta = modelo;
    fs::current_path(FPasta);
}

TPastaTrabalhoTeste::~TPastaTrabalhoTeste() {
    std::error_code ec;
    // Leave the folder before deleting it; the error_code overloads keep a failure from throwing
    // out of the destructor.
    fs::current_path(FAnterior, ec);
    fs::remove_all(FPasta, ec);
}

std::string TPastaTrabalhoTeste::LerLog(std::string_view area) const {
    std::string relativo(area);
    std::replace(relativo.begin(), relativo.end(), '\\', '/');
    fs::path pasta = FPasta / "LOGS" / relativo;
    std::vector<fs::path> arquivos;
    std::error_code ec;
    // With ec, a missing folder gives an empty loop instead of an exception, so the result is
    // empty text.
    for (const auto& entrada : fs::directory_iterator(pasta, ec))
        if (entrada.is_regular_file() && entrada.path().extension() == ".txt")
            arquivos.push_back(entrada.path());
    // Directory iteration has no defined order; sorting by path makes the joined text follow the
    // file names.
    std::sort(arquivos.begin(), arquivos.end());
    std::string texto;
    for (const fs::path& arquivo : arquivos) {
        std::ifstream in(arquivo, std::ios::binary);
        texto += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return texto;
}

}  // namespace pedivia::teste
