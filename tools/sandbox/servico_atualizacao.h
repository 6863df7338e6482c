#pragma once
// The update server: a plain-HTTP static server of one release folder, as a publisher puts it on any web
// server with pedivia-release. GET /Pedivia/versao, /Pedivia/Pedivia.zip and /Pedivia/Pedivia.zip.sig
// answer the files of <folder>/Pedivia/ as they are at the moment of the request (a release published
// while the sandbox runs is served at once), 404 for a file that is not there.
#include <filesystem>

#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TServicoAtualizacao : public IServicoSandbox {
public:
    explicit TServicoAtualizacao(std::filesystem::path pasta) : FPasta(std::move(pasta)) {}

    std::string Nome() const override { return "atualizacao"; }
    void Registrar(TServidorSandbox& servidor) override;
    // The folder, the version announced and the sizes of the archive and signature (null when absent).
    Json Resumo() override;

    const std::filesystem::path& Pasta() const { return FPasta; }

private:
    std::filesystem::path FPasta;
};

}  // namespace pedivia::sandbox
