/*
 * Issues and checks signed tokens without storing any: the token carries its own data, and the
 * object holds only the key and two revocation marks. Emitir joins a header and a payload in
 * base64url, then appends an HMAC-SHA256 over that text; Validar recomputes the HMAC over the
 * received text before it reads the payload, then checks kind, expiry and marks. The constructor
 * loads or creates the key first, since both depend on it. The marks are atomic and compared with
 * the token's issue time in milliseconds.
 */
#include "tokens_sandbox.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace pedivia::sandbox {

namespace {

using Json = nlohmann::ordered_json;

int64_t AgoraMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Aleatorio(size_t bytes) {
    std::string dados(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(dados.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("RAND_bytes falhou");
    return dados;
}

std::string Base64Url(std::string_view dados) {
    // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a terminating NUL,
    // hence the + 1. A 32-byte HMAC needs 45 bytes here, gives n = 44, and ends as 43 characters
    // once its single '=' is dropped.
    std::string saida(4 * ((dados.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                        reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
    saida.resize(static_cast<size_t>(n));
    while (!saida.empty() && saida.back() == '=') saida.pop_back();
    for (char& c : saida) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return saida;
}

std::optional<std::string> DeBase64Url(std::string_view texto) {
    std::string entrada(texto);
    for (char& c : entrada) c = c == '-' ? '+' : c == '_' ? '/' : c;
    size_t enchimento = 0;
    while (entrada.size() % 4 != 0) {
        entrada += '=';
        ++enchimento;
    }
    // A length of 4k + 1 leaves 6 bits in the last group, too few for a byte, so no encoding has
    // it.
    if (enchimento == 3) return std::nullopt;
    std::string saida(entrada.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                  reinterpret_cast<const unsigned char*>(entrada.data()),
                                  static_cast<int>(entrada.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: 43 characters plus one '=' decode to 33, and
    // taking off 1 restores the 32 of the HMAC.
    saida.resize(static_cast<size_t>(n) - enchimento);
    return saida;
}

std::string Hex(std::string_view dados) {
    static constexpr char kDigitos[] = "0123456789abcdef";
    std::string saida;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127.
    for (unsigned char c : dados) {
        saida += kDigitos[c >> 4];
        saida += kDigitos[c & 15];
    }
    return saida;
}

const char* NomeTipo(TipoToken tipo) {
    return tipo == TipoToken::Acesso ? "access_token" : "refresh_token";
}

}  // namespace

TTokensSandbox::TTokensSandbox(const std::filesystem::path& pasta) {
    const auto arquivo = pasta / "token.key";
    std::ifstream entrada(arquivo, std::ios::binary);
    std::stringstream lido;
    lido << entrada.rdbuf();
    FChave = lido.str();
    // A missing file reads as empty and is replaced like a short key; tokens signed with the
    // former key then fail validation.
    if (FChave.size() >= 32) return;
    FChave = Aleatorio(32);
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ok =
        fd >= 0 && ::write(fd, FChave.data(), FChave.size()) == static_cast<ssize_t>(FChave.size());
    if (fd >= 0) ::close(fd);
    if (!ok) throw std::runtime_error("não foi possível gravar " + arquivo.string());
}

std::string TTokensSandbox::Assinar(std::string_view dados) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    HMAC(EVP_sha256(), FChave.data(), static_cast<int>(FChave.size()),
         reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), mac, &tamanho);
    return std::string(reinterpret_cast<char*>(mac), tamanho);
}

std::string TTokensSandbox::Emitir(TipoToken tipo, std::string_view clientId,
                                   int64_t validadeSegundos) const {
    const int64_t agora = AgoraMs();
    // A token issued after a revocation is never caught by it, even within the same millisecond.
    const int64_t emitido = std::max({agora, FRevogadosAte.load() + 1, FAcessosRevogadosAte.load() + 1});
    const Json cabecalho = {{"alg", "HS256"}, {"typ", "JWT"}};
    // "iat" and "exp" are in whole seconds; the marks need the finer "issued_at_ms". The random
    // "jti" keeps two tokens issued in the same millisecond distinct.
    const Json carga = {{"iss", "pedivia-sandbox"},
                        {"sub", clientId},
                        {"token_use", NomeTipo(tipo)},
                        {"iat", agora / 1000},
                        {"exp", agora / 1000 + validadeSegundos},
                        {"issued_at_ms", emitido},
                        {"jti", Hex(Aleatorio(12))}};
    const std::string dados = Base64Url(cabecalho.dump()) + "." + Base64Url(carga.dump());
    return dados + "." + Base64Url(Assinar(dados));
}

std::optional<std::string> TTokensSandbox::Validar(std::string_view token, TipoToken tipo) const {
    const size_t ponto2 = token.rfind('.');
    if (ponto2 == std::string_view::npos) return std::nullopt;
    const std::string_view dados = token.substr(0, ponto2);
    const size_t ponto1 = dados.find('.');
    if (ponto1 == std::string_view::npos) return std::nullopt;
    const auto assinatura = DeBase64Url(token.substr(ponto2 + 1));
    const std::string esperada = Assinar(dados);
    // The sizes must match first, because CRYPTO_memcmp reads that many bytes from both sides; its
    // time does not depend on where they differ.
    if (!assinatura || assinatura->size() != esperada.size() ||
        CRYPTO_memcmp(assinatura->data(), esperada.data(), esperada.size()) != 0)
        return std::nullopt;
    const auto textoCarga = DeBase64Url(dados.substr(ponto1 + 1));
    if (!textoCarga) return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which the is_object test turns away.
    const Json carga = Json::parse(*textoCarga, nullptr, false);
    if (!carga.is_object() || carga.value("token_use", "") != NomeTipo(tipo)) return std::nullopt;
    const int64_t agora = AgoraMs();
    if (carga.value("exp", int64_t{0}) * 1000 <= agora) return std::nullopt;
    const int64_t emitido = carga.value("issued_at_ms", int64_t{0});
    // The mark itself is included: after a revocation at 5000, a token stamped 5000 is refused,
    // while Emitir stamps the next one at least 5001.
    if (emitido <= FRevogadosAte) return std::nullopt;
    if (tipo == TipoToken::Acesso && emitido <= FAcessosRevogadosAte) return std::nullopt;
    return carga.value("sub", "");
}

void TTokensSandbox::Revogar() {
    FRevogadosAte = AgoraMs();
}

void TTokensSandbox::RevogarAcessos() {
    FAcessosRevogadosAte = AgoraMs();
}

}  // namespace pedivia::sandbox
