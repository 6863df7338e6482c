#include "certificados_sandbox.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>

namespace pedivia::sandbox {

namespace {

constexpr long kDia = 86400;

[[noreturn]] void ErroOpenSSL(const std::string& onde) {
    char texto[256] = "";
    ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
    throw std::runtime_error(onde + ": " + texto);
}

struct LiberarBio {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, LiberarBio>;

// Writes a PEM text; keys are readable by their owner only.
void GravarArquivo(const std::filesystem::path& arquivo, const std::string& texto, bool privado) {
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, privado ? 0600 : 0644);
    if (fd < 0) throw std::runtime_error("não foi possível gravar " + arquivo.string());
    const bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("não foi possível gravar " + arquivo.string());
}

std::string TextoBio(BIO* bio) {
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio, &dados);
    return std::string(dados, static_cast<size_t>(tamanho));
}

void GravarCertificado(const std::filesystem::path& arquivo, X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) ErroOpenSSL("PEM_write_bio_X509");
    GravarArquivo(arquivo, TextoBio(bio.get()), false);
}

void GravarChave(const std::filesystem::path& arquivo, EVP_PKEY* chave) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        ErroOpenSSL("PEM_write_bio_PrivateKey");
    GravarArquivo(arquivo, TextoBio(bio.get()), true);
}

X509* LerCertificado(const std::filesystem::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) return nullptr;
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return cert;
}

EVP_PKEY* LerChave(const std::filesystem::path& arquivo) {
    FILE* f = std::fopen(arquivo.c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return chave;
}

// Valid now and for at least another day.
bool DentroDaValidade(X509* cert) {
    std::time_t amanha = std::time(nullptr) + kDia;
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_time(X509_get0_notAfter(cert), &amanha) > 0;
}

void AdicionarExtensao(X509* cert, X509V3_CTX& ctx, int nid, const char* valor) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext) ErroOpenSSL("X509V3_EXT_conf_nid");
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    if (ok != 1) ErroOpenSSL("X509_add_ext");
}

// A new certificate with a random serial, valid from an hour ago for `dias` days.
X509* NovoCertificado(EVP_PKEY* chave, const char* nomeComum, long dias) {
    X509* cert = X509_new();
    if (!cert) ErroOpenSSL("X509_new");
    X509_set_version(cert, 2);
    BIGNUM* serial = BN_new();
    BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
    BN_free(serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), dias * kDia);
    X509_set_pubkey(cert, chave);
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Pedivia Sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(nomeComum),
                               -1, -1, 0);
    return cert;
}

EVP_PKEY* NovaChave() {
    EVP_PKEY* chave = EVP_EC_gen("P-256");
    if (!chave) ErroOpenSSL("EVP_EC_gen");
    return chave;
}

}  // namespace

TCertificadosSandbox::TCertificadosSandbox(const std::filesystem::path& pasta) : FPasta(pasta) {
    std::filesystem::create_directories(FPasta);
    if (!CarregarCA()) {
        CriarCA();
        FCriouCA = true;
    }
    if (FCriouCA || !CarregarServidor()) CriarServidor();
}

bool TCertificadosSandbox::CarregarCA() {
    FCertCA.reset(LerCertificado(ArquivoCA()));
    FChaveCA.reset(LerChave(FPasta / "ca.key"));
    return FCertCA && FChaveCA && X509_check_private_key(FCertCA.get(), FChaveCA.get()) == 1 &&
           DentroDaValidade(FCertCA.get());
}

bool TCertificadosSandbox::CarregarServidor() {
    FCertServidor.reset(LerCertificado(FPasta / "servidor.pem"));
    FChaveServidor.reset(LerChave(FPasta / "servidor.key"));
    return FCertServidor && FChaveServidor &&
           X509_check_private_key(FCertServidor.get(), FChaveServidor.get()) == 1 &&
           X509_verify(FCertServidor.get(), FChaveCA.get()) == 1 && DentroDaValidade(FCertServidor.get());
}

void TCertificadosSandbox::CriarCA() {
    FChaveCA.reset(NovaChave());
    FCertCA.reset(NovoCertificado(FChaveCA.get(), "Pedivia Sandbox CA", 3650));
    X509* cert = FCertCA.get();
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    AdicionarExtensao(cert, ctx, NID_basic_constraints, "critical,CA:TRUE");
    AdicionarExtensao(cert, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    AdicionarExtensao(cert, ctx, NID_subject_key_identifier, "hash");
    if (X509_sign(cert, FChaveCA.get(), EVP_sha256()) <= 0) ErroOpenSSL("X509_sign");
    GravarChave(FPasta / "ca.key", FChaveCA.get());
    GravarCertificado(ArquivoCA(), cert);
}

void TCertificadosSandbox::CriarServidor() {
    FChaveServidor.reset(NovaChave());
    FCertServidor.reset(NovoCertificado(FChaveServidor.get(), "localhost", 825));
    X509* cert = FCertServidor.get();
    X509_set_issuer_name(cert, X509_get_subject_name(FCertCA.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, FCertCA.get(), cert, nullptr, nullptr, 0);
    AdicionarExtensao(cert, ctx, NID_basic_constraints, "critical,CA:FALSE");
    AdicionarExtensao(cert, ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AdicionarExtensao(cert, ctx, NID_ext_key_usage, "serverAuth");
    AdicionarExtensao(cert, ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AdicionarExtensao(cert, ctx, NID_authority_key_identifier, "keyid:always");
    if (X509_sign(cert, FChaveCA.get(), EVP_sha256()) <= 0) ErroOpenSSL("X509_sign");
    GravarChave(FPasta / "servidor.key", FChaveServidor.get());
    GravarCertificado(FPasta / "servidor.pem", cert);
}

bool TCertificadosSandbox::Configurar(SSL_CTX& ctx) const {
    return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1 &&
           SSL_CTX_use_certificate(&ctx, FCertServidor.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, FChaveServidor.get()) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
}

}  // namespace pedivia::sandbox
