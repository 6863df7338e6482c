/*
 * Keeps a private CA and a server certificate on disk and puts the latter on a TLS context. All
 * loading and issuing happens in the constructor, CA first, because the server pair is verified
 * against the CA key and signed with it. Configurar uses only the members filled there and reads
 * no file.
 */
#include "certificados_sandbox.h"

#include <ctime>

namespace pedivia::sandbox {

using namespace certificados;

namespace {

constexpr long kDia = 86400;
constexpr const char* Organizacao = "Pedivia Sandbox";

// Valid now and for at least another day.
bool DentroDaValidade(X509* cert) {
    std::time_t amanha = std::time(nullptr) + kDia;
    // X509_cmp_time gives 0 for a date it cannot parse, which fails either test. With 20 hours
    // left, notAfter is earlier than `amanha`, so the certificate is reissued now instead of
    // expiring during a run.
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
           X509_cmp_time(X509_get0_notAfter(cert), &amanha) > 0;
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
    FCertCA = LerCertificado(ArquivoCA());
    FChaveCA = LerChave(FPasta / "ca.key");
    return FCertCA && FChaveCA && X509_check_private_key(FCertCA.get(), FChaveCA.get()) == 1 &&
           DentroDaValidade(FCertCA.get());
}

bool TCertificadosSandbox::CarregarServidor() {
    FCertServidor = LerCertificado(FPasta / "servidor.pem");
    FChaveServidor = LerChave(FPasta / "servidor.key");
    // The signature check makes a server certificate left over from another CA count as unusable.
    return FCertServidor && FChaveServidor &&
           X509_check_private_key(FCertServidor.get(), FChaveServidor.get()) == 1 &&
           X509_verify(FCertServidor.get(), FChaveCA.get()) == 1 && DentroDaValidade(FCertServidor.get());
}

void TCertificadosSandbox::CriarCA() {
    FChaveCA = NovaChave();
    FCertCA = EmitirCA(FChaveCA.get(), Organizacao, "Pedivia Sandbox CA", 3650);
    // If only one of the two files gets replaced, key and certificate no longer match, and
    // CarregarCA refuses the pair at the next start.
    GravarChave(FPasta / "ca.key", FChaveCA.get());
    GravarCertificado(ArquivoCA(), FCertCA.get());
}

void TCertificadosSandbox::CriarServidor() {
    FChaveServidor = NovaChave();
    FCertServidor = EmitirServidor(FChaveServidor.get(), Organizacao, "localhost",
                                   "IP:127.0.0.1,DNS:localhost", FCertCA.get(), FChaveCA.get(), 825);
    GravarChave(FPasta / "servidor.key", FChaveServidor.get());
    GravarCertificado(FPasta / "servidor.pem", FCertServidor.get());
}

bool TCertificadosSandbox::Configurar(SSL_CTX& ctx) const {
    return SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) == 1 &&
           SSL_CTX_use_certificate(&ctx, FCertServidor.get()) == 1 &&
           SSL_CTX_use_PrivateKey(&ctx, FChaveServidor.get()) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
}

}  // namespace pedivia::sandbox
