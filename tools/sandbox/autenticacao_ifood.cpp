/*
 * Simulates the iFood sign-in: it issues access and renewal tokens, links an application to a
 * store through a user code, and checks the bearer token of other requests. A link begins in
 * UserCode, shows its authorization code in Portal, and is accepted by Token together with its
 * verifier. FTrava guards the list of links, which the request handlers share. Changes to links or
 * revocations call FAoMudar, and Exportar and Importar carry that state across restarts.
 */
#include "autenticacao_ifood.h"

#include <fmt/format.h>
#include <httplib.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "common/texto.h"
#include "tokens_sandbox.h"

namespace pedivia::sandbox {

namespace {

// Thirty days in seconds, 2,592,000: the life of a renewal token.
constexpr int kValidadeRenovacao = 30 * 86400;
// Ten minutes in seconds, the figure given to the client along with a user code.
constexpr int kValidadeUserCode = 600;

// Random characters of the alphabet, from OpenSSL's generator.
std::string Sortear(std::string_view alfabeto, size_t tamanho) {
    // The string serves as the buffer that RAND_bytes fills, so it must have its full size
    // beforehand.
    std::string bytes(tamanho, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(tamanho)) != 1)
        throw std::runtime_error("RAND_bytes falhou");
    std::string texto;
    // The remainder maps a byte to a position in the alphabet, which must not be empty: with 24
    // letters, byte 200 gives position 8.
    for (unsigned char b : bytes) texto += alfabeto[b % alfabeto.size()];
    return texto;
}

// "ABCD-EFGH": easy to read and to type.
std::string CodigoLegivel() {
    const std::string letras = Sortear("ABCDEFGHJKLMNPQRSTUVWXYZ", 8);
    return letras.substr(0, 4) + "-" + letras.substr(4);
}

// Escapes text for the portal's HTML. Working one character at a time keeps the "&" of an entity
// just written from being escaped again: "a<b" becomes "a&lt;b".
std::string EscaparHtml(std::string_view texto) {
    std::string saida;
    for (char c : texto) {
        switch (c) {
            case '<':
                saida += "&lt;";
                break;
            case '>':
                saida += "&gt;";
                break;
            case '&':
                saida += "&amp;";
                break;
            case '"':
                saida += "&quot;";
                break;
            default:
                saida += c;
        }
    }
    return saida;
}

// A refusal as an OAuth server words it, with the reason also in "WWW-Authenticate" (which the
// program logs).
void Recusar(httplib::Response& res, int status, std::string_view erro, std::string_view descricao) {
    // The texts go between double quotes in the header, so neither may contain one. This only
    // fills in the response; the handler that calls it must return afterwards.
    res.set_header(
        "WWW-Authenticate",
        fmt::format("Bearer realm=\"ifood\", error=\"{}\", error_description=\"{}\"", erro, descricao));
    ResponderJson(res, status, Json{{"error", {{"code", erro}, {"message", descricao}}}});
    TServidorSandbox::Anotar(fmt::format("{}: {}", erro, descricao));
}

// Searches within the header instead of comparing it whole, so a value with "; charset=utf-8"
// after the type is accepted. A missing header reads as empty and is refused.
bool Formulario(const httplib::Request& req) {
    return req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") !=
           std::string::npos;
}

// A form field without the line break that ends the program's one-line forms (its HTTP helper ends
// every body line with CR LF), which iFood accepts.
std::string CampoFormulario(const httplib::Request& req, const char* nome) {
    // A missing field comes back as an empty string. Only the end is trimmed: "abc\r\n" gives
    // "abc", and breaks inside the value stay.
    std::string valor = req.get_param_value(nome);
    while (!valor.empty() && (valor.back() == '\n' || valor.back() == '\r')) valor.pop_back();
    return valor;
}

}  // namespace

// aoMudar must hold a function: it is called without a test, and calling an empty std::function
// throws.
TAutenticacaoIfood::TAutenticacaoIfood(TConfigAutenticacao config, TTokensSandbox& tokens,
                                       std::function<void()> aoMudar)
    : FConfig(std::move(config)), FTokens(tokens), FAoMudar(std::move(aoMudar)) {}

