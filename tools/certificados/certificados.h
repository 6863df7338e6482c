#pragma once
// A certificate authority of our own and the server certificates it signs, for the HTTPS peers that run
// on this machine (the sandbox, the tests' fakes): the program's HTTP helper talks TLS only to a verified
// peer, and trusts such a CA through `[http] ca_file`. Failures raise std::runtime_error with OpenSSL's text.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pedivia::certificados {

struct LiberarChave {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberarCertificado {
    void operator()(X509* c) const { X509_free(c); }
};
using TChave = std::unique_ptr<EVP_PKEY, LiberarChave>;
using TCertificado = std::unique_ptr<X509, LiberarCertificado>;

// A new P-256 key.
TChave NovaChave();

// A self-signed CA certificate, valid from an hour ago for `dias` days.
TCertificado EmitirCA(EVP_PKEY* chave, const std::string& organizacao, const std::string& nomeComum,
                      long dias);

// A server certificate for the subject alternative names `nomes` ("IP:127.0.0.1,DNS:localhost"), issued
// by the CA, valid from an hour ago for `dias` days.
TCertificado EmitirServidor(EVP_PKEY* chave, const std::string& organizacao, const std::string& nomeComum,
                            const std::string& nomes, X509* ca, EVP_PKEY* chaveCA, long dias);

// PEM files: a certificate readable by all, a private key by its owner only.
void GravarCertificado(const std::filesystem::path& arquivo, X509* certificado);
void GravarChave(const std::filesystem::path& arquivo, EVP_PKEY* chave);

// The certificate or key of a PEM file; nullptr when it is missing or unreadable.
TCertificado LerCertificado(const std::filesystem::path& arquivo);
TChave LerChave(const std::filesystem::path& arquivo);

}  // namespace pedivia::certificados
