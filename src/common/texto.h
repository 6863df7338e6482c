#pragma once
// Text clean-up shared by every subsystem. Texts are UTF-8.
#include <string>
#include <string_view>

namespace pedivia {

// The text with every accented Latin letter replaced by its base letter ("ã" → "a", "ç" → "c",
// "Ç" → "C"); combining accent marks are dropped. Other characters, and bytes that are not valid
// UTF-8, are kept as they are.
std::string RemoverAcentos(std::string_view texto);

}  // namespace pedivia