// The handlers keep a pointer to this object, so it must live for as long as the server can call
// them.
void TAutenticacaoIfood::Registrar(TServidorSandbox& servidor) {
    servidor.Rota(Metodo::Post, R"(/authentication/v1\.0/oauth/token)",
                  [this](const httplib::Request& req, httplib::Response& res) { Token(req, res); });
    servidor.Rota(Metodo::Post, R"(/oauth/token)",
                  [this](const httplib::Request& req, httplib::Response& res) { TokenPosApi(req, res); });
    servidor.Rota(Metodo::Post, R"(/authentication/v1\.0/oauth/userCode)",
                  [this, &servidor](const httplib::Request& req, httplib::Response& res) {
                      // The address is asked for on each request, not at registration, so the
                      // portal link uses the one current at that moment.
                      UserCode(req, res, servidor.Endereco());
                  });
    servidor.Controle(Metodo::Get, "/_sandbox/portal",
                      [this](const httplib::Request& req, httplib::Response& res) { Portal(req, res); });
    servidor.Controle(Metodo::Get, "/_sandbox/vinculos",
                      [this](const httplib::Request&, httplib::Response& res) {
                          ResponderJson(res, 200, Resumo()["vinculos"]);
                      });
    servidor.Controle(Metodo::Post, "/_sandbox/tokens/revogar",
                      [this](const httplib::Request& req, httplib::Response& res) {
                          const Json corpo = CorpoJson(req);
                          // Only an object with "somenteAcesso" set to true limits the revocation
                          // to access tokens, which lets a client's renewal be exercised. Without
                          // that member, or with a body that is not an object, the wider
                          // revocation runs.
                          if (corpo.is_object() && corpo.value("somenteAcesso", false))
                              FTokens.RevogarAcessos();
                          else
                              FTokens.Revogar();
                          // The revocation marks are part of what Exportar returns, so they count
                          // as a change of state.
                          FAoMudar();
                          res.status = 204;
                      });
}

// Checks the form type, then the client's credentials, then what the grant itself requires; a
// refusal returns before any token is issued. The three accepted grants end in the same reply,
// with a new access token and a new renewal token.
void TAutenticacaoIfood::Token(const httplib::Request& req, httplib::Response& res) {
    if (!Formulario(req))
        return Recusar(res, 400, "invalid_request",
                       "Content-Type deve ser application/x-www-form-urlencoded");
    const std::string grant = req.get_param_value("grantType");
    const std::string clientId = req.get_param_value("clientId");
    TServidorSandbox::Anotar(fmt::format("grantType={} clientId={}", grant, clientId));
    if (clientId != FConfig.clientId || req.get_param_value("clientSecret") != FConfig.clientSecret)
        return Recusar(res, 401, "invalid_client", "clientId ou clientSecret incorretos");
    if (grant == "authorization_code") {
        if (!VinculoValido(req.get_param_value("authorizationCode"),
                           req.get_param_value("authorizationCodeVerifier")))
            return Recusar(res, 401, "invalid_grant",
                           "authorizationCode ou authorizationCodeVerifier inválidos");
    } else if (grant == "refresh_token") {
        // The token must be of the renewal kind and belong to the client that presents it; an
        // access token sent in its place is refused.
        if (FTokens.Validar(req.get_param_value("refreshToken"), TipoToken::Renovacao) != clientId)
            return Recusar(res, 401, "invalid_grant", "refreshToken inválido ou expirado");
    } else if (grant != "client_credentials") {
        // client_credentials passes through with no further check, since the client was already
        // verified above.
        return Recusar(res, 400, "unsupported_grant_type", "grantType desconhecido");
    }
    // expiresIn is the life of the access token alone; the renewal token's longer life is not told
    // to the client.
    ResponderJson(res, 200,
                  Json{{"accessToken", FTokens.Emitir(TipoToken::Acesso, clientId, FConfig.validadeToken)},
                       {"refreshToken", FTokens.Emitir(TipoToken::Renovacao, clientId, kValidadeRenovacao)},
                       {"type", "bearer"},
                       {"token_type", "bearer"},
                       {"scope", "merchant order catalog"},
                       {"expiresIn", FConfig.validadeToken}});
}

