#pragma once
// The store's folder on the backup destinations (FTP and Dropbox alike): the company name
// EMPRESAS.emp_003 with every blank turned into "_", reduced to plain printable ASCII and without the
// characters a folder name cannot hold ("Pizzaria São João" → "Pizzaria_Sao_Joao", "Bar/Café" →
// "BarCafe").
#include <string>
#include <string_view>

namespace pedivia {

class TDM;

// The folder name for a company name; raises std::runtime_error when nothing usable is left (an empty
// name, "." or ".."), since the archives would then land outside any store's folder.
std::string NomePastaRemota(std::string_view nomeEmpresa);

// The folder name of the company of the database (emp_001 = 1).
std::string LerPastaRemota(TDM& dm);

}  // namespace pedivia
