/*
 * Answers the token grant, uploads and deletions of a file store kept as plain files under FPasta.
 * A client first gets a token from Token; Upload and Apagar then check it through Autorizado, turn
 * the requested path into a disk path with Arquivo, and work on the file while holding FTrava. The
 * disk is the only record of what is stored, so Arquivos lists it afresh at each call. Refusals in
 * Dropbox's own format are answered here, while malformed requests are raised as
 * ERequisicaoInvalida.
 */
#include "servico_dropbox.h"

#include <fmt/format.h>
#include <httplib.h>

#include <fstream>
#include <system_error>

#include "common/data_hora.h"
#include "common/texto.h"
#include "tokens_sandbox.h"

namespace pedivia::sandbox {

namespace fs = std::filesystem;

namespace {

// Dropbox's error answers: {"error_summary": "path/conflict/file/..", "error": {...}}.
void ResponderErroDropbox(httplib::Response& res, int status, const std::string& resumo, Json erro) {
    // The callers pass the summary without its ending: "path/conflict/file" goes out as
    // "path/conflict/file/..".
    ResponderJson(res, status, Json{{"error_summary", resumo + "/.."}, {"error", std::move(erro)}});
}

// The token route answers errors in the OAuth form, with status 400 for every refusal, unlike the
// file routes. The same description goes to the client and to the sandbox's own note of the
// request.
void RecusarToken(httplib::Response& res, const std::string& erro, const std::string& descricao) {
    ResponderJson(res, 400, Json{{"error", erro}, {"error_description", descricao}});
    TServidorSandbox::Anotar(descricao);
}

// Built from the path and size alone, without reading the disk, so it also serves a file just
// deleted. Both dates are the moment of the answer, not the file's own. The id is a hash of the
// lower-case path: paths differing only in the case of A to Z share one, but its value may change
// from one run of the program to another.
Json Metadados(const std::string& caminho, uintmax_t tamanho) {
    const std::string momento = FormatarDataHora("yyyy-mm-dd'T'hh:nn:ss'Z'", TDateTime::AgoraUTC());
    std::string minusculo;
    // Only A to Z are lowered; the bytes of accented UTF-8 letters pass unchanged.
    for (char c : caminho) minusculo += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return {{".tag", "file"},
            {"name", fs::path(caminho).filename().string()},
            {"path_lower", minusculo},
            {"path_display", caminho},
            {"id", "id:" + std::to_string(std::hash<std::string>{}(minusculo))},
            {"client_modified", momento},
            {"server_modified", momento},
            {"rev", "015f0000000000000000001"},
            {"size", tamanho},
            {"is_downloadable", true}};
}

}  // namespace

// `tokens` is kept by reference and must outlive the service.
TServicoDropbox::TServicoDropbox(TConfigDropbox config, TTokensSandbox& tokens, fs::path pasta)
    : FConfig(std::move(config)), FTokens(tokens), FPasta(std::move(pasta)) {}

void TServicoDropbox::Registrar(TServidorSandbox& servidor) {
    // The handlers capture `this`, so the service must live as long as the server can call them.
    servidor.Rota(Metodo::Post, "/oauth2/token",
                  [this](const httplib::Request& req, httplib::Response& res) { Token(req, res); });
    servidor.Rota(Metodo::Post, "/2/files/upload",
                  [this](const httplib::Request& req, httplib::Response& res) { Upload(req, res); });
    servidor.Rota(Metodo::Post, "/2/files/delete_v2",
                  [this](const httplib::Request& req, httplib::Response& res) { Apagar(req, res); });
    servidor.Controle(
        Metodo::Get, "/_sandbox/dropbox/arquivos",
        [this](const httplib::Request&, httplib::Response& res) { ResponderJson(res, 200, Arquivos()); });
}

Json TServicoDropbox::Resumo() {
    return {{"arquivos", Arquivos()}};
}

// The checks run in a fixed order (content type, grant type, application, refresh token) and the
// first that fails decides the answer.
void TServicoDropbox::Token(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == std::string::npos)
        return RecusarToken(res, "invalid_request",
                            "Content-Type deve ser application/x-www-form-urlencoded");
    // Credentials belong in the body; the real service takes them in the address too, so this one only
    // says it saw them there.
    const std::string alerta = req.target.find('?') != std::string::npos ? " (parâmetros no endereço!)" : "";
    // get_param_value finds a parameter in the form body and in the address alike, which is why
    // credentials in the address still pass and only `alerta` tells of them.
    if (req.get_param_value("grant_type") != "refresh_token")
        return RecusarToken(res, "unsupported_grant_type", "grant_type deve ser refresh_token" + alerta);
    if (req.get_param_value("client_id") != FConfig.appKey ||
        req.get_param_value("client_secret") != FConfig.appSecret)
        return RecusarToken(res, "invalid_client", "client_id ou client_secret incorretos" + alerta);
    if (req.get_param_value("refresh_token") != FConfig.refreshToken)
        return RecusarToken(res, "invalid_grant", "refresh_token inválido" + alerta);
    // Autorizado compares against this same "dropbox:" text plus the application key; changing it
    // here alone would make every new token be refused.
    ResponderJson(res, 200,
                  Json{{"access_token", FTokens.Emitir(TipoToken::Acesso, "dropbox:" + FConfig.appKey,
                                                       FConfig.validadeToken)},
                       {"token_type", "bearer"},
                       {"expires_in", FConfig.validadeToken}});
    TServidorSandbox::Anotar(fmt::format("token emitido, validade {} s{}", FConfig.validadeToken, alerta));
}