// The same sequence as Token, but with underscored field names and a user name and password as the
// only grant. The reply has no renewal token, so a client signs in again when its access token
// expires.
void TAutenticacaoIfood::TokenPosApi(const httplib::Request& req, httplib::Response& res) {
    if (!Formulario(req))
        return Recusar(res, 400, "invalid_request",
                       "Content-Type deve ser application/x-www-form-urlencoded");
    const std::string grant = req.get_param_value("grant_type");
    const std::string clientId = req.get_param_value("client_id");
    TServidorSandbox::Anotar(fmt::format("grant_type={} client_id={}", grant, clientId));
    if (clientId != FConfig.clientId || req.get_param_value("client_secret") != FConfig.clientSecret)
        return Recusar(res, 401, "invalid_client", "client_id ou client_secret incorretos");
    if (grant != "password")
        return Recusar(res, 400, "unsupported_grant_type", "grant_type deve ser password");
    if (req.get_param_value("username") != FConfig.usuarioPosApi ||
        req.get_param_value("password") != FConfig.senhaPosApi)
        return Recusar(res, 401, "invalid_grant", "username ou password incorretos");
    ResponderJson(res, 200,
                  Json{{"access_token", FTokens.Emitir(TipoToken::Acesso, clientId, FConfig.validadeToken)},
                       {"token_type", "bearer"},
                       {"expires_in", FConfig.validadeToken},
                       {"scope", "order"}});
}

bool TAutenticacaoIfood::VinculoValido(const std::string& codigo, const std::string& verificador) const {
    // Must come first: a request without the fields yields empty strings, which would match a
    // configured code and verifier left empty.
    if (codigo.empty()) return false;
    // The configured pair works without any user code having been requested; the other pairs come
    // from UserCode or from imported state.
    if (codigo == FConfig.codigoAutorizacao && verificador == FConfig.verificador) return true;
    std::lock_guard trava(FTrava);
    for (const auto& v : FVinculos)
        if (v.codigoAutorizacao == codigo && v.verificador == verificador) return true;
    return false;
}

void TAutenticacaoIfood::UserCode(const httplib::Request& req, httplib::Response& res,
                                  const std::string& endereco) {
    if (!Formulario(req))
        return Recusar(res, 400, "invalid_request",
                       "Content-Type deve ser application/x-www-form-urlencoded");
    // clientId can be the last field of a one-line form, so its trailing line break is removed
    // before the comparison.
    if (CampoFormulario(req, "clientId") != FConfig.clientId)
        return Recusar(res, 401, "invalid_client", "clientId desconhecido");
    // The values follow the order userCode, verificador, codigoAutorizacao, criadoEm; the two
    // codes look alike, so swapping them would still compile. The authorization code is drawn now
    // but kept out of the reply: only the portal page reveals it to the person linking the store.
    TVinculo v{CodigoLegivel(),
               Sortear("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~", 64),
               CodigoLegivel(), MomentoAgora()};
    // The address must end with a slash, as nothing is inserted between the two. The complete link
    // adds the user code as "?c=ABCD-EFGH", the parameter that Portal reads.
    const std::string portal = endereco + "_sandbox/portal";
    ResponderJson(res, 200,
                  Json{{"userCode", v.userCode},
                       {"authorizationCodeVerifier", v.verificador},
                       {"verificationUrl", portal},
                       {"verificationUrlComplete", portal + "?c=" + v.userCode},
                       {"expiresIn", kValidadeUserCode}});
    TServidorSandbox::Anotar("userCode " + v.userCode);
    {
        std::lock_guard trava(FTrava);
        // The move empties v of its strings' guaranteed contents, so the reply and the log line
        // have to be built before it.
        FVinculos.push_back(std::move(v));
    }
    // Called once the lock is released: a callback that saves through Exportar takes FTrava itself
    // and would otherwise block.
    FAoMudar();
}

