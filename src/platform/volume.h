#pragma once
// The installation's volume id: the 32-bit id of a filesystem, as the drive serial number was on the
// original platform. Drive letters map to mount points: "C" is the root filesystem.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pedivia {

// The mount point that stands for a drive letter: "/" for "C" (either case); empty for any other text,
// since no other drive exists here.
std::filesystem::path PontoMontagemUnidade(std::string_view letra);

// The id of the filesystem holding the path (its two 32-bit halves folded together); nothing when the
// filesystem cannot be asked.
std::optional<uint32_t> IdVolume(const std::filesystem::path& caminho);

}  // namespace pedivia
