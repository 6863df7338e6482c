#pragma once
// Runs the record mapper's statements for a record class T on a connection. Its own query holds the
// last selection and hands it to a bound data source (a grid), so that `DataSource(ds).Find()` shows
// every row. Calls chain.
//
// A new record takes MAX + 1 as its key; when another writer took the same number meanwhile (the
// point of sale, a second window) the insert fails on the duplicate and is tried again with a new
// number, as every MAX + 1 writer of the system does.
#include <cstdint>
#include <memory>

#include "db/chave_nova.h"
#include "db/conexao.h"
#include "db/query.h"
#include "printers/orm_rtti.h"
#include "printers/orm_sql.h"

namespace pedivia {

// What shows a selection of the DAO: told each time the DAO's query has been opened again.
class TDataSource {
public:
    virtual ~TDataSource() = default;
    // The query is open, positioned on its first row.
    virtual void DataSetAberto(TQuery& dados) = 0;
};

template <class T>
class TDAO {
public:
    explicit TDAO(TConexao& pConexao) : FConexao(pConexao), FQuery(std::make_unique<TQuery>(pConexao)) {}

    // Binds the data source (not owned) to the DAO's query.
    TDAO& DataSource(TDataSource& pDataSource) {
        FDataSource = &pDataSource;
        return *this;
    }

    // Selects every row into the DAO's query.
    TDAO& Find() {
        FQuery->SQL(TORMSQL<T>(FConexao).Find());
        Abrir();
        return *this;
    }

    // Selects the row of that number and fills the record from it (every field empty when there is none).
    T& Find(int32_t pIdentificador, T& aValue) {
        FQuery->SQL(TORMSQL<T>(FConexao).Find(pIdentificador));
        FQuery->ParamByName(orm::ParametroIdentificador).AsInteger(pIdentificador);
        Abrir();
        return TORMRTTI<T>::SerializarObjeto(*FQuery, aValue);
    }

    // Stores the record as a new row under a new key, which the record receives.
    TDAO& Insert(T& aValue) {
        FClasse = &aValue;
        TORMSQL<T> sql(FConexao);
        TQuery comando(FConexao);
        comando.SQL(sql.Insert(aValue));
        // The keys travel in the record itself; the number handed around here is only a token.
        GravarComChaveNova(
            FConexao, 0,
            [&] {
                sql.GetNewID(aValue);
                return int64_t{0};
            },
            [&](int64_t) {
                sql.Vincular(comando, aValue);
                comando.ExecSQL();
            });
        return *this;
    }

    // Writes every field of the row with the record's key.
    TDAO& Update(T& aValue) {
        FClasse = &aValue;
        TORMSQL<T> sql(FConexao);
        TQuery comando(FConexao);
        comando.SQL(sql.UpDate(aValue));
        sql.Vincular(comando, aValue);
        comando.ExecSQL();
        return *this;
    }

    // The last selection.
    TQuery& Query() { return *FQuery; }
    // The record last inserted or updated (not owned), or nullptr.
    T* Classe() const { return FClasse; }

private:
    void Abrir() {
        FQuery->Open();
        if (FDataSource) FDataSource->DataSetAberto(*FQuery);
    }

    TConexao& FConexao;
    T* FClasse = nullptr;
    std::unique_ptr<TQuery> FQuery;
    TDataSource* FDataSource = nullptr;
};

}  // namespace pedivia
