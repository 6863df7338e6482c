#pragma once
// Shortened forms of secrets for what the sandbox prints and records: tokens, client secrets and
// authorization codes are never shown in full.
#include <string>
#include <string_view>

namespace pedivia::sandbox {

// "****" followed by the last four characters; "****" alone for a short value, "" for an empty one.
std::string Mascarar(std::string_view segredo);

// An "Authorization" header value with its credential masked ("Bearer ****abcd").
std::string MascararAutorizacao(std::string_view valor);

// A form body or a query (a=1&b=2) with the values of the credential fields masked.
std::string MascararFormulario(std::string_view corpo);

// A JSON text with the string values of its credential members ("token": "...") masked; other text is
// kept byte for byte.
std::string MascararJson(std::string_view corpo);

}  // namespace pedivia::sandbox
