#pragma once
// A Merchant API client linked to an HTTPS fake of iFood, with a valid access token stored (so no
// request renews it) and its iFood log panel kept for the test.
#include <strings.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ambiente_ifood.h"
#include "ifood/merchant_ifood.h"
#include "servidor_https.h"

namespace pedivia::teste {

inline constexpr const char* TokenLoja = "token-da-loja-9d2f";
inline constexpr const char* MerchantLoja = "7a3e0f6c-1111-4222-8333-000000000042";

class AmbienteMerchant : public AmbienteIfood {
protected:
    AmbienteMerchant() {
        DefinirAPI(servidor.Endereco("/"));
        banco.Executar(
            "UPDATE empresas SET ifood_token = $1, ifood_merchantid = $2, "
            "ifood_validade = now() + interval '1 day' WHERE emp_001 = 1",
            {TokenLoja, MerchantLoja});
        cliente = std::make_unique<TMerchantIfood>(dm, &painel);
    }

    // The values of a header in a request, in the order sent (name without regard to case).
    static std::vector<std::string> Valores(const TRequisicaoFake& r, const std::string& nome) {
        std::vector<std::string> valores;
        for (const auto& [n, v] : r.Cabecalhos)
            if (strcasecmp(n.c_str(), nome.c_str()) == 0) valores.push_back(v);
        return valores;
    }

    // Answers every request of `metodo` whose path matches `padrao` with the same answer.
    void Responder(const std::string& metodo, const std::string& padrao, const TRespostaFake& resposta) {
        servidor.Responder(metodo, std::regex(padrao),
                           [resposta](const TRequisicaoFake&) { return resposta; });
    }

    TServidorFake servidor;
    TPainelTeste painel;
    std::unique_ptr<TMerchantIfood> cliente;
};

}  // namespace pedivia::teste
