#pragma once
// iFood's authentication: the user-code service that starts the linking of a store, the portal page
// that shows the authorization code for a user code, the token service with its grants
// (authorization_code, refresh_token, client_credentials), the older POS API's token service with its
// password grant, and the bearer check of every order call of either generation.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TTokensSandbox;

struct TConfigAutenticacao {
    std::string clientId;
    std::string clientSecret;
    // A link that exists without the linking dialogue.
    std::string codigoAutorizacao;
    std::string verificador;
    int validadeToken = 21600;
    // The store's login and password of the POS API's password grant.
    std::string usuarioPosApi;
    std::string senhaPosApi;
};

class TAutenticacaoIfood {
public:
    // `aoMudar` is called, without any lock held, after the links or the revocation change.
    TAutenticacaoIfood(TConfigAutenticacao config, TTokensSandbox& tokens, std::function<void()> aoMudar);

    void Registrar(TServidorSandbox& servidor);

    // True when the request carries a valid access token; otherwise answers 401 and returns false.
    bool Autorizado(const httplib::Request& req, httplib::Response& res) const;

    Json Exportar() const;
    void Importar(const Json& estado);
    Json Resumo() const;

private:
    struct TVinculo {
        std::string userCode;
        std::string verificador;
        std::string codigoAutorizacao;
        std::string criadoEm;
    };

    void Token(const httplib::Request& req, httplib::Response& res);
    void TokenPosApi(const httplib::Request& req, httplib::Response& res);
    void UserCode(const httplib::Request& req, httplib::Response& res, const std::string& endereco);
    void Portal(const httplib::Request& req, httplib::Response& res) const;
    bool VinculoValido(const std::string& codigo, const std::string& verificador) const;

    TConfigAutenticacao FConfig;
    TTokensSandbox& FTokens;
    std::function<void()> FAoMudar;
    mutable std::mutex FTrava;
    std::vector<TVinculo> FVinculos;
};

}  // namespace pedivia::sandbox
