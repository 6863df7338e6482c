/*
 * Creates P-256 keys and X.509 certificates with OpenSSL and keeps them in PEM files. A CA signs
 * itself, and a server certificate is signed with the CA's key, so the CA's certificate and key
 * must exist first, either new or read back from disk. Both kinds start from the same unsigned
 * certificate, receive their extensions and are signed last, since the signature covers everything
 * before it. Failures in signing or writing throw std::runtime_error, while the two readers return
 * null.
 */
#include "certificados.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace pedivia::certificados {

namespace {

constexpr long kDia = 86400;

// Takes the oldest error from OpenSSL's queue for this thread and removes it; a text longer than
// the buffer is cut.
[[noreturn]] void ErroOpenSSL(const std::string& onde) {
    char texto[256] = "";
    ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
    throw std::runtime_error(onde + ": " + texto);
}

struct LiberarBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
using TBio = std::unique_ptr<BIO, LiberarBio>;

void GravarArquivo(const std::filesystem::path& arquivo, BIO* pem, bool privado) {
    char* dados = nullptr;
    // The pointer leads into the BIO's own memory: it is not freed here and is valid only while
    // the BIO lives.
    const long tamanho = BIO_get_mem_data(pem, &dados);
    // The mode counts when the file is created: 0600 lets only the owner read a private key, 0644
    // lets everyone read a certificate.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, privado ? 0600 : 0644);
    if (fd < 0) throw std::runtime_error("não foi possível gravar " + arquivo.string());
    // A partial write counts as a failure. The result is kept so that the descriptor is closed
    // before the exception leaves.
    const bool ok = ::write(fd, dados, static_cast<size_t>(tamanho)) == tamanho;
    ::close(fd);
    if (!ok) throw std::runtime_error("não foi possível gravar " + arquivo.string());
}

void AdicionarExtensao(X509* cert, X509V3_CTX& ctx, int nid, const char* valor) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext) ErroOpenSSL("X509V3_EXT_conf_nid");
    // X509_add_ext stores a copy, added at the end by -1, so the original is freed whether or not
    // it worked.
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    if (ok != 1) ErroOpenSSL("X509_add_ext");
}

// A certificate for the key with a random serial, valid from an hour ago for `dias` days, not signed yet.
TCertificado NovoCertificado(EVP_PKEY* chave, const std::string& organizacao, const std::string& nomeComum,
                             long dias) {
    TCertificado cert(X509_new());
    if (!cert) ErroOpenSSL("X509_new");
    // Versions count from zero: 2 means X.509 v3, which the extensions require.
    X509_set_version(cert.get(), 2);
    BIGNUM* serial = BN_new();
    // At most 63 bits keep the serial positive and within eight bytes.
    BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    // Starting an hour back accepts machines whose clocks run slightly behind. The end is counted
    // from now, so 365 days give a span of 365 days and one hour.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), dias * kDia);
    if (X509_set_pubkey(cert.get(), chave) != 1) ErroOpenSSL("X509_set_pubkey");
    // This name belongs to the certificate, so entries added to it take effect directly and it is
    // not freed.
    X509_NAME* nome = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(organizacao.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(nomeComum.c_str()), -1, -1, 0);
    return cert;
}

}  // namespace

TChave NovaChave() {
    TChave chave(EVP_EC_gen("P-256"));
    if (!chave) ErroOpenSSL("EVP_EC_gen");
    return chave;
}

TCertificado EmitirCA(EVP_PKEY* chave, const std::string& organizacao, const std::string& nomeComum,
                      long dias) {
    TCertificado cert = NovoCertificado(chave, organizacao, nomeComum, dias);
    // Issuer and subject are the same, which makes this a self-signed root.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    AdicionarExtensao(cert.get(), ctx, NID_basic_constraints, "critical,CA:TRUE");
    AdicionarExtensao(cert.get(), ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The hash is taken from the public key, which must already be set. Server certificates refer
    // to this identifier.
    AdicionarExtensao(cert.get(), ctx, NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size, so success is any positive number and not just 1.
    if (X509_sign(cert.get(), chave, EVP_sha256()) <= 0) ErroOpenSSL("X509_sign");
    return cert;
}

TCertificado EmitirServidor(EVP_PKEY* chave, const std::string& organizacao, const std::string& nomeComum,
                            const std::string& nomes, X509* ca, EVP_PKEY* chaveCA, long dias) {
    TCertificado cert = NovoCertificado(chave, organizacao, nomeComum, dias);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca));
    X509V3_CTX ctx;
    // The CA is the issuer in this context: "keyid:always" below copies its subject key identifier
    // and fails if the CA has none.
    X509V3_set_ctx(&ctx, ca, cert.get(), nullptr, nullptr, 0);
    AdicionarExtensao(cert.get(), ctx, NID_basic_constraints, "critical,CA:FALSE");
    AdicionarExtensao(cert.get(), ctx, NID_key_usage, "critical,digitalSignature");
    AdicionarExtensao(cert.get(), ctx, NID_ext_key_usage, "serverAuth");
    // Takes OpenSSL's syntax, with a type before each name and commas between them, such as
    // "DNS:servidor,DNS:caixa".
    AdicionarExtensao(cert.get(), ctx, NID_subject_alt_name, nomes.c_str());
    AdicionarExtensao(cert.get(), ctx, NID_subject_key_identifier, "hash");
    AdicionarExtensao(cert.get(), ctx, NID_authority_key_identifier, "keyid:always");
    // Signed with the CA's key, which must belong to the certificate passed as ca; the server's
    // own key only supplies the public part.
    if (X509_sign(cert.get(), chaveCA, EVP_sha256()) <= 0) ErroOpenSSL("X509_sign");
    return cert;
}

void GravarCertificado(const std::filesystem::path& arquivo, X509* certificado) {
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificado) != 1) ErroOpenSSL("PEM_write_bio_X509");
    GravarArquivo(arquivo, bio.get(), false);
}

void GravarChave(const std::filesystem::path& arquivo, EVP_PKEY* chave) {
    TBio bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM is read back without a password.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        ErroOpenSSL("PEM_write_bio_PrivateKey");
    GravarArquivo(arquivo, bio.get(), true);
}

// Null stands both for a file that cannot be opened and for one without a valid certificate, so
// the caller has to check before use.
TCertificado LerCertificado(const std::filesystem::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) return nullptr;
    TCertificado cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return cert;
}

TChave LerChave(const std::filesystem::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) return nullptr;
    // Accepts any private key type that OpenSSL can read from PEM, not only P-256.
    TChave chave(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
    std::fclose(f);
    return chave;
}

}  // namespace pedivia::certificados
