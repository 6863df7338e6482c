// The settings table of pedivia.ini and its one reading function: defaults, values of the file, empty
// values, writing, refused addresses, and the sample file the package installs.
#include "common/configuracao.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pasta_teste.h"
#include "variavel_ambiente_teste.h"

namespace pedivia {
namespace {

namespace fs = std::filesystem;
using enum TChaveConfiguracao;

class ConfiguracaoTest : public teste::TPastaTeste {
protected:
    fs::path Arquivo() const { return Pasta() / "pedivia.ini"; }
    void EscreverAjustes(const std::string& texto) { Escrever(Arquivo(), texto); }
    std::optional<teste::TVariavelAmbienteTeste> FSettings;
    void SetUp() override {
        TPastaTeste::SetUp();
        FSettings.emplace("PEDIVIA_SETTINGS", Arquivo().string());
    }
    void TearDown() override {
        FSettings.reset();
        TPastaTeste::TearDown();
    }
};

TEST(TabelaConfiguracao, UmaLinhaPorChaveSemRepeticao) {
    std::set<std::pair<std::string_view, std::string_view>> vistos;
    for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao()) {
        EXPECT_EQ(&DefinicaoConfiguracao(d.chave), &d);
        EXPECT_FALSE(d.secao.empty());
        EXPECT_FALSE(d.nome.empty());
        EXPECT_TRUE(vistos.insert({d.secao, d.nome}).second) << "[" << d.secao << "] " << d.nome;
    }
    EXPECT_EQ(NomeConfiguracao(DatabasePort), "[database] port");
    EXPECT_EQ(NomeConfiguracao(IfoodTest2ClientSecret), "[ifood] test2_client_secret");
}

// A missing file, and a file without the keys, give every setting its default.
TEST_F(ConfiguracaoTest, SemAChaveValeOPadrao) {
    const std::pair<TChaveConfiguracao, const char*> padroes[] = {
        {DatabasePort, "5432"},
        {DatabasePassword, ""},
        {IfoodApi, "https://merchant-api.ifood.com.br/"},
        {IfoodClientId, ""},
        {PostalCodeUrl, "https://viacep.com.br/ws/"},
        {PartnerApi, ""},
        {DashboardUrl, ""},
        {BackupFtpDatabase, "LOJAMESTRE"},
        {BackupPgDump, ""},
        {FtpPort, "21"},
        {FtpConnectTimeout, "1200"},
        {DropboxApi, "https://api.dropboxapi.com"},
        {DropboxContent, "https://content.dropboxapi.com"},
        {UpdateUrl, ""},
    };
    for (const char* texto : {"", "[database]\n; port=1\n[outra]\nport=7\n"}) {
        if (*texto) EscreverAjustes(texto);
        for (const auto& [chave, padrao] : padroes)
            EXPECT_EQ(Configuracao(chave), padrao) << NomeConfiguracao(chave);
        for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao())
            EXPECT_EQ(Configuracao(d.chave), d.padrao) << NomeConfiguracao(d.chave);
    }
}

// Every key is read from its own section and line, whatever the case of the file's names; a key the
// file gives empty is empty (the installation switched the service off), not its default.
TEST_F(ConfiguracaoTest, OValorDoArquivoValeAteVazio) {
    std::string texto;
    for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao())
        texto += "[" + std::string(d.secao) + "]\n" + std::string(d.nome) + " = valor-" +
                 std::string(d.secao) + "-" + std::string(d.nome) + "\n";
    EscreverAjustes(texto);
    for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao())
        EXPECT_EQ(Configuracao(d.chave), "valor-" + std::string(d.secao) + "-" + std::string(d.nome));

    EscreverAjustes(
        "[DATABASE]\nPassword=segredo\n[ftp]\npassword=\"outro\"\n[ifood]\napi=\nclient_idx=errado\n");
    EXPECT_EQ(Configuracao(DatabasePassword), "segredo");
    EXPECT_EQ(Configuracao(FtpPassword), "outro");
    EXPECT_EQ(Configuracao(IfoodApi), "");
    EXPECT_EQ(Configuracao(IfoodClientId), "");
    EXPECT_EQ(Configuracao(DatabasePort), "5432");
}

