#pragma once
// Access and refresh tokens in the JWT form iFood uses, signed (HS256) with a key kept in the sandbox
// folder: a token stays valid across restarts of the sandbox without being stored anywhere.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pedivia::sandbox {

enum class TipoToken { Acesso, Renovacao };

class TTokensSandbox {
public:
    // Reads the key "token.key" from the folder, making it when missing.
    explicit TTokensSandbox(const std::filesystem::path& pasta);

    std::string Emitir(TipoToken tipo, std::string_view clientId, int64_t validadeSegundos) const;
    // The client id of a well-signed, unexpired token of that kind issued after the last revocation.
    std::optional<std::string> Validar(std::string_view token, TipoToken tipo) const;

    // Every token issued until now stops being valid.
    void Revogar();
    // Only the access tokens issued until now stop being valid; refresh tokens still renew them, as
    // when iFood revokes a token before its time.
    void RevogarAcessos();
    int64_t RevogadosAte() const { return FRevogadosAte; }
    void DefinirRevogadosAte(int64_t milissegundos) { FRevogadosAte = milissegundos; }
    int64_t AcessosRevogadosAte() const { return FAcessosRevogadosAte; }
    void DefinirAcessosRevogadosAte(int64_t milissegundos) { FAcessosRevogadosAte = milissegundos; }

private:
    std::string Assinar(std::string_view dados) const;

    std::string FChave;
    std::atomic<int64_t> FRevogadosAte{0};         // milliseconds since 1970, UTC
    std::atomic<int64_t> FAcessosRevogadosAte{0};  // the same, for access tokens only
};

}  // namespace pedivia::sandbox
