#pragma once
// The installation settings, "pedivia.ini" in the program folder (or the file named by PEDIVIA_SETTINGS):
// service base addresses, credentials and passwords. Every setting is a value of TChaveConfiguracao with
// one row of the table (section, key, default) and is read through Configuracao; a setting is never
// named by its strings at the place that reads it. Read afresh on every call so that a changed file
// takes effect without a restart; keys missing from the file take their built-in default.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

enum class TChaveConfiguracao {
    DatabasePort,             // the point-of-sale PostgreSQL server's port
    DatabasePassword,         // the password of its "postgres" user
    DatabaseInitialPassword,  // the password of the first connection, before config.ini is read
    HttpCaFile,               // an extra trusted CA bundle (PEM) beside the system's roots
    IfoodApi,                 // iFood's API base address
    IfoodClientId,            // the integration's client credentials on iFood
    IfoodClientSecret,
    IfoodTest1ClientId,  // the credentials of the test pairs chosen by a marker file in the working folder
    IfoodTest1ClientSecret,
    IfoodTest2ClientId,
    IfoodTest2ClientSecret,
    IfoodTestFile,              // the order file of "Teste Ifood" (empty: teste.txt in the program folder)
    IfoodConcurrentFetches,     // how many order fetches of a poll are in flight at once
    PostalCodeUrl,              // the postal code service's base address
    PlatformAutostartDir,       // where the start-up entry goes (empty: $XDG_CONFIG_HOME/autostart)
    PartnerApi,                 // the web partner's API: scheme, host and /api/partner/v1/
    EcommerceUrl,               // the restaurant's e-commerce site
    EcommerceTokenPrefix,       // the prefix of the store's token there
    DashboardUrl,               // the reporting dashboard (empty: no sales are uploaded)
    BackupFtpDatabase,          // the database the FTP backups dump
    BackupFtpDatabasePassword,  // its password when it is not [database] password
    BackupDropboxDatabase,      // the database of the Dropbox backups
    BackupPgDump,               // the pg_dump to run (empty: the installed client that fits the server)
    FtpServer,                  // the FTP server of the backups (empty: no FTP backups)
    FtpPort,
    FtpUser,
    FtpPassword,
    FtpConnectTimeout,  // seconds
    DropboxAppKey,      // the Dropbox application's credentials for the backups
    DropboxAppSecret,
    DropboxRefreshToken,
    DropboxApi,  // Dropbox's API and content addresses
    DropboxContent,
    UpdateUrl,        // the update server (plain HTTP; the archives are signed)
    UpdatePublicKey,  // a PEM Ed25519 key replacing the built-in one
};

// One setting: where it is in the file and what it is when the file lacks it (empty where the
// installation must give the value).
struct TDefinicaoConfiguracao {
    TChaveConfiguracao chave;
    std::string_view secao, nome, padrao;
    // An address the program sends tokens or passwords to: plain http off the loopback is refused.
    bool comCredenciais = false;
};

// The table, in the order of TChaveConfiguracao.
std::span<const TDefinicaoConfiguracao> DefinicoesConfiguracao();
const TDefinicaoConfiguracao& DefinicaoConfiguracao(TChaveConfiguracao chave);
// How messages name a setting: "[secao] nome".
std::string NomeConfiguracao(TChaveConfiguracao chave);

std::filesystem::path ArquivoConfiguracao();

// The value of a setting as the file has it (also when empty), or its default when the file lacks it.
std::string Configuracao(TChaveConfiguracao chave);

// Writes one setting, keeping the rest of the file; the file is readable by its owner only.
void GravarConfiguracao(TChaveConfiguracao chave, std::string_view valor);

// A service address of the settings that is refused: its setting and the text that says so,
// "endereço sem https recusado: [secao] chave = <endereço>".
struct TEnderecoRecusado {
    TChaveConfiguracao chave;
    std::string mensagem;
};

// The addresses of the settings that carry credentials (iFood, the partner, the e-commerce site, the
// dashboard, Dropbox) that are plain http off the loopback address; their clients send them nothing
// (TAPI).
std::vector<TEnderecoRecusado> EnderecosRecusados();

}  // namespace pedivia