// On failure the 401 is already written, so a caller has only to return.
bool TServicoDropbox::Autorizado(const httplib::Request& req, httplib::Response& res) const {
    const std::string cabecalho = req.get_header_value("Authorization");
    const std::string prefixo = "Bearer ";
    // The strict comparison demands at least one character after "Bearer ", and the scheme's
    // letter case does not matter.
    const bool comToken = cabecalho.size() > prefixo.size() &&
                          IguaisSemCaixa(std::string_view(cabecalho).substr(0, prefixo.size()), prefixo);
    // Validity is not enough: the token must have been issued for this application, so one that
    // Validar ties to another owner gets the same 401.
    if (comToken && FTokens.Validar(std::string_view(cabecalho).substr(prefixo.size()), TipoToken::Acesso) ==
                        "dropbox:" + FConfig.appKey)
        return true;
    ResponderErroDropbox(res, 401, "invalid_access_token", Json{{".tag", "invalid_access_token"}});
    TServidorSandbox::Anotar(comToken ? "token inválido ou expirado" : "sem token");
    return false;
}

// "/Loja/a.zip" becomes FPasta/Loja/a.zip. Nothing is looked up on disk, so the result may name a
// file that does not exist.
fs::path TServicoDropbox::Arquivo(const std::string& caminho) const {
    // The explicit length 4 makes the NUL part of the set; without it the text would end after the
    // backslash and line breaks would pass.
    if (caminho.size() < 2 || caminho[0] != '/' || caminho.back() == '/' ||
        caminho.find_first_of(std::string("\\\0\r\n", 4)) != std::string::npos)
        throw ERequisicaoInvalida("caminho inválido: " + caminho);
    fs::path arquivo = FPasta;
    for (const auto& parte : fs::path(caminho.substr(1))) {
        const std::string nome = parte.string();
        if (nome.empty() || nome == "." || nome == "..")
            throw ERequisicaoInvalida("caminho inválido: " + caminho);
        arquivo /= parte;
    }
    return arquivo;
}

