#pragma once
// ZIP archives (libzip, Deflate): adding files under chosen entry names, and extracting an archive
// into a folder without ever writing outside it.
#include <filesystem>
#include <string>
#include <vector>

namespace pedivia {

struct TEntradaZip {
    std::filesystem::path arquivo;  // the file added
    std::string nome;               // its name inside the archive
};

// Opens the archive for update (creating it when missing), adds or replaces the entries, deflated, and
// closes it; the archive on disk changes only when all of it could be written. Raises on failure.
void AdicionarAoZip(const std::filesystem::path& zip, const std::vector<TEntradaZip>& entradas);

// Extracts every entry into the folder (created when missing), replacing existing files. All entry
// names are checked first: an absolute name, a ".." part or a path that an existing link would lead out
// of the folder refuses the whole archive, before anything is written. Raises on failure.
// Checks every entry name as ExtrairZip would for that folder, and raises the same refusal; nothing is
// written.
void ConferirZip(const std::filesystem::path& zip, const std::filesystem::path& pasta);

void ExtrairZip(const std::filesystem::path& zip, const std::filesystem::path& pasta);

}  // namespace pedivia
