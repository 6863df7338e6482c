#pragma once
// The body of an "application/x-www-form-urlencoded" request: name=value pairs joined by "&", in the
// order given, every byte outside A-Z a-z 0-9 - . _ ~ written as %XX.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pedivia {

std::string CodificarURL(std::string_view texto);

std::string FormularioURL(const std::vector<std::pair<std::string, std::string>>& campos);

}  // namespace pedivia