void TServicoDropbox::Upload(const httplib::Request& req, httplib::Response& res) {
    if (!Autorizado(req, res)) return;
    // Parsing without exceptions turns bad JSON into a value that is no object, so it gets the
    // same refusal as a missing "path".
    const Json argumento = Json::parse(req.get_header_value("Dropbox-API-Arg"), nullptr, false);
    if (!argumento.is_object() || !argumento.contains("path") || !argumento["path"].is_string())
        throw ERequisicaoInvalida("Dropbox-API-Arg sem \"path\"");
    // A field left out counts as the accepted value: mode "add" and no autorename.
    if (argumento.value("mode", "add") != "add" || argumento.value("autorename", false))
        throw ERequisicaoInvalida("este simulador só aceita mode \"add\" sem autorename");
    const std::string caminho = argumento["path"];
    const fs::path arquivo = Arquivo(caminho);
    // Held from the existence check to the rename, so two uploads of one path cannot both find it
    // free.
    std::lock_guard trava(FTrava);
    if (fs::exists(arquivo)) {
        ResponderErroDropbox(
            res, 409, "path/conflict/file",
            Json{{".tag", "path"}, {"reason", {{".tag", "conflict"}, {"conflict", {{".tag", "file"}}}}}});
        TServidorSandbox::Anotar(caminho + " já existe");
        return;
    }
    fs::create_directories(arquivo.parent_path());
    // Dropbox commits an upload whole or not at all: the file appears under its name only once written.
    const fs::path parcial = arquivo.string() + ".enviando";
    // Written beside its final place, so that the rename stays within one folder.
    std::ofstream saida(parcial, std::ios::binary);
    saida << req.body;
    saida.close();
    // Closing writes out what is still buffered and marks the stream on failure, so this test,
    // coming after it, also catches a full disk.
    if (!saida) {
        // A partial file left behind would appear in the listing.
        fs::remove(parcial);
        throw std::runtime_error("não foi possível gravar " + arquivo.string());
    }
    fs::rename(parcial, arquivo);
    ResponderJson(res, 200, Metadados(caminho, req.body.size()));
    TServidorSandbox::Anotar(fmt::format("{} {} bytes", caminho, req.body.size()));
}

void TServicoDropbox::Apagar(const httplib::Request& req, httplib::Response& res) {
    if (!Autorizado(req, res)) return;
    const Json corpo = CorpoJson(req);
    if (!corpo.is_object() || !corpo.contains("path") || !corpo["path"].is_string())
        throw ERequisicaoInvalida("corpo sem \"path\"");
    const std::string caminho = corpo["path"];
    const fs::path arquivo = Arquivo(caminho);
    std::lock_guard trava(FTrava);
    std::error_code ec;
    // The size goes into the answer, so it has to be read before the file is gone.
    const uintmax_t tamanho = fs::file_size(arquivo, ec);
    // A failure to read the size or to remove the file is answered as not found, whatever its
    // cause.
    if (ec || !fs::remove(arquivo, ec)) {
        ResponderErroDropbox(res, 409, "path_lookup/not_found",
                             Json{{".tag", "path_lookup"}, {"path_lookup", {{".tag", "not_found"}}}});
        TServidorSandbox::Anotar(caminho + " não existe");
        return;
    }
    ResponderJson(res, 200, Json{{"metadata", Metadados(caminho, tamanho)}});
    TServidorSandbox::Anotar(caminho + " apagado");
}

// Takes FTrava itself, so callers must not hold it. The lock also keeps an upload's ".enviando"
// file from being listed while it is being written.
Json TServicoDropbox::Arquivos() const {
    std::lock_guard trava(FTrava);
    Json lista = Json::array();
    std::error_code ec;
    // The error code instead of an exception makes a folder not yet created give an empty list.
    for (auto it = fs::recursive_directory_iterator(FPasta, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        lista.push_back(
            {{"path", "/" + fs::relative(it->path(), FPasta).string()}, {"size", it->file_size()}});
    }
    // Directory iteration has no defined order; sorting keeps the answer the same from call to
    // call.
    std::sort(lista.begin(), lista.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });
    return lista;
}

}  // namespace pedivia::sandbox
