#pragma once
// What the iFood tests stand on: a temporary program and working folder with its pedivia.ini (trusting
// the test CA of the HTTPS fakes), a fresh upgraded point-of-sale database with the company row, and a
// data module on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/painel_log.h"
#include "common/prompt.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "painel_teste.h"
#include "pg_database.h"
#include "servidor_https.h"

namespace pedivia::teste {

// Where the Merchant API hands out access tokens.
inline constexpr const char* CaminhoToken = "/authentication/v1.0/oauth/token";

// Credentials of the fake installation; each pair is recognisable in any file it leaks into.
inline constexpr const char* ClientIdProducao = "0a1b2c3d-0000-4000-8000-00000000a001";
inline constexpr const char* SecretProducao = "segredoproducao7f3k9q2m";
inline constexpr const char* ClientIdTeste1 = "0a1b2c3d-0000-4000-8000-00000000b001";
inline constexpr const char* SecretTeste1 = "segredoteste1x8w4n6p";
inline constexpr const char* ClientIdTeste2 = "0a1b2c3d-0000-4000-8000-00000000c001";
inline constexpr const char* SecretTeste2 = "segredoteste2r5t1v3z";

// What importing an order needs of the point of sale beside the company row: users, payment forms (the
// iFood cash and credit ones mapped), an open cash session, a city.
inline constexpr const char* SementeVenda = R"SQL(
INSERT INTO usuarios (usu_001, emp_001, usu_002) VALUES (1, 1, 'ADMIN'), (3, 1, 'INTEGRACAO');
INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo) VALUES
  (1, 1, 'DINHEIRO', 1), (2, 1, 'CARTAO DE CREDITO', 3), (17, 1, 'NAO IDENTIFICADA', 99);
INSERT INTO caixa (id_caixa, emp_001, id_situacao, id_usuario, data_abertura) VALUES (3, 1, 4, 1, now());
INSERT INTO cidades (cid_001, cid_002, cid_003, cid_004) VALUES (5, 'SAO PAULO', '3550308', 'SP');
UPDATE pgtos_ifood SET id_forma = 1 WHERE code = 'CASH';
UPDATE pgtos_ifood SET id_forma = 2 WHERE code = 'IFOOD_CREDIT';
)SQL";

// A prompt with scripted answers that writes down the whole conversation.
class TPromptRoteiro : public IPrompt {
public:
    bool Confirmar(std::string_view msg, std::string_view titulo = {}) override {
        Conversa.push_back("Confirmar[" + std::string(titulo) + "]: " + std::string(msg));
        return RespostaConfirmar;
    }
    std::optional<std::string> Perguntar(std::string_view titulo, std::string_view pergunta,
                                         std::string_view padrao) override {
        Conversa.push_back("Perguntar: " + std::string(titulo) + " | " + std::string(pergunta) + " | " +
                           std::string(padrao));
        return RespostaPerguntar;
    }
    void Informar(std::string_view msg, std::string_view titulo = {}) override {
        Conversa.push_back("Informar[" + std::string(titulo) + "]: " + std::string(msg));
    }
    void Erro(std::string_view msg) override { Conversa.push_back("Erro: " + std::string(msg)); }
    void AbrirEndereco(std::string_view endereco) override {
        Conversa.push_back("Abrir: " + std::string(endereco));
    }

    bool RespostaConfirmar = false;
    std::optional<std::string> RespostaPerguntar;
    std::vector<std::string> Conversa;
};

// Everything the daily logs under the working folder hold, all areas and days together.
inline std::string TextoDosLogs(const std::filesystem::path& trabalho) {
    std::string texto;
    const auto logs = trabalho / "LOGS";
    if (!std::filesystem::exists(logs)) return texto;
    for (const auto& entrada : std::filesystem::recursive_directory_iterator(logs)) {
        if (!entrada.is_regular_file()) continue;
        std::ifstream arquivo(entrada.path(), std::ios::binary);
        std::stringstream conteudo;
        conteudo << arquivo.rdbuf();
        texto += conteudo.str();
    }
    return texto;
}

class AmbienteIfood : public ::testing::Test {
protected:
    AmbienteIfood() {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("ifood", "client_id", ClientIdProducao);
        ini.Escrever("ifood", "client_secret", SecretProducao);
        ini.Escrever("ifood", "test1_client_id", ClientIdTeste1);
        ini.Escrever("ifood", "test1_client_secret", SecretTeste1);
        ini.Escrever("ifood", "test2_client_id", ClientIdTeste2);
        ini.Escrever("ifood", "test2_client_secret", SecretTeste2);
        ini.Escrever("http", "ca_file", ArquivosTLSTeste().CA.string());
        ini.Salvar(true);
        TDataBase(dm).ExecutarQuerys();
        banco.Executar("INSERT INTO empresas (emp_001, emp_003) VALUES (1, 'Pizzaria Teste')");
    }

    // Everything the daily logs hold, all areas and days together.
    std::string TextoDosLogs() const { return teste::TextoDosLogs(pasta.Caminho()); }

    // The lines of today's "IFOOD" daily log, without their time stamps.
    std::vector<std::string> LinhasLogIfood() const {
        std::vector<std::string> linhas;
        const auto pastaIfood = pasta.Caminho() / "LOGS" / "IFOOD";
        if (!std::filesystem::exists(pastaIfood)) return linhas;
        for (const auto& entrada : std::filesystem::directory_iterator(pastaIfood)) {
            std::ifstream arquivo(entrada.path(), std::ios::binary);
            for (std::string linha; std::getline(arquivo, linha);) {
                if (!linha.empty() && linha.back() == '\r') linha.pop_back();
                const size_t separador = linha.find(" - ");
                linhas.push_back(separador == std::string::npos ? linha : linha.substr(separador + 3));
            }
        }
        return linhas;
    }

    // Points the Merchant API base address at a local peer.
    void DefinirAPI(const std::string& endereco) {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("ifood", "api", endereco);
        ini.Salvar(true);
    }

    TPastaTemporaria pasta;
    TBancoTeste banco;
    TDM dm{ParametrosTeste(banco)};
};

}  // namespace pedivia::teste
