#pragma once
// The city lookup of the customer resolver: turns a buyer's postal code into the point of sale's city
// key (CIDADES.CID_001) through the postal-code service and the cities' IBGE codes. For an iFood buyer
// whose city is not found, the store's own postal code is tried as well.
#include <cstdint>
#include <exception>
#include <string>

#include "db/sql.h"

namespace pedivia {

class TDM;
class TQuery;

class TPedidoBuscarCodCidade {
public:
    explicit TPedidoBuscarCodCidade(TDM& dm);

    // Sets Id_Cidade: the city's key, or 0 when the postal code is empty or its city is not found.
    // Never raises: a failure (service unreachable, invalid postal code, database) goes to the main
    // daily log and leaves Id_Cidade as far as the lookup had got.
    void Executar();
    // Executar in two steps, for a caller that sends the city's read along with its own reads: Preparar
    // asks the postal-code service and answers the read, ready to run (nullptr when there is nothing
    // to read: no postal code, one the service does not know, or the service failed, logged); Concluir
    // takes its answer once it ran (runs it when it did not), tries the store's postal code as
    // Executar does and sets Id_Cidade. Neither raises.
    TQuery* Preparar();
    void Concluir();

    std::string Cep;              // the postal code to look up
    std::string Cep_Restaurante;  // the store's own postal code, for the second attempt
    bool Ifood = false;           // a second attempt with Cep_Restaurante is allowed
    int32_t Id_Cidade = 0;

private:
    // Replaces the two codes by those of the last address found for the postal code, if any.
    void BuscarCodigos(const std::string& cep, std::string& bruto, std::string& pontuado) const;
    int32_t BuscarCidade(const std::string& bruto, const std::string& pontuado);
    TQuery& PrepararCidade(const std::string& bruto, const std::string& pontuado);
    // Logs a failure of the lookup.
    static void Falhar(const std::exception& e);

    TDM& FDM;
    TSQL FSQL;
    bool FPreparada = false;  // Preparar answered the read
    std::string FPontuado;    // the buyer's IBGE code, as AB.CDE.FG; empty when the service knew none
};

}  // namespace pedivia
