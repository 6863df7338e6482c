#pragma once
// The statements of the record mapper for a record class T (a TRegistro that declares its table and key
// with orm_atributos.h): INSERT and UPDATE over every published field in declaration order, the
// selections of all rows and of one number, and the next free key (MAX + 1).
//
// Values never enter the text: each field is a `:Name` parameter, bound by Vincular with the reading its
// type calls for (integers, Booleans, money, texts; a zero date or date-time as NULL). Table and column
// names come from the record's declaration and are checked to be plain identifiers.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/registro.h"
#include "printers/orm_atributos.h"

namespace pedivia {

class TConexao;
class TQuery;

// The parts that do not depend on the record's class.
namespace orm {

// The name of the one parameter of the selection of one record.
inline constexpr std::string_view ParametroIdentificador = "ID";

// Raises std::logic_error for a record class without a table, std::invalid_argument for a name that
// is not a plain identifier.
void ValidarTabela(std::string_view tabela);
void ValidarIdentificador(std::string_view nome);

// The fields that are columns: every published field but nested records, lists and null fields.
std::vector<Campo> Colunas(TRegistro& registro);

std::string Insert(std::string_view tabela, const std::vector<Campo>& colunas);
std::string UpDate(std::string_view tabela, const std::vector<Campo>& colunas);
std::string Find(std::string_view tabela);
std::string FindIdentificador(std::string_view tabela);
// Binds every column's value to its parameter of the statement in the query.
void Vincular(TQuery& query, const std::vector<Campo>& colunas);
// "SELECT COALESCE(MAX(campo),0) + 1 AS ID FROM tabela" on a query of its own.
int64_t GetNewID(TConexao& conexao, std::string_view tabela, std::string_view campo);
// Gives every key field the next free number of its column, in declaration order.
void GetNewID(TConexao& conexao, std::string_view tabela, const std::vector<Campo>& colunas);
// Writes the prefix and the failure's message to the main daily log.
void Registrar(std::string_view prefixo, const std::exception& e);

}  // namespace orm

template <class T>
class TORMSQL {
public:
    explicit TORMSQL(TConexao& pConexao) : FConexao(pConexao) {}

    // The table the record class declares; empty when it declares none.
    std::string TableName() const {
        if constexpr (RegistroComTabela<T>)
            return std::string(T::AtributoTabela.Name());
        else
            return {};
    }

    // Gives the record a new key, whatever key it had, and answers its INSERT.
    std::string Insert(T& pClasse) {
        try {
            GetNewID(pClasse);
            return orm::Insert(TableName(), orm::Colunas(pClasse));
        } catch (const std::exception& e) {
            orm::Registrar("TORMSQL<T>.Insert: ", e);
            throw;
        }
    }

    // The UPDATE of every field, key included, of the row with the record's key.
    std::string UpDate(T& pClasse) {
        try {
            return orm::UpDate(TableName(), orm::Colunas(pClasse));
        } catch (const std::exception& e) {
            orm::Registrar("TORMSQL<T>.UpDate: ", e);
            throw;
        }
    }

    // Every row.
    std::string Find() const { return orm::Find(TableName()); }
    // The row whose ID is the parameter orm::ParametroIdentificador.
    std::string Find(int32_t pIdentificador) const { return orm::FindIdentificador(TableName()); }

    // Gives every key field of the record the next free number and answers the record.
    T& GetNewID(T& pClasse) {
        orm::GetNewID(FConexao, TableName(), orm::Colunas(pClasse));
        return pClasse;
    }
    int64_t GetNewID(std::string_view pTabela, std::string_view pCampo) {
        return orm::GetNewID(FConexao, pTabela, pCampo);
    }

    // Binds the record's values to the parameters of its INSERT or UPDATE in the query.
    void Vincular(TQuery& query, T& pClasse) const { orm::Vincular(query, orm::Colunas(pClasse)); }

private:
    TConexao& FConexao;
};

}  // namespace pedivia