TEST_F(ConfiguracaoTest, GravarMantemORestoESoODonoLe) {
    EscreverAjustes("; comentário\n[ifood]\napi=https://127.0.0.1:1/\n");
    GravarConfiguracao(IfoodClientId, "abc");
    GravarConfiguracao(FtpPort, "2121");
    EXPECT_EQ(Configuracao(IfoodClientId), "abc");
    EXPECT_EQ(Configuracao(FtpPort), "2121");
    EXPECT_EQ(Configuracao(IfoodApi), "https://127.0.0.1:1/");
    EXPECT_EQ(Ler(Arquivo()).rfind("; comentário", 0), 0u);
    EXPECT_EQ(fs::status(Arquivo()).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

// Only addresses that are sent credentials are refused over plain http off the loopback, in the order of
// the table, and a token in the address never reaches the message.
TEST_F(ConfiguracaoTest, EnderecosSemHttpsRecusados) {
    EscreverAjustes(
        "[ifood]\napi=http://pedivia-ifood.invalid/\n"
        "[postal_code]\nurl=http://cep.invalid/ws/\n"
        "[partner]\napi=https://parceiro.invalid/api/partner/v1/\n"
        "[ecommerce]\nurl=http://127.0.0.1:8080/loja\n"
        "[dashboard]\nurl=http://gestor.invalid/api?token=segredo-do-gestor\n"
        "[dropbox]\ncontent=http://conteudo.invalid\n"
        "[update]\nurl=http://atualizacao.invalid/\n");
    std::vector<std::string> mensagens;
    std::vector<TChaveConfiguracao> chaves;
    for (const TEnderecoRecusado& r : EnderecosRecusados()) {
        chaves.push_back(r.chave);
        mensagens.push_back(r.mensagem);
    }
    EXPECT_EQ(chaves, (std::vector<TChaveConfiguracao>{IfoodApi, DashboardUrl, DropboxContent}));
    EXPECT_EQ(mensagens,
              (std::vector<std::string>{
                  "endereço sem https recusado: [ifood] api = http://pedivia-ifood.invalid/",
                  "endereço sem https recusado: [dashboard] url = http://gestor.invalid/api?token=********",
                  "endereço sem https recusado: [dropbox] content = http://conteudo.invalid",
              }));
}

// The sample settings of the package name every key of the table under its section, commented out with
// its default, and no key the table lacks.
TEST(ExemploConfiguracao, TemAsChavesDaTabelaComSeusPadroes) {
    const fs::path exemplo =
        fs::path(PEDIVIA_FIXTURES).parent_path().parent_path() / "packaging" / "exemplos" / "pedivia.ini";
    std::istringstream linhas(teste::TPastaTeste::Ler(exemplo));
    ASSERT_FALSE(linhas.str().empty()) << exemplo;
    static const std::regex secaoRe(R"(\[(\w+)\])"), chaveRe(R"(;(\w+)=(.*))");
    std::map<std::pair<std::string, std::string>, std::string> noExemplo;
    std::string secao, linha;
    std::smatch m;
    while (std::getline(linhas, linha)) {
        if (std::regex_match(linha, m, secaoRe))
            secao = m[1];
        else if (std::regex_match(linha, m, chaveRe))
            noExemplo[{secao, m[1]}] = m[2];
    }
    for (const TDefinicaoConfiguracao& d : DefinicoesConfiguracao()) {
        const auto it = noExemplo.find({std::string(d.secao), std::string(d.nome)});
        if (it == noExemplo.end()) {
            ADD_FAILURE() << NomeConfiguracao(d.chave) << " falta no exemplo";
            continue;
        }
        EXPECT_EQ(it->second, d.padrao) << NomeConfiguracao(d.chave);
        noExemplo.erase(it);
    }
    for (const auto& [chave, valor] : noExemplo)
        ADD_FAILURE() << "[" << chave.first << "] " << chave.second << " do exemplo não está na tabela";
}

}  // namespace
}  // namespace pedivia
