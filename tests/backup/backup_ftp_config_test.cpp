// The FTP backup schedule as EMPRESAS.horario_bkp holds it.
#include "backup/backup_ftp_config.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

TEST(BackupFtpConfig, LeEEscreveAsTresHoras) {
    const std::string texto =
        R"({"hora1":{"hora":"02:30","ativo":1},"hora2":{"hora":"14:00","ativo":0},"hora3":{"hora":"23:59","ativo":1}})";
    auto config = TBackupFtpConfig::FromJsonString(texto);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->hora1().Hora(), "02:30");
    EXPECT_EQ(config->hora1().Ativo(), 1);
    EXPECT_EQ(config->hora2().Ativo(), 0);
    EXPECT_EQ(config->hora3().Hora(), "23:59");
    EXPECT_EQ(config->ToJsonString(), texto);
}

// A time that is missing or null reads as an empty time that is off; a text that is no schedule fails.
TEST(BackupFtpConfig, HoraAusenteFicaDesligada) {
    auto config = TBackupFtpConfig::FromJsonString(R"({"HORA1":{"Hora":"02:30","Ativo":"1"},"hora2":null})");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->hora1().Hora(), "02:30");
    EXPECT_EQ(config->hora1().Ativo(), 1);
    for (const THorario* h : {&config->hora2(), &config->hora3()}) {
        EXPECT_EQ(h->Hora(), "");
        EXPECT_EQ(h->Ativo(), 0);
    }
    EXPECT_EQ(TBackupFtpConfig::FromJsonString(""), nullptr);
    EXPECT_THROW(TBackupFtpConfig::FromJsonString("02:30"), std::exception);
    EXPECT_THROW(TBackupFtpConfig::FromJsonString(R"({"hora1":{"hora":"02:30","ativo":"sim"}})"),
                 std::exception);
}

}  // namespace
}  // namespace pedivia
