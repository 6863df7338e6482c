#pragma once
// TTabela: a small table mapper that turns a catalogue record into its INSERT or UPDATE statement from
// the record's field list. The published fields are named exactly like the table's columns, so the
// mapper needs only the record, the table name and the key column. Values never enter the text: each
// column's value is the parameter of the same name, bound from the record with its field's type.
#include <cstdint>
#include <memory>
#include <string>

#include "common/funcoes_ifood.h"
#include "common/registro.h"
#include "db/dm.h"
#include "db/query.h"

namespace pedivia {

class TTabela {
public:
    TTabela();
    ~TTabela();
    TTabela(const TTabela&) = delete;
    TTabela& operator=(const TTabela&) = delete;

    // The record to be written (not owned), the table, the key column and the data module whose
    // connection runs the statements (not owned).
    TRegistro* Classe() const { return FClasse; }
    void Classe(TRegistro* classe) { FClasse = classe; }
    const std::string& NomeTabela() const { return FNomeTabela; }
    void NomeTabela(std::string nome) { FNomeTabela = std::move(nome); }
    const std::string& PrimaryKey() const { return FPrimaryKey; }
    void PrimaryKey(std::string chave) { FPrimaryKey = std::move(chave); }
    TDM* DM() const { return FDM; }
    void DM(TDM* dm) { FDM = dm; }

    // Runs a statement that returns no rows, its `:NAME` parameters bound from the record's fields of
    // those names. False when it fails; the failure and the statement go to the main daily log, and
    // the failure's message stays in Erro.
    bool ExecutarSQL(const std::string& sql);
    const std::string& Erro() const { return FErro; }
    // The same, raising the database's error instead.
    void Executar(const std::string& sql);
    // Runs a selection, its parameters bound the same way, and hands over the open query. Raises.
    std::unique_ptr<TQuery> Open(const std::string& sql);
    // The next free number of a key column: MAX + 1, and 0 on an empty table. Raises.
    int64_t GetLastID(const std::string& pCampoID, const std::string& pTabela);

    // "INSERT INTO t (a,b,…) VALUES (:a,:b,…)" over every published field, in declaration order.
    std::string PrepararInsert() const;
    // "UPDATE t SET a=:a,b=:b,… WHERE key = :key": every published field but the key (or a field named
    // ID, which then gives the condition).
    std::string PrepararUpdate() const;

private:
    void Vincular(TQuery& qry) const;

    std::unique_ptr<TFuncoesIFood> FFuncao;
    TRegistro* FClasse = nullptr;
    std::string FNomeTabela;
    std::string FPrimaryKey;
    TDM* FDM = nullptr;
    std::string FErro;
};

// How a catalogue record is written.
enum class TGravacao {
    PelaChave,  // a key above 0 updates the row of that key; otherwise a new row
    Atualizar,  // updates the row of the record's key, whatever its value
    Incluir,    // a new row under the record's own key
};

// Writes a catalogue record (the same for categories and products). A new row takes the next free
// number of the key column, which the record then carries; should another writer take that number
// first, the next one is tried. False when the statement failed: the failure is in the main daily log,
// and its message in `erro` when given. Raises when the next free number cannot be read.
bool GravarRegistro(TRegistro& registro, TDM& dm, const std::string& tabela, const std::string& chave,
                    int32_t& valorChave, TGravacao modo, std::string* erro = nullptr);

}  // namespace pedivia
