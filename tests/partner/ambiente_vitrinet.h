#pragma once
// What the partner tests stand on: the real pedivia-sandbox as the partner, a temporary program and
// working folder whose pedivia.ini points at it, and a fresh upgraded point-of-sale database with the
// demo restaurant, the partner switched on and its key in the company row.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/painel_log.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "partner/rest_vitrinet.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia::teste {

// The partner's key in these tests: 40 letters and digits, recognisable in any file it leaks into.
inline constexpr const char* ChaveParceiro = "ChaveTesteParceiro7k2q9x4m1w8z3n6p5r0t42";

// A log panel that keeps its lines in the order the window shows them: inserted ones on top, added
// ones at the bottom.
class TPainelVitrinetTeste : public IPainelLog {
public:
    void InserirLinha(const std::string& linha) override { Linhas.insert(Linhas.begin(), linha); }
    void AcrescentarLinha(const std::string& linha) override { Linhas.push_back(linha); }
    // The lines without the time stamp of those that have one.
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> m;
        for (const std::string& l : Linhas) {
            const size_t separador = l.find(" : ");
            m.push_back(separador == 19 ? l.substr(separador + 3) : l);
        }
        return m;
    }
    std::vector<std::string> Linhas;
};

class AmbienteVitrinet : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    AmbienteVitrinet() {
        std::ifstream semente(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql");
        std::stringstream texto;
        texto << semente.rdbuf();
        banco.Executar(texto.str());
        TDataBase(dm).ExecutarQuerys();
        banco.Executar("UPDATE empresas SET vitrinet_ativo = true, vitrinet_token = $1", {ChaveParceiro});
        DefinirAPI(sandbox.Endereco() + "api/partner/v1/");
    }

    void DefinirAPI(const std::string& endereco) {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("http", "ca_file", sandbox.ArquivoCA().string());
        ini.Escrever("partner", "api", endereco);
        ini.Escrever("postal_code", "url", sandbox.Endereco() + "ws/");
        ini.Salvar(true);
    }

    Json Controle(const std::string& metodo, const std::string& caminho, const Json& corpo = nullptr) {
        return sandbox.Controle(metodo, caminho, corpo);
    }
    // A new partner order; its id.
    int64_t CriarPedido(Json corpo = Json::object()) {
        return Controle("POST", "_sandbox/vitrinet/pedidos", corpo)["id"].get<int64_t>();
    }
    void Falhar(const Json& regras) { Controle("POST", "_sandbox/falhas", regras); }
    // The partner API calls the sandbox received whose path starts with the prefix.
    Json Chamadas(const std::string& prefixo = "/api/partner/") {
        return Controle("GET", "_sandbox/vitrinet/chamadas?caminho=" + prefixo);
    }
    std::string Estado(int64_t pedido) {
        return Controle("GET", "_sandbox/vitrinet/pedidos/" + std::to_string(pedido))["estado"];
    }

    // Everything the daily logs hold, all areas and days together.
    std::string TextoDosLogs() const {
        std::string texto;
        const auto logs = pasta.Caminho() / "LOGS";
        if (!std::filesystem::exists(logs)) return texto;
        for (const auto& entrada : std::filesystem::recursive_directory_iterator(logs)) {
            if (!entrada.is_regular_file()) continue;
            std::ifstream arquivo(entrada.path(), std::ios::binary);
            texto += std::string(std::istreambuf_iterator<char>(arquivo), {});
        }
        return texto;
    }

    TPastaTemporaria pasta;
    TBancoTeste banco;
    TDM dm{ParametrosTeste(banco)};
    TSandboxTeste sandbox{{"--chave-parceiro", ChaveParceiro}};
    TRestVitrinet rest;
    TPainelVitrinetTeste painel;
};

}  // namespace pedivia::teste
