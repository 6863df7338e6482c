#pragma once
// What the e-commerce and dashboard tests stand on (header only; their test programs link the database
// module): the real pedivia-sandbox as the site and the dashboard of a store with a known e-mail and
// token prefix, a temporary program and working folder whose pedivia.ini points at it, and a fresh
// upgraded point-of-sale database with the store's seed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/ini.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "painel_teste.h"
#include "pg_database.h"
#include "sandbox_teste.h"

namespace pedivia::teste {

inline constexpr const char* EmailLoja = "loja.teste@exemplo.com.br";
inline constexpr const char* PrefixoToken = "Ab3dE5gH9k";
// MD5 of PrefixoToken followed by EmailLoja, as the site computes it.
inline constexpr const char* TokenLoja = "24cd5ba27f4eded422560c2d9df43675";

// The store: users, payment forms (17 "NAO IDENTIFICADA"), an open cash session, a stock sector, and
// the site's payment codes 1 and 2 mapped to forms 1 and 2, code 3 to a text that is not a number.
inline constexpr const char* SementeLoja = R"SQL(
INSERT INTO empresas (emp_001, emp_003, emp_004, emp_014, ecommerce_id1, ecommerce_id2, ecommerce_id3, ecommerce_ativo)
  VALUES (1, 'Pizzaria Teste', '12.345.678/0001-95', 'loja.teste@exemplo.com.br', '1', '2', 'pix', true);
INSERT INTO usuarios (usu_001, emp_001, usu_002) VALUES (1, 1, 'ADMIN'), (3, 1, 'INTEGRACAO');
INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo) VALUES
  (1, 1, 'DINHEIRO', 1), (2, 1, 'CARTAO DE CREDITO', 3), (17, 1, 'NAO IDENTIFICADA', 99);
INSERT INTO caixa (id_caixa, emp_001, id_situacao, id_usuario, data_abertura) VALUES (3, 1, 4, 1, now());
INSERT INTO setor_estoque (id_setor, emp_001, descricao) VALUES (4, 1, 'BAR');
)SQL";

class AmbienteEcommerce : public ::testing::Test {
protected:
    using Json = nlohmann::json;

    AmbienteEcommerce() {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("http", "ca_file", sandbox.ArquivoCA().string());
        ini.Escrever("ecommerce", "url", sandbox.Endereco() + "gerente1");
        ini.Escrever("ecommerce", "token_prefix", PrefixoToken);
        ini.Escrever("dashboard", "url", sandbox.Endereco().substr(0, sandbox.Endereco().size() - 1));
        ini.Salvar(true);
        TDataBase(dm).ExecutarQuerys();
        banco.Executar(SementeLoja);
    }

    // A site order as POST /_sandbox/site/pedidos describes it; answers its summary.
    Json CriarPedido(const Json& descricao) {
        return Json(sandbox.Controle("POST", "_sandbox/site/pedidos", descricao));
    }
    Json PedidoSite(int64_t id) {
        return Json(sandbox.Controle("GET", "_sandbox/site/pedidos/" + std::to_string(id)));
    }
    // The calls the site received whose path starts with the prefix.
    Json Requisicoes(const std::string& prefixo) {
        return Json(sandbox.Controle("GET", "_sandbox/requisicoes?caminho=" + prefixo));
    }
    size_t Chamadas(const std::string& pagina) { return Requisicoes("/gerente1/" + pagina).size(); }
    void Falhar(const Json& regra) { sandbox.Controle("POST", "_sandbox/falhas", regra); }
    // The documents the dashboard received of a kind ("vendas", "itens", "produtos" …), oldest first.
    Json Recebidos(const std::string& documento) {
        return Json(sandbox.Controle("GET", "_sandbox/dashboard/recebidos?documento=" + documento));
    }
    // The next `vezes` documents of that kind are answered with `status`.
    void ResponderDashboard(const std::string& documento, int status, int vezes = 1) {
        sandbox.Controle("POST", "_sandbox/dashboard/respostas",
                         Json{{"documento", documento}, {"status", status}, {"vezes", vezes}});
    }

    std::string Valor(const std::string& sql, const std::vector<TValor>& parametros = {}) {
        return banco.ConsultarValor(sql, parametros).value_or("<NULL>");
    }
    int Contar(const std::string& tabela) { return std::stoi(Valor("SELECT count(*) FROM " + tabela)); }
    // How many panel lines are exactly the message.
    int LinhasPainel(const std::string& mensagem) const {
        int n = 0;
        for (const std::string& m : painel.Mensagens()) n += m == mensagem;
        return n;
    }
    bool NoPainel(const std::string& trecho) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(trecho) != std::string::npos) return true;
        return false;
    }

    TSandboxTeste sandbox{{"--email-loja", EmailLoja, "--prefixo-token", PrefixoToken, "--semente", "11"}};
    TPastaTemporaria pasta;
    TBancoTeste banco;
    TDM dm{ParametrosTeste(banco)};
    TPainelTeste painel;
};

}  // namespace pedivia::teste
