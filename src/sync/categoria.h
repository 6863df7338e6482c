#pragma once
// TCategoria: one row of CATEGORIA as stores exchange it. The published fields are the columns, in the
// order of its statements; its JSON form (the content of a category's synchronisation file) lists the
// fields in the order they were declared, which differs, and ends with the data module as null.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_registro.h"
#include "db/dm.h"

namespace pedivia {

class TCategoria : public TRegistro {
public:
    TDateTime Fdat_001_3;
    int32_t Fusu_001_3 = 0;
    std::string Farquivo_img;
    TDateTime Fdat_001_1;
    int32_t Fusu_001_1 = 0;
    std::string Fcat_002;  // the name
    int32_t Fcat_003 = 0;
    int32_t Femp_001 = 0;
    bool Fintegrado = false;
    bool Fb_exibir_icone = false;
    int32_t Fcat_001 = 0;  // the category number, the key
    int32_t Fsit_001 = 0;
    int32_t Fcodigo_departamento_balanca = 0;
    TDateTime Fdat_001_2;
    int32_t Fusu_001_2 = 0;
    int32_t Fsincronizado = 0;
    // The data module of Existe and Gravar; set by the caller, not owned.
    TDM* FDM = nullptr;

    std::vector<Campo> Campos() override;
    std::vector<Campo> CamposJson() override;

    static std::string NomeTabela() { return "categoria"; }
    // Whether a local category has this record's number.
    bool Existe();
    // What this record's number is here: free, a category of the same name (blanks around and case
    // aside), or a category of another name. A blank name is nobody's, not even another blank one.
    enum class TNumeroLocal { Livre, MesmoNome, OutroNome };
    TNumeroLocal NumeroLocal();
    // The number of the local category of this record's name (the lowest); none for a blank name.
    std::optional<int32_t> NumeroPeloNome();
    // Updates the category of this number, or inserts it under the next free number when the number is
    // 0 or less. False when the statement failed (logged in the main daily log; its message in `erro`).
    bool Gravar(std::string* erro = nullptr);
    // Updates the row of this record's number, whatever the number.
    bool Atualizar(std::string* erro = nullptr);
    // Inserts the record under its own number.
    bool Incluir(std::string* erro = nullptr);

    // The JSON form in plain ASCII, without white space.
    std::string ToJsonString() const;
    // A new record from its JSON form; nullptr for empty text. Raises EJsonRegistro.
    static std::unique_ptr<TCategoria> FromJsonString(std::string_view AJsonString);
};

}  // namespace pedivia
