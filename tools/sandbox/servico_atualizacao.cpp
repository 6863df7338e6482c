/*
 * Publishes the files of one release folder over HTTP and reports what the folder holds. Registrar
 * sets up one fixed route for each entry of Publicados, and its handler reads the file anew for
 * each request. Resumo looks at the same folder separately, so both follow a release that changes
 * while the server runs.
 */
#include "servico_atualizacao.h"

#include <fmt/format.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

namespace pedivia::sandbox {

namespace fs = std::filesystem;

namespace {

struct TArquivoPublicado {
    const char* nome;
    const char* tipo;
};

// Only these names get a route, and no part of a request's path is used to build a file name.
constexpr TArquivoPublicado Publicados[] = {
    {"versao", "text/plain"},
    {"Pedivia.zip", "application/zip"},
    {"Pedivia.zip.sig", "application/octet-stream"},
};

}  // namespace

void TServicoAtualizacao::Registrar(TServidorSandbox& servidor) {
    for (const TArquivoPublicado& publicado : Publicados) {
        const fs::path arquivo = FPasta / "Pedivia" / publicado.nome;
        const std::string tipo = publicado.tipo;
        servidor.Rota(Metodo::Get, std::string("/Pedivia/") + publicado.nome,
                      [arquivo, tipo](const httplib::Request&, httplib::Response& res) {
                          std::ifstream entrada(arquivo, std::ios::binary);
                          if (!entrada) {
                              res.status = 404;
                              res.set_content("nao publicado", "text/plain");
                              TServidorSandbox::Anotar("não publicado");
                              return;
                          }
                          std::ostringstream bytes;
                          // The whole file is held in memory before it is sent. An empty file
                          // still answers 200, with an empty body.
                          bytes << entrada.rdbuf();
                          res.status = 200;
                          res.set_content(bytes.str(), tipo);
                          TServidorSandbox::Anotar(fmt::format("{} bytes", res.body.size()));
                      });
    }
}

Json TServicoAtualizacao::Resumo() {
    Json resumo = {{"pasta", fs::absolute(FPasta).string()}};
    std::ifstream versao(FPasta / "Pedivia" / "versao");
    std::string linha;
    // Takes the first line only; a missing or empty file gives null.
    resumo["versao"] = std::getline(versao, linha) ? Json(linha) : Json(nullptr);
    for (const char* nome : {"Pedivia.zip", "Pedivia.zip.sig"}) {
        // With an error code, file_size reports a missing file without throwing, and the entry
        // becomes null.
        std::error_code erro;
        const auto tamanho = fs::file_size(FPasta / "Pedivia" / nome, erro);
        resumo[nome] = erro ? Json(nullptr) : Json(tamanho);
    }
    return resumo;
}

}  // namespace pedivia::sandbox
