#pragma once
// What the iFood tests stand on: a temporary program and working folder with its pedivia.ini, a fresh
// upgraded point-of-sale database with the company row, and a data module on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../db/conexao_teste.h"
#include "common/ini.h"
#include "db/database.h"
#include "db/dm.h"
#include "pg_database.h"

namespace pedivia::teste {

// Credentials of the fake installation; each pair is recognisable in any file it leaks into.
inline constexpr const char* ClientIdProducao = "0a1b2c3d-0000-4000-8000-00000000a001";
inline constexpr const char* SecretProducao = "segredoproducao7f3k9q2m";
inline constexpr const char* ClientIdTeste1 = "0a1b2c3d-0000-4000-8000-00000000b001";
inline constexpr const char* SecretTeste1 = "segredoteste1x8w4n6p";
inline constexpr const char* ClientIdTeste2 = "0a1b2c3d-0000-4000-8000-00000000c001";
inline constexpr const char* SecretTeste2 = "segredoteste2r5t1v3z";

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
        ini.Salvar(true);
        TDataBase(dm).ExecutarQuerys();
        banco.Executar("INSERT INTO empresas (emp_001, emp_003) VALUES (1, 'Pizzaria Teste')");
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
