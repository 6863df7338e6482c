/*
 * Ties a category record to its table columns and its JSON form, and stores it through
 * GravarRegistro. The caller must set FDM before Existe, Gravar or Atualizar, which all work
 * through it.
 */
#include "sync/categoria.h"

#include "sync/tabela.h"

namespace pedivia {

// A new column belongs here and in CamposJson as well; the two lists are kept by hand and name the
// same fields in different orders.
std::vector<Campo> TCategoria::Campos() {
    return {CAMPO(Fcat_001),     CAMPO(Femp_001),
            CAMPO(Fcat_002),     CAMPO(Fsit_001),
            CAMPO(Fusu_001_1),   CAMPO(Fusu_001_2),
            CAMPO(Fusu_001_3),   CAMPO(Fdat_001_1),
            CAMPO(Fdat_001_2),   CAMPO(Fdat_001_3),
            CAMPO(Fcat_003),     CAMPO(Fb_exibir_icone),
            CAMPO(Farquivo_img), CAMPO(Fcodigo_departamento_balanca),
            CAMPO(Fintegrado),   CAMPO(Fsincronizado)};
}

std::vector<Campo> TCategoria::CamposJson() {
    return {CAMPO(Fdat_001_3),
            CAMPO(Fusu_001_3),
            CAMPO(Farquivo_img),
            CAMPO(Fdat_001_1),
            CAMPO(Fusu_001_1),
            CAMPO(Fcat_002),
            CAMPO(Fcat_003),
            CAMPO(Femp_001),
            CAMPO(Fintegrado),
            CAMPO(Fb_exibir_icone),
            CAMPO(Fcat_001),
            CAMPO(Fsit_001),
            CAMPO(Fcodigo_departamento_balanca),
            CAMPO(Fdat_001_2),
            CAMPO(Fusu_001_2),
            CAMPO(Fsincronizado),
            campoNulo("DM")};
}

bool TCategoria::Existe() {
    TTabela tabela;
    tabela.DM(FDM);
    // No value is bound here: the record itself is handed over to supply :cat_001 from its fields.
    tabela.Classe(this);
    auto qry = tabela.Open("SELECT * FROM categoria WHERE cat_001 = :cat_001 ORDER BY cat_001");
    return !qry->IsEmpty();
}

bool TCategoria::Gravar(std::string* erro) {
    // PelaChave lets the number decide: 12 updates row 12, -1 inserts a new row.
    return GravarRegistro(*this, *FDM, NomeTabela(), "cat_001", Fcat_001, TGravacao::PelaChave, erro);
}

bool TCategoria::Atualizar(std::string* erro) {
    return GravarRegistro(*this, *FDM, NomeTabela(), "cat_001", Fcat_001, TGravacao::Atualizar, erro);
}

std::string TCategoria::ToJsonString() const {
    // The qualifier is needed because the member of the same name hides the free function.
    return pedivia::ToJsonString(*this, FormaJson::Ascii);
}

std::unique_ptr<TCategoria> TCategoria::FromJsonString(std::string_view AJsonString) {
    return pedivia::FromJsonString<TCategoria>(AJsonString);
}

}  // namespace pedivia
