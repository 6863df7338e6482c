#pragma once
// A Dropbox-compatible service for the backups: the token grant by refresh token (POST /oauth2/token),
// uploads that never overwrite (POST /2/files/upload with Dropbox-API-Arg) and deletions
// (POST /2/files/delete_v2). Uploaded files are kept on disk under the sandbox folder, in "dropbox/"
// followed by their Dropbox path, so they survive restarts and can be looked at.
#include <filesystem>
#include <mutex>
#include <string>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TTokensSandbox;

struct TConfigDropbox {
    std::string appKey;
    std::string appSecret;
    std::string refreshToken;
    int validadeToken = 14400;  // seconds, as Dropbox gives its short-lived tokens
};

class TServicoDropbox : public IServicoSandbox {
public:
    TServicoDropbox(TConfigDropbox config, TTokensSandbox& tokens, std::filesystem::path pasta);

    std::string Nome() const override { return "dropbox"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;

private:
    void Token(const httplib::Request& req, httplib::Response& res);
    void Upload(const httplib::Request& req, httplib::Response& res);
    void Apagar(const httplib::Request& req, httplib::Response& res);
    bool Autorizado(const httplib::Request& req, httplib::Response& res) const;
    // The file of a Dropbox path ("/Loja/a.zip"); raises ERequisicaoInvalida for a malformed one.
    std::filesystem::path Arquivo(const std::string& caminho) const;
    Json Arquivos() const;

    TConfigDropbox FConfig;
    TTokensSandbox& FTokens;
    std::filesystem::path FPasta;
    mutable std::mutex FTrava;
};

}  // namespace pedivia::sandbox
