/*
 * Checks how a drive letter maps to a mount point and how a path yields a 32-bit volume id.
 */
#include "platform/volume.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

namespace pedivia {
namespace {

TEST(Volume, LetraDaUnidadeParaPontoDeMontagem) {
    EXPECT_EQ(PontoMontagemUnidade("C"), "/");
    EXPECT_EQ(PontoMontagemUnidade("c"), "/");
    EXPECT_EQ(PontoMontagemUnidade("D"), "");
    EXPECT_EQ(PontoMontagemUnidade(""), "");
    EXPECT_EQ(PontoMontagemUnidade("C:\\"), "");
}

TEST(Volume, IdDoSistemaDeArquivos) {
    struct statvfs raiz {};
    ASSERT_EQ(::statvfs("/", &raiz), 0);
    uint64_t fsid = raiz.f_fsid;
    // The two halves of the file system id are folded by XOR: 0x0000000200000005 gives 2 ^ 5 = 7.
    EXPECT_EQ(IdVolume("/"), static_cast<uint32_t>(fsid ^ (fsid >> 32)));
    EXPECT_NE(IdVolume("/"), IdVolume("/proc"));
    EXPECT_FALSE(IdVolume("/nao/existe").has_value());
    EXPECT_FALSE(IdVolume("").has_value());
}

}  // namespace
}  // namespace pedivia
