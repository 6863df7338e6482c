#pragma once
// The order in which the files received from related stores are applied: by the date and time of
// writing in their names ("dd_mm_yyyy_hh_mm_ss_…"), oldest first, so that the newest edit of a record
// is the one that stays. A name without a readable date and time comes last, by name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

struct TArquivoRecebido {
    std::filesystem::path pasta;
    std::string arquivo;
    std::size_t loja;  // the related store it came from: its place in the cycle's list
};

// The date and time of writing in the file's name as the number yyyymmddhhmmss; none when the name
// does not start with a valid one.
std::optional<int64_t> DataHoraDoNome(std::string_view arquivo);

// Oldest first; files of the same second by name, then by store.
void OrdenarPelaDataHora(std::vector<TArquivoRecebido>& arquivos);

}  // namespace pedivia
