#include "common/configuracao.h"


#include <cstdlib>

#include "common/api.h"
#include "common/ini.h"
#include "common/texto.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

struct Padrao {
    std::string_view secao, chave, valor;
};

// Settings and their defaults, empty where the installation must give the value; keys not listed
// default to empty too.
constexpr Padrao Padroes[] = {
    {"database", "port", "5432"},
    {"http", "ca_file", ""},
    {"ifood", "api", "https://merchant-api.ifood.com.br/"},
    {"postal_code", "url", "https://viacep.com.br/ws/"},
    {"dashboard", "url", ""},
    {"platform", "autostart_dir", ""},
    {"backup", "ftp_database", "LOJAMESTRE"},
    {"ftp", "port", "21"},
    {"ftp", "connect_timeout", "1200"},
    {"dropbox", "api", "https://api.dropboxapi.com"},
    {"dropbox", "content", "https://content.dropboxapi.com"},
};

}  // namespace

std::filesystem::path ArquivoConfiguracao() {
    if (const char* arquivo = std::getenv("PEDIVIA_SETTINGS"); arquivo && *arquivo) return arquivo;
    return PastaPrograma() / "pedivia.ini";
}

std::string Configuracao(std::string_view secao, std::string_view chave) {
    TIniFile ini(ArquivoConfiguracao());
    if (auto valor = ini.Ler(secao, chave)) return *valor;
    for (const Padrao& p : Padroes)
        if (IguaisSemCaixa(p.secao, secao) && IguaisSemCaixa(p.chave, chave))
            return std::string(p.valor);
    return "";
}

std::vector<TEnderecoRecusado> EnderecosRecusados() {
    constexpr std::string_view ComCredenciais[][2] = {{"ifood", "api"},        {"partner", "api"},
                                                      {"ecommerce", "url"},    {"dashboard", "url"},
                                                      {"dropbox", "api"},      {"dropbox", "content"}};
    std::vector<TEnderecoRecusado> recusados;
    for (const auto& [secao, chave] : ComCredenciais) {
        const std::string endereco = Configuracao(secao, chave);
        if (endereco.empty() || EnderecoSeguro(endereco)) continue;
        recusados.push_back({std::string(secao), "endereço sem https recusado: [" + std::string(secao) + "] " +
                                                     std::string(chave) + " = " + URLParaLog(endereco)});
    }
    return recusados;
}

void GravarConfiguracao(std::string_view secao, std::string_view chave, std::string_view valor) {
    TIniFile ini(ArquivoConfiguracao());
    ini.Escrever(secao, chave, valor);
    ini.Salvar(true);
}

}  // namespace pedivia
