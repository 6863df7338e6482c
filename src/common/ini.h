#pragma once
// A settings file in the INI form: "[section]" headers and "key=value" lines. Sections and keys are
// matched without regard to case; writing keeps the file's other lines and their order.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

class TIniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit TIniFile(std::filesystem::path arquivo);

    const std::filesystem::path& Arquivo() const { return FArquivo; }

    bool SecaoExiste(std::string_view secao) const;
    std::optional<std::string> Ler(std::string_view secao, std::string_view chave) const;
    std::string LerTexto(std::string_view secao, std::string_view chave, std::string_view padrao = "") const;
    int64_t LerInteiro(std::string_view secao, std::string_view chave, int64_t padrao = 0) const;
    // "1" is true, "0" false; anything else the default.
    bool LerBooleano(std::string_view secao, std::string_view chave, bool padrao = false) const;
    std::vector<std::string> Chaves(std::string_view secao) const;

    void Escrever(std::string_view secao, std::string_view chave, std::string_view valor);
    // Removes the key's line; nothing happens when the key is absent.
    void Apagar(std::string_view secao, std::string_view chave);
    // Writes the file, creating its folder; `somenteDono` restricts it to its owner (files with secrets).
    void Salvar(bool somenteDono = false) const;

private:
    struct Linha {
        std::string secao;  // the section the line belongs to
        std::string chave;  // empty for headers, comments and blank lines
        std::string texto;  // the whole line as read or written
    };
    std::filesystem::path FArquivo;
    std::vector<Linha> FLinhas;
};

}  // namespace pedivia
