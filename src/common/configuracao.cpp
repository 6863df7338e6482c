#include "common/configuracao.h"

#include <cstdlib>

#include "common/api.h"
#include "common/ini.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

using enum TChaveConfiguracao;

// Rows in the order of the enum (checked below); the startup lists refused addresses in this order.
constexpr TDefinicaoConfiguracao Definicoes[] = {
    {DatabasePort, "database", "port", "5432"},
    {DatabasePassword, "database", "password", ""},
    {DatabaseInitialPassword, "database", "initial_password", ""},
    {HttpCaFile, "http", "ca_file", ""},
    {IfoodApi, "ifood", "api", "https://merchant-api.ifood.com.br/", true},
    {IfoodClientId, "ifood", "client_id", ""},
    {IfoodClientSecret, "ifood", "client_secret", ""},
    {IfoodTest1ClientId, "ifood", "test1_client_id", ""},
    {IfoodTest1ClientSecret, "ifood", "test1_client_secret", ""},
    {IfoodTest2ClientId, "ifood", "test2_client_id", ""},
    {IfoodTest2ClientSecret, "ifood", "test2_client_secret", ""},
    {IfoodTestFile, "ifood", "test_file", ""},
    {IfoodConcurrentFetches, "ifood", "concurrent_fetches", "8"},
    {PostalCodeUrl, "postal_code", "url", "https://viacep.com.br/ws/"},
    {PlatformAutostartDir, "platform", "autostart_dir", ""},
    {PartnerApi, "partner", "api", "", true},
    {EcommerceUrl, "ecommerce", "url", "", true},
    {EcommerceTokenPrefix, "ecommerce", "token_prefix", ""},
    {DashboardUrl, "dashboard", "url", "", true},
    {BackupFtpDatabase, "backup", "ftp_database", "LOJAMESTRE"},
    {BackupFtpDatabasePassword, "backup", "ftp_database_password", ""},
    {BackupDropboxDatabase, "backup", "dropbox_database", ""},
    {BackupPgDump, "backup", "pg_dump", ""},
    {FtpServer, "ftp", "server", ""},
    {FtpPort, "ftp", "port", "21"},
    {FtpUser, "ftp", "user", ""},
    {FtpPassword, "ftp", "password", ""},
    {FtpConnectTimeout, "ftp", "connect_timeout", "1200"},
    {DropboxAppKey, "dropbox", "app_key", ""},
    {DropboxAppSecret, "dropbox", "app_secret", ""},
    {DropboxRefreshToken, "dropbox", "refresh_token", ""},
    {DropboxApi, "dropbox", "api", "https://api.dropboxapi.com", true},
    {DropboxContent, "dropbox", "content", "https://content.dropboxapi.com", true},
    {UpdateUrl, "update", "url", ""},
    {UpdatePublicKey, "update", "public_key", ""},
};

constexpr bool NaOrdemDoEnum() {
    for (size_t i = 0; i < std::size(Definicoes); ++i)
        if (static_cast<size_t>(Definicoes[i].chave) != i) return false;
    return static_cast<size_t>(UpdatePublicKey) + 1 == std::size(Definicoes);
}
static_assert(NaOrdemDoEnum(), "one row per setting, in the order of TChaveConfiguracao");

}  // namespace

std::span<const TDefinicaoConfiguracao> DefinicoesConfiguracao() {
    return Definicoes;
}

const TDefinicaoConfiguracao& DefinicaoConfiguracao(TChaveConfiguracao chave) {
    return Definicoes[static_cast<size_t>(chave)];
}

std::string NomeConfiguracao(TChaveConfiguracao chave) {
    const TDefinicaoConfiguracao& d = DefinicaoConfiguracao(chave);
    return "[" + std::string(d.secao) + "] " + std::string(d.nome);
}

std::filesystem::path ArquivoConfiguracao() {
    if (const char* arquivo = std::getenv("PEDIVIA_SETTINGS"); arquivo && *arquivo) return arquivo;
    return PastaPrograma() / "pedivia.ini";
}

std::string Configuracao(TChaveConfiguracao chave) {
    const TDefinicaoConfiguracao& d = DefinicaoConfiguracao(chave);
    return TIniFile(ArquivoConfiguracao()).LerTexto(d.secao, d.nome, d.padrao);
}

std::vector<TEnderecoRecusado> EnderecosRecusados() {
    std::vector<TEnderecoRecusado> recusados;
    for (const TDefinicaoConfiguracao& d : Definicoes) {
        if (!d.comCredenciais) continue;
        const std::string endereco = Configuracao(d.chave);
        if (endereco.empty() || EnderecoSeguro(endereco)) continue;
        recusados.push_back({d.chave, "endereço sem https recusado: " + NomeConfiguracao(d.chave) + " = " +
                                          URLParaLog(endereco)});
    }
    return recusados;
}

void GravarConfiguracao(TChaveConfiguracao chave, std::string_view valor) {
    const TDefinicaoConfiguracao& d = DefinicaoConfiguracao(chave);
    TIniFile ini(ArquivoConfiguracao());
    ini.Escrever(d.secao, d.nome, valor);
    ini.Salvar(true);
}

}  // namespace pedivia
