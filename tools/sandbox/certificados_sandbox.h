#pragma once
// The sandbox's own certificate authority and the server certificate it signs for 127.0.0.1 and
// localhost, kept as PEM files in the sandbox folder. The program's HTTP helper only talks TLS to a
// verified peer, so the demo and the tests trust "ca.pem" through `[http] ca_file`.
#include <openssl/ssl.h>

#include <filesystem>

#include "certificados.h"

namespace pedivia::sandbox {

class TCertificadosSandbox {
public:
    // Reuses the files in the folder while they are valid and makes the missing or expiring ones: a new
    // CA means a new server certificate too. Raises std::runtime_error when OpenSSL or a file fails.
    explicit TCertificadosSandbox(const std::filesystem::path& pasta);

    std::filesystem::path ArquivoCA() const { return FPasta / "ca.pem"; }
    bool CriouCA() const { return FCriouCA; }

    // The server certificate and key on the TLS context, at least TLS 1.2.
    bool Configurar(SSL_CTX& ctx) const;

private:
    bool CarregarCA();
    bool CarregarServidor();
    void CriarCA();
    void CriarServidor();

    std::filesystem::path FPasta;
    certificados::TCertificado FCertCA, FCertServidor;
    certificados::TChave FChaveCA, FChaveServidor;
    bool FCriouCA = false;
};

}  // namespace pedivia::sandbox
