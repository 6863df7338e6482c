/*
 * Edits and serves an order's document, where a verbatim text, if set, hides the JSON without
 * discarding it.
 */
#include "documento_pedido.h"

#include <httplib.h>

namespace pedivia::sandbox {

void AlterarDocumento(const Json& alteracao, Json& documento, std::optional<std::string>& texto) {
    if (alteracao.contains("documento")) {
        if (!alteracao["documento"].is_object())
            throw ERequisicaoInvalida("\"documento\" deve ser um objeto");
        documento = alteracao["documento"];
    }
    if (alteracao.contains("alterar")) {
        if (!alteracao["alterar"].is_object()) throw ERequisicaoInvalida("\"alterar\" deve ser um objeto");
        // Runs after the replacement, so a request with both members patches the new document. In
        // a merge patch a null removes the member, and an array replaces the old one whole.
        documento.merge_patch(alteracao["alterar"]);
    }
    if (alteracao.contains("texto")) {
        const Json& novo = alteracao["texto"];
        if (novo.is_null())
            texto.reset();
        else if (novo.is_string())
            texto = novo.get<std::string>();
        else
            throw ERequisicaoInvalida("\"texto\" deve ser um texto ou null");
    }
}

void ResponderDocumento(httplib::Response& res, const std::optional<std::string>& texto,
                        const Json& documento) {
    // Tests whether a text is set, not its content: an empty string is still served, as an empty
    // body.
    if (texto) {
        res.status = 200;
        res.set_content(*texto, "application/json");
    } else {
        ResponderJson(res, 200, documento);
    }
}

}  // namespace pedivia::sandbox
