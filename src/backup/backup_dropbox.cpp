/*
 * Keeps the Dropbox token and upload list in an ini file and talks to Dropbox with them.
 * RefreshToken has to run before UploadFile and DeleteFile, because both send the stored token as
 * it is. An upload adds its path to the end of the list, and DeleteFile takes the surplus from the
 * front. The three share one TAPI object, so each sets the address, headers and error handling it
 * needs before its request.
 */
#include "backup/backup_dropbox.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backup/dump_banco.h"
#include "backup/pasta_remota.h"
#include "common/configuracao.h"
#include "common/formato_regional.h"
#include "common/formulario_url.h"
#include "common/ini.h"
#include "common/log_diario.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

constexpr std::string_view AreaLogEnvio = "BKP_FTP\\";
constexpr size_t UploadsMantidos = 3;

std::string Endereco(TChaveConfiguracao servico, std::string_view caminho) {
    // The paths passed in begin with "/", so trailing slashes of the configured base are dropped
    // to avoid a double one.
    std::string base = Configuracao(servico);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + std::string(caminho);
}

// Dropbox's answer to a deletion of a path it does not have: 409 with "path_lookup/not_found/…".
bool CaminhoInexistente(const TResultadoHTTP& resposta) {
    if (resposta.Status != 409) return false;
    // With exceptions turned off, a body that is not JSON becomes a discarded value, which fails
    // the is_object test and counts as "not gone".
    const auto corpo = nlohmann::json::parse(resposta.Corpo, nullptr, false);
    return corpo.is_object() && corpo.value("error_summary", "").rfind("path_lookup/not_found", 0) == 0;
}

}  // namespace

std::filesystem::path ArquivoDropBoxIni() {
    return PastaSemCaixa(PastaTrabalho(), "DropBox.ini");
}

TBackupDropBoxAcessConfiguracao::TBackupDropBoxAcessConfiguracao() {
    const TIniFile ini(ArquivoDropBoxIni());
    FAccess_token = ini.LerTexto("TOKEN", "TOKEN");
    Fexpires_in = regional::LerDataCurta(ini.LerTexto("TOKEN", "EXPIRES_IN")).value_or(TDateTime::Agora());
    FControleBKP = ini.LerTexto("BKP", "CONTROLE_BKP");
}

void TBackupDropBoxAcessConfiguracao::Gravar() const {
    TIniFile ini(ArquivoDropBoxIni());
    ini.Escrever("TOKEN", "TOKEN", FAccess_token);
    ini.Escrever("TOKEN", "EXPIRES_IN", regional::DataHora(Fexpires_in));
    ini.Escrever("BKP", "CONTROLE_BKP", FControleBKP);
    ini.Salvar(true);
}

