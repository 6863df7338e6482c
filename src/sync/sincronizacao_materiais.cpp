/*
 * Supplies the product-specific half of the exchange: the SQL and messages, the step from row to
 * JSON and the step from JSON to database, which the base class calls from Exportar and Importar.
 * Outgoing rows pass through a TMateriais filled by SerializarObjeto. Incoming text becomes a
 * TMateriais whose category and number are changed to local ones before it is written, so the
 * order of steps in GravarTexto matters.
 */
#include "sync/sincronizacao_materiais.h"

#include <optional>
#include <stdexcept>

#include "db/serializar_objeto.h"
#include "sync/materiais.h"

namespace pedivia {

const TSincronizacaoRegistro::TTipo& TSincronizacaoMateriais::Tipo() const {
    // The values are positional and follow the field order of TTipo. The same md5(m::text) stands
    // in the selection and in the update, so a row edited in between no longer matches its
    // signature and stays unsynchronised.
    static const TTipo tipo{
        "SELECT m.*, md5(m::text) AS ASSINATURA_SINC FROM MATERIAIS m WHERE (m.sincronizado = 0) AND "
        "(NULLIF(BTRIM(m.MAT_004, E' \\t\\r\\n'), '') IS NOT NULL)",
        "SELECT COUNT(*) AS QUANTOS FROM MATERIAIS m WHERE (m.sincronizado = 0) AND "
        "(NULLIF(BTRIM(m.MAT_004, E' \\t\\r\\n'), '') IS NULL)",
        "Produtos sem código não enviados: ",
        "UPDATE MATERIAIS m SET sincronizado = 1 WHERE m.MAT_001 = :MAT_001 AND md5(m::text) = :ASSINATURA",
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
    // A code is how stores recognise a product: one without it would be taken for any other such.
    if (!material->TemCodigo()) throw std::runtime_error("produto sem código: " + material->FMat_003);
    material->FDM = DM();
    if (FNumerosCategoria) {
        // With the pair 7 → 3 in the map, a product of category 7 is stored under 3; a category
        // that is not in the map keeps the number from the file.
        const auto categoria = FNumerosCategoria->find(material->FCat_001);
        if (categoria != FNumerosCategoria->end()) material->FCat_001 = categoria->second;
    }
    // The file's number belongs to the sending store; the local product of the same code is updated.
    const std::optional<int32_t> local = material->NumeroPeloCodigo();
    material->FMat_001 = local.value_or(-1);
    // Imported rows are not sent back.
    material->Fsincronizado = 1;
    std::string erro;
    if (!(local ? material->Atualizar(&erro) : material->Gravar(&erro)))
        throw std::runtime_error("o material não foi gravado: " + erro);
    return ComNumero(local ? " (Atualização : %D) " : " (Cadastro : %D) ", material->FMat_001) +
           material->FMat_003;
}

}  // namespace pedivia
