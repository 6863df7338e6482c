/*
 * Maps a drive letter to a mount point and derives a volume id from statvfs, keeping no state.
 */
#include "platform/volume.h"

#include <sys/statvfs.h>

namespace pedivia {

std::filesystem::path PontoMontagemUnidade(std::string_view letra) {
    if (letra == "C" || letra == "c") return "/";
    return {};
}

std::optional<uint32_t> IdVolume(const std::filesystem::path& caminho) {
    if (caminho.empty()) return std::nullopt;
    struct statvfs info {};
    if (::statvfs(caminho.c_str(), &info) != 0) return std::nullopt;
    uint64_t id = info.f_fsid;
    // An f_fsid of 0x0000000500000003 gives 3 ^ 5 = 6.
    return static_cast<uint32_t>(id ^ (id >> 32));
}

}  // namespace pedivia
