/*
 * Ties a product record to its table and its JSON form. The one field list of the header feeds
 * both, and the lookup by code tells whether a received product already exists here. The lookup
 * and the writes go through FDM, which must be set before them.
 */
#include "sync/materiais.h"

#include "sync/log_sincronizacao.h"
#include "sync/tabela.h"

namespace pedivia {

std::vector<Campo> TMateriais::Campos() {
#define PEDIVIA_LISTAR_CAMPO(tipo, nome) CAMPO(F##nome),
    // Each list entry becomes one element, X(int32_t, Mat_001) giving CAMPO(FMat_001), so the
    // order of the list is the order of the columns.
    return {PEDIVIA_CAMPOS_MATERIAIS(PEDIVIA_LISTAR_CAMPO)};
#undef PEDIVIA_LISTAR_CAMPO
}

std::vector<Campo> TMateriais::CamposJson() {
    std::vector<Campo> campos = Campos();
    campos.push_back(campoNulo("DM"));
    return campos;
}

bool TMateriais::TemCodigo() const {
    return !SemBrancos(FMat_004).empty();
}

std::optional<int32_t> TMateriais::NumeroPeloCodigo() {
    if (!TemCodigo()) return std::nullopt;
    TTabela tabela;
    tabela.DM(FDM);
    tabela.Classe(this);
    // The order makes the first row the lowest number: with products 7 and 10 under one code, 7 is
    // returned.
    auto qry = tabela.Open("SELECT * FROM MATERIAIS WHERE Mat_004 = :Mat_004 ORDER BY Mat_001");
    if (qry->IsEmpty()) return std::nullopt;
    return qry->FieldByName("Mat_001").AsInteger();
}

bool TMateriais::Existe() {
    return NumeroPeloCodigo().has_value();
}

bool TMateriais::Gravar(std::string* erro) {
    return GravarRegistro(*this, *FDM, NomeTabela(), PrimaryKey(), FMat_001, TGravacao::PelaChave, erro);
}

bool TMateriais::Atualizar(std::string* erro) {
    return GravarRegistro(*this, *FDM, NomeTabela(), PrimaryKey(), FMat_001, TGravacao::Atualizar, erro);
}

std::string TMateriais::ToJsonString() const {
    return pedivia::ToJsonString(*this, FormaJson::Ascii);
}

std::unique_ptr<TMateriais> TMateriais::FromJsonString(std::string_view AJsonString) {
    return pedivia::FromJsonString<TMateriais>(AJsonString);
}

}  // namespace pedivia
