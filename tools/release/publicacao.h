#pragma once
// Publishing a release for the automatic updater: the publisher's key pair, and a release folder that any
// static web server can serve. The folder holds, under "Pedivia/", the archive "Pedivia.zip" (the program
// file as "pedivia", with its run bit, and any other files of the release under their names in the
// program folder), "Pedivia.zip.sig" (the 64-byte Ed25519 signature of the archive) and "versao" (the
// program's four-part version and a line break).
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace pedivia::release {

// A request the tool refuses; nothing was written.
class EPublicacaoRecusada : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TChavesGravadas {
    std::filesystem::path privada;
    std::filesystem::path publica;
    std::string impressao;
};

// Writes "chave_privada.pem" (readable by its owner only) and "chave_publica.pem" into the folder,
// created when missing. Never replaces an existing key: that would orphan every installation that
// trusts it.
TChavesGravadas GerarChaves(const std::filesystem::path& pasta);

struct TArquivoRelease {
    std::filesystem::path arquivo;
    std::string nome;  // its path in the program folder, with "/" between folders
};

struct TPedidoPublicacao {
    std::filesystem::path programa;      // the program file of a build
    std::filesystem::path chavePrivada;  // PEM
    std::filesystem::path destino;       // the web server's root folder
    std::vector<TArquivoRelease> outros;
};

struct TPublicacao {
    std::string versao;
    std::filesystem::path pasta;  // destino/Pedivia
    std::uintmax_t tamanho = 0;   // of Pedivia.zip
    std::string impressao;        // of the public key that verifies it
};

// Builds, signs and publishes the release. The archive and its signature are put in place before the
// version file, so a server never announces a version whose archive is not there yet.
TPublicacao Publicar(const TPedidoPublicacao& pedido);

}  // namespace pedivia::release
