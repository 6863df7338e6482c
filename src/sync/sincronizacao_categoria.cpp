#include "sync/sincronizacao_categoria.h"

#include <optional>
#include <stdexcept>

#include "db/serializar_objeto.h"
#include "sync/categoria.h"

namespace pedivia {

const TSincronizacaoRegistro::TTipo& TSincronizacaoCategoria::Tipo() const {
    static const TTipo tipo{
        "SELECT c.*, md5(c::text) AS ASSINATURA_SINC FROM CATEGORIA c WHERE (c.sincronizado = 0)",
        "",
        "",
        "UPDATE CATEGORIA c SET sincronizado = 1 WHERE c.CAT_001 = :CAT_001 AND md5(c::text) = :ASSINATURA",
        "CAT_001",
        "Exportando categoria ",
        "Importando categoria: ",
        "Importando categoria Erro: ",
        "TSincronizacaoCategoria",
        "_CAT.json",
        true,
    };
    return tipo;
}

std::string TSincronizacaoCategoria::JsonDaLinha(const TQuery& linha, int32_t& numero) const {
    TCategoria categoria;
    SerializarObjeto(linha, categoria);
    numero = categoria.Fcat_001;
    return categoria.ToJsonString();
}

std::string TSincronizacaoCategoria::GravarTexto(const std::string& texto) {
    using enum TCategoria::TNumeroLocal;
    std::unique_ptr<TCategoria> categoria = TCategoria::FromJsonString(texto);
    if (!categoria) throw std::runtime_error("o arquivo não traz uma categoria");
    categoria->FDM = DM();
    const int32_t recebido = categoria->Fcat_001;
    // Imported rows are not sent back.
    categoria->Fsincronizado = 1;
    std::string erro;
    bool atualizacao = false, gravado = false;
    // A free number taken by the point of sale just before the insert is looked at once more.
    for (int tentativa = 0; tentativa < 2 && !gravado; ++tentativa) {
        categoria->Fcat_001 = recebido;
        const TCategoria::TNumeroLocal numero = recebido < 0 ? OutroNome : categoria->NumeroLocal();
        if (numero == Livre) {
            gravado = categoria->Incluir(&erro);
            continue;
        }
        if (numero == MesmoNome) {
            atualizacao = true;
        } else {
            // The number is another category's here: this one is the local category of its name,
            // received before under a new number, or it takes a new number now.
            const std::optional<int32_t> local = categoria->NumeroPeloNome();
            atualizacao = local.has_value();
            categoria->Fcat_001 = local.value_or(-1);
        }
        gravado = atualizacao ? categoria->Atualizar(&erro) : categoria->Gravar(&erro);
        break;
    }
    if (!gravado) throw std::runtime_error("a categoria não foi gravada: " + erro);
    if (FNumerosCategoria) (*FNumerosCategoria)[recebido] = categoria->Fcat_001;
    return ComNumero(atualizacao ? " (Atualização : %D) " : " (Cadastro : %D) ", categoria->Fcat_001) +
           categoria->Fcat_002;
}

}  // namespace pedivia
