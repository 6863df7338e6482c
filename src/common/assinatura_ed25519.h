#pragma once
// Ed25519 signatures (OpenSSL's EVP interface), by which a release proves it comes from its publisher:
// the signature is the 64 raw bytes over the whole of the signed bytes, as `openssl pkeyutl -sign
// -rawin` makes it, and keys travel as PEM (PKCS#8 private keys, SubjectPublicKeyInfo public keys).
#include <stdexcept>
#include <string>
#include <string_view>

namespace pedivia {

inline constexpr size_t TamanhoAssinaturaEd25519 = 64;

// A key that cannot be used: not PEM, not Ed25519, or of the wrong kind.
class EChaveInvalida : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TParChavesEd25519 {
    std::string Privada;  // PEM, "-----BEGIN PRIVATE KEY-----"
    std::string Publica;  // PEM, "-----BEGIN PUBLIC KEY-----"
};

// A new key pair from the system's random source.
TParChavesEd25519 GerarChavesEd25519();

// The public key (PEM) of a private key (PEM); raises EChaveInvalida.
std::string ChavePublicaEd25519(std::string_view chavePrivadaPem);

// The signature of `dados`; raises EChaveInvalida for a key that is not an Ed25519 private key.
std::string AssinarEd25519(std::string_view dados, std::string_view chavePrivadaPem);

// Whether `assinatura` is the signature of `dados` by the key's owner. A signature that is not 64 bytes
// long is simply wrong; raises EChaveInvalida for a key that is not an Ed25519 public key.
bool VerificarAssinaturaEd25519(std::string_view dados, std::string_view assinatura,
                                std::string_view chavePublicaPem);

// A short, stable name of a public key for messages: the first 16 hexadecimal digits of the SHA-256 of
// its raw 32 bytes. Raises EChaveInvalida.
std::string ImpressaoChaveEd25519(std::string_view chavePublicaPem);

}  // namespace pedivia