// Turns a user code into the page that shows its authorization code. No confirmation is asked for:
// opening the link is enough to see it.
void TAutenticacaoIfood::Portal(const httplib::Request& req, httplib::Response& res) const {
    const std::string userCode = req.get_param_value("c");
    // The code is copied out under the lock, so the page can be composed without holding up other
    // requests. It stays empty when no link matches, which selects the 404 page.
    std::string codigo;
    {
        std::lock_guard trava(FTrava);
        for (const auto& v : FVinculos)
            if (v.userCode == userCode) codigo = v.codigoAutorizacao;
    }
    std::string corpo;
    if (codigo.empty()) {
        res.status = 404;
        corpo = "<p>Código de vinculação desconhecido.</p>";
    } else {
        res.status = 200;
        corpo = fmt::format(
            "<p>Aplicativo vinculado à loja para o código <b>{}</b>.</p>"
            "<p>Informe este código de autorização no Pedivia:</p><h2>{}</h2>",
            EscaparHtml(userCode), EscaparHtml(codigo));
    }
    res.set_content(
        "<!doctype html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Portal do Parceiro "
        "(sandbox)</title></head><body><h1>Portal do Parceiro (sandbox)</h1>" +
            corpo + "</body></html>",
        "text/html; charset=utf-8");
}

// On false the 401 response is already filled in, and the caller must return without writing its
// own. On true the response is untouched.
bool TAutenticacaoIfood::Autorizado(const httplib::Request& req, httplib::Response& res) const {
    const std::string cabecalho = req.get_header_value("Authorization");
    const std::string prefixo = "Bearer ";
    // A header of seven characters or fewer has no room for a token after "Bearer ", and this test
    // also keeps the later substr within range. The scheme is compared without regard to case, so
    // "bearer abc" passes and yields "abc".
    if (cabecalho.size() <= prefixo.size() ||
        !IguaisSemCaixa(std::string_view(cabecalho).substr(0, prefixo.size()), prefixo)) {
        Recusar(res, 401, "invalid_token", "token de acesso ausente");
        return false;
    }
    // Requires the access kind, so a renewal token does not open the other routes.
    if (!FTokens.Validar(std::string_view(cabecalho).substr(prefixo.size()), TipoToken::Acesso)) {
        Recusar(res, 401, "invalid_token", "token de acesso inválido ou expirado");
        return false;
    }
    return true;
}

// The state to be saved, under the member names that Importar reads back; a name changed in one
// must change in the other. Issued tokens are not listed, only the marks up to which they are
// revoked.
Json TAutenticacaoIfood::Exportar() const {
    std::lock_guard trava(FTrava);
    Json vinculos = Json::array();
    for (const auto& v : FVinculos)
        vinculos.push_back({{"userCode", v.userCode},
                            {"verificador", v.verificador},
                            {"codigoAutorizacao", v.codigoAutorizacao},
                            {"criadoEm", v.criadoEm}});
    return {{"vinculos", vinculos},
            {"tokensRevogadosAte", FTokens.RevogadosAte()},
            {"acessosRevogadosAte", FTokens.AcessosRevogadosAte()}};
}

void TAutenticacaoIfood::Importar(const Json& estado) {
    // A service with no saved section gets null from TArquivoEstado::Ler; the current state then
    // stays as it is.
    if (!estado.is_object()) return;
    std::lock_guard trava(FTrava);
    // The saved list replaces the current one, so importing twice does not duplicate links.
    FVinculos.clear();
    // Absent members fall back to an empty list or empty text, so a partial state still loads.
    for (const auto& v : estado.value("vinculos", Json::array()))
        FVinculos.push_back({v.value("userCode", ""), v.value("verificador", ""),
                             v.value("codigoAutorizacao", ""), v.value("criadoEm", "")});
    // The default's type decides the type that value() returns: a plain 0 would read the mark as
    // an int and could cut off a large one.
    FTokens.DefinirRevogadosAte(estado.value("tokensRevogadosAte", int64_t{0}));
    FTokens.DefinirAcessosRevogadosAte(estado.value("acessosRevogadosAte", int64_t{0}));
}

// The view for the control route, apart from the saved form: it names the code authorizationCode
// and leaves the verifier out.
Json TAutenticacaoIfood::Resumo() const {
    std::lock_guard trava(FTrava);
    Json vinculos = Json::array();
    for (const auto& v : FVinculos)
        vinculos.push_back(
            {{"userCode", v.userCode}, {"authorizationCode", v.codigoAutorizacao}, {"criadoEm", v.criadoEm}});
    return {{"vinculos", vinculos}};
}

}  // namespace pedivia::sandbox
