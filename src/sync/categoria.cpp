/*
 * Maps a category record to its table columns and its JSON form, and looks up and writes the
 * matching local row. NumeroLocal and NumeroPeloNome compare names by the same rule, so a caller
 * can tell whether an incoming number or name is already in use here. Everything that touches the
 * database goes through FDM, which has to be set first.
 */
#include "sync/categoria.h"

#include "db/larguras_colunas.h"
#include "db/query.h"
#include "sync/tabela.h"

namespace pedivia {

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
    // The order here fixes the order of the JSON fields, independently of Campos().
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
    tabela.Classe(this);
    auto qry = tabela.Open("SELECT * FROM categoria WHERE cat_001 = :cat_001 ORDER BY cat_001");
    return !qry->IsEmpty();
}

namespace {

// The name as this store keeps it: cut to its column, as it was when written.
std::string NomeComoGuardado(TDM& dm, const std::string& nome) {
    // Without the cut, an incoming name longer than the column would never equal the shortened
    // copy stored here.
    return AjustarTexto(dm.conexao, TCategoria::NomeTabela(), "cat_002", nome).texto;
}

}  // namespace

TCategoria::TNumeroLocal TCategoria::NumeroLocal() {
    TQuery qry(FDM->conexao);
    // NULLIF turns a blank name into NULL, the comparison then yields NULL, and COALESCE makes
    // that FALSE. So " Bebidas " matches "BEBIDAS", while two blank names give OutroNome.
    qry.SQL(
        "SELECT COALESCE(UPPER(NULLIF(BTRIM(cat_002), '')) = UPPER(NULLIF(BTRIM(:NOME), '')), FALSE) "
        "AS MESMO_NOME FROM categoria WHERE cat_001 = :CAT_001");
    qry.ParamByName("NOME").AsString(NomeComoGuardado(*FDM, Fcat_002));
    qry.ParamByName("CAT_001").AsInteger(Fcat_001);
    qry.Open();
    if (qry.IsEmpty()) return TNumeroLocal::Livre;
    return qry.FieldByName("MESMO_NOME").AsBoolean() ? TNumeroLocal::MesmoNome : TNumeroLocal::OutroNome;
}

std::optional<int32_t> TCategoria::NumeroPeloNome() {
    TQuery qry(FDM->conexao);
    // A blank name becomes NULL and matches no row. When several categories share the name, the
    // ordering with LIMIT 1 picks the lowest number.
    qry.SQL(
        "SELECT cat_001 FROM categoria WHERE UPPER(BTRIM(cat_002)) = UPPER(NULLIF(BTRIM(:NOME), '')) "
        "ORDER BY cat_001 LIMIT 1");
    qry.ParamByName("NOME").AsString(NomeComoGuardado(*FDM, Fcat_002));
    qry.Open();
    if (qry.IsEmpty()) return std::nullopt;
    return qry.FieldByName("cat_001").AsInteger();
}

bool TCategoria::Gravar(std::string* erro) {
    // Gravar, Atualizar and Incluir differ only in the TGravacao mode they pass.
    return GravarRegistro(*this, *FDM, NomeTabela(), "cat_001", Fcat_001, TGravacao::PelaChave, erro);
}

bool TCategoria::Atualizar(std::string* erro) {
    return GravarRegistro(*this, *FDM, NomeTabela(), "cat_001", Fcat_001, TGravacao::Atualizar, erro);
}

bool TCategoria::Incluir(std::string* erro) {
    return GravarRegistro(*this, *FDM, NomeTabela(), "cat_001", Fcat_001, TGravacao::Incluir, erro);
}

std::string TCategoria::ToJsonString() const {
    // The qualifier is needed because the member of the same name hides the free function.
    return pedivia::ToJsonString(*this, FormaJson::Ascii);
}

std::unique_ptr<TCategoria> TCategoria::FromJsonString(std::string_view AJsonString) {
    return pedivia::FromJsonString<TCategoria>(AJsonString);
}

}  // namespace pedivia