std::vector<std::string> TBackupDropBoxAcessConfiguracao::Envios() const {
    std::vector<std::string> envios;
    size_t inicio = 0;
    // Empty pieces are skipped: "a;;b;" gives "a" and "b", and an empty text gives no entries. The
    // <= allows one last round at the end of the text, where nothing is added.
    while (inicio <= FControleBKP.size()) {
        size_t fim = FControleBKP.find(';', inicio);
        if (fim == std::string::npos) fim = FControleBKP.size();
        if (fim > inicio) envios.push_back(FControleBKP.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return envios;
}

void TBackupDropBoxAcessConfiguracao::DefinirEnvios(const std::vector<std::string>& envios) {
    FControleBKP.clear();
    // The separator goes only between entries, so Envios reads back the same list as long as no
    // entry is empty or contains ";".
    for (const std::string& e : envios) FControleBKP += (FControleBKP.empty() ? "" : ";") + e;
}

TBackUpDropBox::TBackUpDropBox(TDM& dm) : FDM(dm), FAPI(std::make_unique<TAPI>(true)) {}

bool TBackUpDropBox::Configurado() {
    return !Configuracao(TChaveConfiguracao::DropboxAppKey).empty() &&
           !Configuracao(TChaveConfiguracao::DropboxAppSecret).empty() &&
           !Configuracao(TChaveConfiguracao::DropboxRefreshToken).empty();
}

void TBackUpDropBox::Autorizar(const std::string& tipoConteudo) {
    FAPI->Method = TMethod::POST;
    FAPI->IdHTTP.Requisicao.ContentType = tipoConteudo;
    // Headers of the previous request would otherwise go along, such as the Dropbox-API-Arg of an
    // upload with a later deletion. Callers must therefore add their own headers after this call.
    FAPI->IdHTTP.Requisicao.CabecalhosExtras.clear();
    FAPI->IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer " + FConfiguracao.FAccess_token);
}

void TBackUpDropBox::RefreshToken() {
    // Taken before the request, so that the time the answer needs does not lengthen the token's
    // reckoned life.
    const TDateTime agora = TDateTime::Agora();
    // A token is reused until its renewal time has passed; a missing one is fetched whatever that
    // time says.
    if (!FConfiguracao.FAccess_token.empty() && !(FConfiguracao.Fexpires_in < agora)) return;
    // Every pair, the last one too, ends with "&", as the token service has always been sent them.
    const std::string corpo =
        FormularioURL({{"grant_type", "refresh_token"},
                       {"client_id", Configuracao(TChaveConfiguracao::DropboxAppKey)},
                       {"client_secret", Configuracao(TChaveConfiguracao::DropboxAppSecret)},
                       {"refresh_token", Configuracao(TChaveConfiguracao::DropboxRefreshToken)}}) +
        "&";
    FAPI->URL = Endereco(TChaveConfiguracao::DropboxApi, "/oauth2/token");
    FAPI->Method = TMethod::POST;
    FAPI->IdHTTP.Requisicao.ContentType = "application/x-www-form-urlencoded";
    // Removes the old Bearer header, which has no place in a request that authenticates by its
    // body.
    FAPI->IdHTTP.Requisicao.CabecalhosExtras.clear();
    FAPI->IdHTTP.RetornarErrosHTTP = false;
    // Logged like TAPI's calls, without the answer: it carries the access token.
    TResultadoHTTP resposta;
    std::string falha;
    try {
        resposta = FAPI->Postar(corpo);
        GravarLog("URL: " + FAPI->URL + " - Response Code: " + std::to_string(resposta.Status),
                  FAPI->Dir_Log);
    } catch (const std::exception& e) {
        // The failure is kept and raised further down, so that the log entry gets its closing
        // blank lines in either case.
        falha = e.what();
        GravarLog("URL: " + FAPI->URL + " - " + falha, FAPI->Dir_Log);
    }
    GravarLog("", FAPI->Dir_Log);
    GravarLog("", FAPI->Dir_Log);
    if (!falha.empty()) throw std::runtime_error("TBackUpDropBox.RefreshToken: " + falha);
    std::unique_ptr<TBackupDropBoxAcessToken> token;
    try {
        token = TBackupDropBoxAcessToken::FromJsonString(resposta.Corpo);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("TBackUpDropBox.RefreshToken: ") + e.what());
    }
    // An answer may be valid JSON and still carry no token. This check stands before the
    // assignments, so the stored state is untouched when it raises.
    if (!token || token->FAccess_token.empty())
        throw std::runtime_error("TBackUpDropBox.RefreshToken: a resposta não trouxe um token de acesso");
    FConfiguracao.FAccess_token = token->FAccess_token;
    // A lifetime of 14400 seconds sets the renewal 13800 seconds after the request. One under 600
    // gives a time already past, so the next call renews again.
    FConfiguracao.Fexpires_in = agora.SomarSegundos(static_cast<int64_t>(token->Fexpires_in) - 600);
    FConfiguracao.Gravar();
}

bool TBackUpDropBox::UploadFile(const std::string& pFileName) {
    const std::string pasta = LerPastaRemota(FDM);
    FAPI->URL = Endereco(TChaveConfiguracao::DropboxContent, "/2/files/upload");
    Autorizar("application/octet-stream");
    FAPI->IdHTTP.RetornarErrosHTTP = false;
    // Must follow Autorizar, which empties the extra headers. TextoJson supplies the quotes around
    // the path.
    FAPI->IdHTTP.Requisicao.DefinirCabecalho(
        "Dropbox-API-Arg", "{\"autorename\":false,\"mode\":\"add\",\"mute\":false,\"path\":" +
                               TextoJson("/" + pasta + "/" + pFileName) + ",\"strict_conflict\":false}");
    const std::string arquivo = (PastaDump() / pFileName).string();
    const std::string resposta = FAPI->ConsumirUpload(arquivo);
    GravarLog("TBackUpDropBox.UploadFile REQUEST: " + arquivo, AreaLogEnvio);
    GravarLog("TBackUpDropBox.UploadFile RESPONSE: " + resposta, AreaLogEnvio);
    // An empty answer is the sign of a failed upload; the list stays as it was, so DeleteFile
    // never counts a copy that did not arrive.
    if (resposta.empty()) return false;
    std::vector<std::string> envios = FConfiguracao.Envios();
    // Stored without the leading "/", which DeleteFile puts back when it builds its request.
    envios.push_back(pasta + "/" + pFileName);
    FConfiguracao.DefinirEnvios(envios);
    // Written at once, so the copy is still known if the program ends before DeleteFile runs.
    FConfiguracao.Gravar();
    return true;
}

void TBackUpDropBox::DeleteFile() {
    const std::vector<std::string> envios = FConfiguracao.Envios();
    std::vector<std::string> restantes;
    if (envios.size() > UploadsMantidos) {
        FAPI->URL = Endereco(TChaveConfiguracao::DropboxApi, "/2/files/delete_v2");
        Autorizar("application/json");
        // The answer to a refused deletion tells whether the copy is gone already.
        FAPI->IdHTTP.RetornarErrosHTTP = true;
        // The size check above keeps this unsigned subtraction from wrapping. With five entries it
        // gives 2, so entries 0 and 1 are tried and 2 to 4 are kept.
        const size_t antigos = envios.size() - UploadsMantidos;
        for (size_t i = 0; i < antigos; ++i) {
            bool apagado = false;
            // Each deletion has its own try, so one that fails does not stop those after it.
            try {
                const TResultadoHTTP resposta =
                    FAPI->Postar("{\"path\": " + TextoJson("/" + envios[i]) + "}");
                GravarLog("URL: " + FAPI->URL + " - Response Code: " + std::to_string(resposta.Status),
                          FAPI->Dir_Log);
                GravarLog(resposta.Corpo, FAPI->Dir_Log);
                apagado = resposta.Status == 200 || CaminhoInexistente(resposta);
            } catch (const std::exception& e) {
                GravarLog("URL: " + FAPI->URL + " - " + e.what(), FAPI->Dir_Log);
            }
            GravarLog("", FAPI->Dir_Log);
            GravarLog("", FAPI->Dir_Log);
            // Failed entries go in ahead of the kept ones, which preserves the oldest-first order.
            // If entry 0 of five fails, the list becomes 0, 2, 3, 4, and after the next upload
            // entry 0 is again the first to be tried.
            if (!apagado) restantes.push_back(envios[i]);
        }
        FAPI->IdHTTP.RetornarErrosHTTP = false;
        restantes.insert(restantes.end(), envios.begin() + static_cast<std::ptrdiff_t>(antigos),
                         envios.end());
    } else {
        restantes = envios;
    }
    FConfiguracao.DefinirEnvios(restantes);
    FConfiguracao.Gravar();
}

}  // namespace pedivia
