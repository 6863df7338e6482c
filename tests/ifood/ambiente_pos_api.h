#pragma once
// The older POS API generation end to end: the real pedivia-sandbox as iFood (its POS API routes), a
// real point-of-sale database with the demo restaurant, upgraded, whose company row carries the store's
// POS API login and password, and a program folder whose settings point at the sandbox.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ambiente_ifood.h"
#include "common/ini.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia::teste {

inline constexpr const char* UsuarioPosApi = "loja-bella-napoli";
inline constexpr const char* SenhaPosApi = "senha-da-loja-4t8w";

inline std::string SementeDemo() {
    std::ifstream arquivo(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql", std::ios::binary);
    std::stringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

class AmbientePosApi : public ::testing::Test {
protected:
    using Json = nlohmann::ordered_json;

    AmbientePosApi() {
        banco.Executar(SementeDemo());
        TDataBase(dm).ExecutarQuerys();
        banco.Executar(
            "UPDATE empresas SET ifood_login = $1, ifood_senha = $2, ifood_ativo = true WHERE emp_001 = 1",
            {UsuarioPosApi, SenhaPosApi});
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("http", "ca_file", sandbox.ArquivoCA().string());
        ini.Escrever("ifood", "api", sandbox.Endereco());
        ini.Escrever("ifood", "client_id", ClientIdProducao);
        ini.Escrever("ifood", "client_secret", SecretProducao);
        ini.Escrever("postal_code", "url", sandbox.Endereco() + "ws/");
        ini.Salvar(true);
    }

    // One call to the sandbox's control API; the answer's JSON, null for an empty body.
    Json Controle(const std::string& metodo, const std::string& caminho, const Json& corpo = nullptr) {
        return sandbox.Controle(metodo, caminho, corpo);
    }

    // A new order of the given shape and its PLACED event (none when "evento" is null).
    Json CriarPedido(const Json& corpo) { return Controle("POST", "_sandbox/pedidos", corpo); }
    // The state changes the sandbox received for the order, in order.
    std::vector<std::string> Acoes(const std::string& id) {
        const Json pedido = Controle("GET", "_sandbox/pedidos/" + id);
        std::vector<std::string> acoes;
        for (const Json& a : pedido["acoes"]) acoes.push_back(a["acao"]);
        return acoes;
    }
    // The calls of the sandbox's services whose path starts with the prefix.
    Json Chamadas(const std::string& prefixo) {
        return Controle("GET", "_sandbox/requisicoes?caminho=" + prefixo);
    }
    bool NaLista(const std::string& lista, const std::string& evento) {
        const Json eventos = Controle("GET", "_sandbox/eventos");
        for (const Json& e : eventos[lista])
            if (e["id"] == evento) return true;
        return false;
    }

    std::string TextoDosLogs() const { return teste::TextoDosLogs(pasta.Caminho()); }

    std::string Valor(const std::string& sql, const std::vector<TValor>& parametros = {}) {
        return banco.ConsultarValor(sql, parametros).value_or("");
    }

    TPastaTemporaria pasta;
    TBancoTeste banco;
    TDM dm{ParametrosTeste(banco)};
    TSandboxTeste sandbox{{"--client-id", ClientIdProducao, "--client-secret", SecretProducao,
                           "--usuario-pos-api", UsuarioPosApi, "--senha-pos-api", SenhaPosApi}};
    TPainelTeste painel;
};

}  // namespace pedivia::teste
