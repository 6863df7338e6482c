#pragma once
// The text rules of the point-of-sale's columns: an upper-case column gets the letters a to z turned
// into A to Z and nothing else (accented letters keep their case, as the point of sale expects), and a
// limited column keeps a number of characters, not of bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace pedivia {

std::string MaiusculasPdv(std::string_view texto);

// The first `n` characters of a UTF-8 text; a character is never cut in half.
std::string PrimeirosCaracteres(std::string_view texto, size_t n);

}  // namespace pedivia
