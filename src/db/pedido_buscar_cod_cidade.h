#pragma once
// The city lookup of the customer resolver: turns a buyer's postal code into the point of sale's city
// key (CIDADES.CID_001) through the postal-code service and the cities' IBGE codes. For an iFood buyer
// whose city is not found, the store's own postal code is tried as well.
#include <cstdint>
#include <string>

#include "db/sql.h"

namespace pedivia {

class TDM;

class TPedidoBuscarCodCidade {
public:
    explicit TPedidoBuscarCodCidade(TDM& dm);

    // Sets Id_Cidade: the city's key, or 0 when the postal code is empty or its city is not found.
    // Never raises: a failure (service unreachable, invalid postal code, database) goes to the main
    // daily log and leaves Id_Cidade as far as the lookup had got.
    void Executar();

    std::string Cep;              // the postal code to look up
    std::string Cep_Restaurante;  // the store's own postal code, for the second attempt
    bool Ifood = false;           // a second attempt with Cep_Restaurante is allowed
    int32_t Id_Cidade = 0;

private:
    // Replaces the two codes by those of the last address found for the postal code, if any.
    void BuscarCodigos(const std::string& cep, std::string& bruto, std::string& pontuado) const;
    int32_t BuscarCidade(const std::string& bruto, const std::string& pontuado);

    TDM& FDM;
    TSQL FSQL;
};

}  // namespace pedivia
