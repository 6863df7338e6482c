#pragma once
// The optional JSON file in which the simulated services keep their state across restarts, one member
// per service. Without a file the state lives in memory only.
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace pedivia::sandbox {

class TArquivoEstado {
public:
    // Reads the file when it exists; raises std::runtime_error when it is not a JSON object.
    explicit TArquivoEstado(std::filesystem::path arquivo);

    bool Ativo() const { return !FArquivo.empty(); }
    const std::filesystem::path& Arquivo() const { return FArquivo; }

    // The saved part of a service; null when there is none.
    nlohmann::ordered_json Ler(const std::string& secao) const;
    // Replaces a service's part and rewrites the file whole (a new file renamed over the old one,
    // readable by its owner only). Does nothing without a file.
    void Gravar(const std::string& secao, nlohmann::ordered_json valor);

private:
    std::filesystem::path FArquivo;
    mutable std::mutex FTrava;
    nlohmann::ordered_json FConteudo = nlohmann::ordered_json::object();
};

}  // namespace pedivia::sandbox
