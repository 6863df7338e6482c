/*
 * Loads a JSON object once, at construction, and answers reads from memory afterwards. Each save
 * changes one section in memory and then writes the whole document to a temporary file that is
 * renamed over the real one. The same mutex covers memory and file, so two saves cannot mix in the
 * temporary file.
 */
#include "arquivo_estado.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pedivia::sandbox {

using Json = nlohmann::ordered_json;

TArquivoEstado::TArquivoEstado(std::filesystem::path arquivo) : FArquivo(std::move(arquivo)) {
    if (FArquivo.empty() || !std::filesystem::exists(FArquivo)) return;
    std::ifstream entrada(FArquivo);
    std::stringstream texto;
    texto << entrada.rdbuf();
    // An empty file counts as a fresh start, not as invalid JSON.
    if (texto.str().empty()) return;
    // With exceptions off, broken text yields a discarded value, which is not an object either, so
    // one check covers both.
    Json lido = Json::parse(texto.str(), nullptr, false);
    if (!lido.is_object()) throw std::runtime_error("arquivo de estado inválido: " + FArquivo.string());
    FConteudo = std::move(lido);
}

Json TArquivoEstado::Ler(const std::string& secao) const {
    std::lock_guard trava(FTrava);
    auto it = FConteudo.find(secao);
    return it == FConteudo.end() ? Json() : *it;
}

void TArquivoEstado::Gravar(const std::string& secao, Json valor) {
    if (!Ativo()) return;
    std::lock_guard trava(FTrava);
    FConteudo[secao] = std::move(valor);
    const std::string texto = FConteudo.dump(2);
    const std::filesystem::path novo = FArquivo.string() + ".novo";
    const int fd = ::open(novo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("não foi possível gravar " + novo.string());
    const bool ok = ::write(fd, texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    ::close(fd);
    if (!ok || std::rename(novo.c_str(), FArquivo.c_str()) != 0)
        throw std::runtime_error("não foi possível gravar " + FArquivo.string());
}

}  // namespace pedivia::sandbox
