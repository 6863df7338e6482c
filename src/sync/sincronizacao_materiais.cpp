/*
 * Supplies the product-specific steps that TSincronizacaoRegistro calls during export and import.
 * On the way out a MATERIAIS row fills a TMateriais, which becomes JSON; on the way in the JSON
 * becomes a TMateriais again, is matched by its code and is updated or inserted.
 */
#include "sync/sincronizacao_materiais.h"

#include <optional>
#include <stdexcept>

#include "db/serializar_objeto.h"
#include "sync/materiais.h"

namespace pedivia {

const TSincronizacaoRegistro::TTipo& TSincronizacaoMateriais::Tipo() const {
    // The values are matched to TTipo's members by position, so their order must follow the
    // struct. Being static, the object outlives the references handed out.
    static const TTipo tipo{
        "SELECT * FROM MATERIAIS WHERE (sincronizado = 0)",
        "UPDATE MATERIAIS SET sincronizado = 1 WHERE MAT_001 = :MAT_001",
        "MAT_001",
        "Exportando Materiais ",
        "Importando Material: ",
        "Importando Material Erro: ",
        "TSincronizacaoMateriais",
        "MAT.json",
        false,
    };
    return tipo;
}

std::string TSincronizacaoMateriais::JsonDaLinha(const TQuery& linha, int32_t& numero) const {
    TMateriais material(-1);
    SerializarObjeto(linha, material);
    numero = material.FMat_001;
    return material.ToJsonString();
}

std::string TSincronizacaoMateriais::GravarTexto(const std::string& texto) {
    std::unique_ptr<TMateriais> material = TMateriais::FromJsonString(texto);
    if (!material) throw std::runtime_error("o arquivo não traz um material");
    material->FDM = DM();
    // The file's number belongs to the sending store; the local product of the same code is updated.
    const std::optional<int32_t> local = material->NumeroPeloCodigo();
    // Without a local match the sender's number is dropped for -1, and Gravar is chosen below
    // instead of Atualizar.
    material->FMat_001 = local.value_or(-1);
    // Imported rows are not sent back.
    material->Fsincronizado = 1;
    std::string erro;
    if (!(local ? material->Atualizar(&erro) : material->Gravar(&erro)))
        throw std::runtime_error("o material não foi gravado: " + erro);
    // The name is appended after the number is put in, so a "%D" inside a product name is left
    // alone.
    return ComNumero(local ? " (Atualização : %D) " : " (Cadastro : %D) ", material->FMat_001) +
           material->FMat_003;
}

}  // namespace pedivia
