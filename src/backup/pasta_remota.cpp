#include "backup/pasta_remota.h"

#include <algorithm>
#include <stdexcept>

#include "common/texto.h"
#include "db/dm.h"

namespace pedivia {

std::string NomePastaRemota(std::string_view nomeEmpresa) {
    std::string nome(nomeEmpresa);
    std::replace(nome.begin(), nome.end(), ' ', '_');
    nome = TiraAcentos(nome);
    // One folder, whatever the name holds: path separators and the characters no server takes in a name
    // are left out.
    std::erase_if(nome,
                  [](char c) { return std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos; });
    if (nome.find_first_not_of(' ') == std::string::npos || nome == "." || nome == "..")
        throw std::runtime_error("o nome fantasia da empresa (EMPRESAS.emp_003) \"" +
                                 std::string(nomeEmpresa) + "\" não serve de pasta para o BKP");
    return nome;
}

std::string LerPastaRemota(TDM& dm) {
    TQuery consulta(dm.conexao);
    consulta.SQL("select emp_003 from empresas where emp_001 = 1");
    consulta.Open();
    // A missing company row is handled as an empty name, so NomePastaRemota raises instead of
    // returning a folder.
    return NomePastaRemota(consulta.IsEmpty() ? "" : consulta.FieldByName("emp_003").AsString());
}

}  // namespace pedivia
