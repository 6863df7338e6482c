#pragma once
// An order's document as the iFood and partner simulators serve it: the JSON the generator made, which
// a control request may replace or patch, or a text served verbatim in its place (for orders the
// program cannot read).
#include <optional>
#include <string>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

// Applies the members of a control request: "documento" replaces the document, "alterar" patches it
// (JSON Merge Patch), "texto" is served instead of it (null: the document again). Raises
// ERequisicaoInvalida for a member of the wrong type.
void AlterarDocumento(const Json& alteracao, Json& documento, std::optional<std::string>& texto);

// Answers 200 with the text when there is one, otherwise with `documento`.
void ResponderDocumento(httplib::Response& res, const std::optional<std::string>& texto,
                        const Json& documento);

}  // namespace pedivia::sandbox
