/*
 * Gives the shared record synchronisation its category statements, texts and conversions.
 * JsonDaLinha turns a row into file text on the way out; GravarTexto stores such text on the way
 * in and reports failure by throwing.
 */
#include "sync/sincronizacao_categoria.h"

#include <stdexcept>

#include "db/serializar_objeto.h"
#include "sync/categoria.h"

namespace pedivia {

const TSincronizacaoRegistro::TTipo& TSincronizacaoCategoria::Tipo() const {
    // Built once, on the first call. The values are positional and must keep the order of TTipo's
    // members.
    static const TTipo tipo{
        "SELECT * FROM CATEGORIA WHERE (sincronizado = 0)",
        "UPDATE CATEGORIA SET sincronizado = 1 WHERE CAT_001 = :CAT_001",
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
    std::unique_ptr<TCategoria> categoria = TCategoria::FromJsonString(texto);
    if (!categoria) throw std::runtime_error("o arquivo não traz uma categoria");
    categoria->FDM = DM();
    const bool existe = categoria->Existe();
    // Makes Gravar insert under the next free number. With a file's number 40 and no local
    // category 40, keeping 40 would make it update a row that does not exist.
    if (!existe) categoria->Fcat_001 = -1;
    // Imported rows are not sent back.
    categoria->Fsincronizado = 1;
    std::string erro;
    if (!(existe ? categoria->Atualizar(&erro) : categoria->Gravar(&erro)))
        throw std::runtime_error("a categoria não foi gravada: " + erro);
    return ComNumero(existe ? " (Atualização : %D) " : " (Cadastro : %D) ", categoria->Fcat_001) +
           categoria->Fcat_002;
}

}  // namespace pedivia
