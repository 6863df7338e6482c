#pragma once
// Dropbox upload of the backup archives: TBackUpDropBox keeps an access token fresh (renewed ten
// minutes before it runs out, from the installation's refresh token), uploads an archive into the
// store's folder and deletes the oldest uploads so that three remain. The token, its renewal time and
// the list of uploads live in "DropBox.ini" in the working folder, readable by its owner only.
// Settings: [dropbox] app_key, app_secret, refresh_token, api, content.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/api.h"
#include "common/data_hora.h"
#include "common/json_registro.h"

namespace pedivia {

class TDM;

// "DropBox.ini" in the working folder.
std::filesystem::path ArquivoDropBoxIni();

// The state kept in "DropBox.ini": [TOKEN] TOKEN and EXPIRES_IN, [BKP] CONTROLE_BKP. Holds a live token:
// never log or show it.
class TBackupDropBoxAcessConfiguracao {
public:
    // Reads the file; a missing renewal time (or one that cannot be read) is the current time.
    TBackupDropBoxAcessConfiguracao();
    // Writes the three values back, keeping the file's other lines.
    void Gravar() const;

    // The upload list as its entries (folder/file), oldest first, and back.
    std::vector<std::string> Envios() const;
    void DefinirEnvios(const std::vector<std::string>& envios);

    std::string FAccess_token;
    TDateTime Fexpires_in;
    std::string FControleBKP;  // the Dropbox paths of the uploads, without the leading "/", joined by ";"
};

// The answer of the token request. Holds a credential: never log or show it.
struct TBackupDropBoxAcessToken : TRegistroJson<TBackupDropBoxAcessToken> {
    int32_t Fexpires_in = 0;  // seconds
    std::string FAccess_token;

    std::vector<Campo> Campos() override { return {CAMPO(Fexpires_in), CAMPO(FAccess_token)}; }
};

class TBackUpDropBox {
public:
    // Reads "DropBox.ini"; `dm` gives the store's folder name.
    explicit TBackUpDropBox(TDM& dm);

    // Whether the application key, secret and refresh token are set.
    static bool Configurado();

    // Obtains a new access token when the stored one is due (or missing) and writes it to "DropBox.ini".
    // The secret and the refresh token travel in the request body, and nothing of the answer is logged.
    // Raises when no token came back; the stored one is kept then.
    void RefreshToken();
    // Uploads the archive of that name from the dump folder into "/<store folder>/<name>", never
    // overwriting or renaming; on success records it in the upload list. False when it was not uploaded.
    bool UploadFile(const std::string& pFileName);
    // Deletes the oldest uploads until three remain. An entry whose deletion failed stays in the list,
    // for the next time; one that Dropbox no longer has is dropped.
    void DeleteFile();

private:
    void Autorizar(const std::string& tipoConteudo);

    TDM& FDM;
    std::unique_ptr<TAPI> FAPI;
    TBackupDropBoxAcessConfiguracao FConfiguracao;
};

}  // namespace pedivia
