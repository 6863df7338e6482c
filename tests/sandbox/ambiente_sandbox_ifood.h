#pragma once
// A store linked to the sandbox playing iFood through its ready authorization code: the sandbox runs
// with the production credentials (and any further options a test gives it), pedivia.ini points the
// Merchant API client at it, and the company row carries the sandbox's merchant and code.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../ifood/ambiente_ifood.h"
#include "sandbox_teste.h"

namespace pedivia::teste {

inline constexpr const char* kMerchantSandbox = "6b1f0a52-3c1e-4d8a-9f27-5e2c8d4b7a10";

class AmbienteSandboxIfood : public AmbienteIfood {
protected:
    explicit AmbienteSandboxIfood(std::vector<std::string> opcoes = {}) : sandbox(Argumentos(opcoes)) {
        TIniFile ini(pasta.Caminho() / "pedivia.ini");
        ini.Escrever("http", "ca_file", sandbox.ArquivoCA().string());
        ini.Escrever("ifood", "api", sandbox.Endereco());
        ini.Salvar(true);
        banco.Executar(std::string("UPDATE empresas SET ifood_merchantid = '") + kMerchantSandbox +
                       "', ifood_authorizationcode = 'SANDBOX-AUTORIZACAO', "
                       "ifood_authorizationcodeverifier = 'sandbox-verificador' WHERE emp_001 = 1");
    }

    nlohmann::ordered_json Controle(const std::string& metodo, const std::string& caminho,
                                    const nlohmann::ordered_json& corpo = nullptr) {
        return sandbox.Controle(metodo, caminho, corpo);
    }

    TSandboxTeste sandbox;

private:
    static std::vector<std::string> Argumentos(const std::vector<std::string>& opcoes) {
        std::vector<std::string> a{"--client-id", ClientIdProducao, "--client-secret", SecretProducao};
        a.insert(a.end(), opcoes.begin(), opcoes.end());
        return a;
    }
};

}  // namespace pedivia::teste
