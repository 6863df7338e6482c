#pragma once
// The fixture of the sale writer's tests: a fresh point-of-sale database upgraded by TDataBase with a
// small seed (the company row, payment forms with "NAO IDENTIFICADA", an open cash session, cities in
// both IBGE forms, stock sectors), a temporary settings file and working folder for the daily logs, and
// readers of rows.
#include <gtest/gtest.h>

#include <string>

#include "common/currency.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pasta_trabalho_teste.h"
#include "servidor_https.h"

namespace pedivia::teste {

inline constexpr const char* SementePedido = R"SQL(
INSERT INTO empresas (emp_001, emp_003) VALUES (1, 'LOJA TESTE');
INSERT INTO usuarios (usu_001, emp_001, usu_002) VALUES (1, 1, 'ADMIN'), (3, 1, 'INTEGRACAO');
INSERT INTO formapgto (for_001, emp_001, for_002, sfi_codigo) VALUES
  (1, 1, 'DINHEIRO', 1), (2, 1, 'CARTAO DE CREDITO', 3), (17, 1, 'NAO IDENTIFICADA', 99);
INSERT INTO caixa (id_caixa, emp_001, id_situacao, id_usuario, data_abertura) VALUES
  (3, 1, 4, 1, now());
INSERT INTO cidades (cid_001, cid_002, cid_003, cid_004) VALUES
  (5, 'SAO PAULO', '3550308', 'SP'), (6, 'CAMPINAS', '35.095.02', 'SP'), (8, 'SANTOS', '3548500', 'SP');
INSERT INTO setor_estoque (id_setor, emp_001, descricao) VALUES (4, 1, 'BAR'), (2, 1, 'COZINHA');
)SQL";

// An amount written as in the tests' tables ("19.9").
inline Currency Moeda(const char* texto) {
    return *Currency::DeTexto(texto);
}

// Text of a column value for comparisons; NULL reads as "<NULL>".
inline std::string Texto(const TValor& valor) {
    return valor.value_or("<NULL>");
}

class TTestePedido : public ::testing::Test {
protected:
    void SetUp() override {
        TDataBase(FDM).ExecutarQuerys();
        FBanco.Executar(SementePedido);
    }

    // The first column of the first row, as text ("<NULL>" for NULL).
    std::string Valor(const std::string& sql, const std::vector<TValor>& parametros = {}) {
        return Texto(FBanco.ConsultarValor(sql, parametros));
    }
    int Contar(const std::string& tabela) { return std::stoi(Valor("select count(*) from " + tabela)); }

    std::string LerLog(std::string_view area = "") const { return FPasta.LerLog(area); }

    TConfiguracaoTeste FConfiguracao;
    TPastaTrabalhoTeste FPasta;
    TBancoTeste FBanco;
    TDM FDM{ParametrosTeste(FBanco)};
};

}  // namespace pedivia::teste
