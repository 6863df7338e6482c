#pragma once
// The simulated reporting dashboard, under "/dashboard/": it receives the documents the store posts
// (dispatch tracking, sales, sale items, products and categories), checks the store's e-mail and token
// when a document carries them, answers with the status its control API asks for (200 when nothing is
// asked) and keeps every document it received, the token masked, so that tests and the demo can look
// at them. Control routes under "/_sandbox/dashboard/".
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

struct TConfigDashboard {
    std::string email;         // the store's e-mail
    std::string prefixoToken;  // the token prefix shared with the store
};

class TServicoDashboard : public IServicoSandbox {
public:
    explicit TServicoDashboard(TConfigDashboard config);

    std::string Nome() const override { return "dashboard"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;

private:
    // One kind of document: its name in the control API, its page, and what an accepted one gets.
    struct TDocumento {
        std::string nome;
        std::string pagina;
        std::string respostaAceita;
    };
    // An answer the control API asked for: the next `vezes` documents of that kind get `status`.
    struct TRegra {
        std::string documento;
        int status = 200;
        int vezes = 1;  // below 1: until the rules are cleared
    };

    void Receber(const TDocumento& documento, const httplib::Request& req, httplib::Response& res);
    // The status asked for the next document of that kind (200 when none), consuming the rule.
    int StatusPedido(const std::string& documento);
    void RegistrarControle(TServidorSandbox& servidor);

    TConfigDashboard FConfig;
    std::string FToken;
    std::vector<TDocumento> FDocumentos;

    std::mutex FTrava;
    std::vector<TRegra> FRegras;
    std::deque<Json> FRecebidos;
    int64_t FSeq = 0;
};

}  // namespace pedivia::sandbox
