#pragma once
// The program's four-part version, embedded in the program file as the text "PEDIVIA-VERSION:a.b.c.d"
// so that the version of any program file (the running one, or a downloaded release) can be read from
// its bytes, as a file version resource was read.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pedivia {

inline constexpr std::string_view PrefixoMarcaVersao = "PEDIVIA-VERSION:";

// The version this program was built with ("1.0.0.1"), as its marker carries it.
std::string_view VersaoPrograma();

// Major, minor, release and build of the first version marker in the file; nothing when the file
// cannot be read or holds no marker.
std::optional<std::array<uint32_t, 4>> LerVersaoArquivo(const std::filesystem::path& arquivo);

}  // namespace pedivia
