/*
 * Resolves the program's folders and matches folder names against the disk. A non-empty
 * environment variable takes precedence over the path of the running executable, which is read
 * once and then reused.
 */
#include "platform/pastas.h"

#include <cstdlib>
#include <system_error>

namespace pedivia {

std::filesystem::path ArquivoPrograma() {
    // Read once: after an update has put a new program in its place, the running file's link reads
    // "pedivia (deleted)", while the program file is still the one under the original name.
    static const std::filesystem::path programa = [] {
        // When the link cannot be read, the empty path is what stays stored for the run.
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : exe;
    }();
    return programa;
}

std::filesystem::path PastaPrograma() {
    if (const char* home = std::getenv("PEDIVIA_HOME"); home && *home) return std::filesystem::path(home);
    return ArquivoPrograma().parent_path();
}

std::filesystem::path LancadorPrograma() {
    if (const char* lancador = std::getenv("PEDIVIA_LAUNCHER"); lancador && *lancador)
        return std::filesystem::path(lancador);
    return ArquivoPrograma();
}

std::filesystem::path PastaTrabalho() {
    std::error_code ec;
    auto atual = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : atual;
}

}  // namespace pedivia

#include <strings.h>

namespace pedivia {

bool NomeArquivoSimples(std::string_view nome) {
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return !nome.empty() && nome != "." && nome != ".." &&
           nome.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path PastaSemCaixa(const std::filesystem::path& base, std::string_view relativo) {
    std::filesystem::path atual = base;
    size_t inicio = 0;
    // Runs once more when the text ends in a separator: "IFOOD\" gives "IFOOD" and then an empty
    // part, which is skipped.
    while (inicio <= relativo.size()) {
        size_t fim = relativo.find_first_of("\\/", inicio);
        if (fim == std::string_view::npos) fim = relativo.size();
        std::string parte(relativo.substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (parte.empty() || parte == ".") continue;
        std::filesystem::path escolhido = atual / parte;
        std::error_code ec;
        // The exact spelling wins; the folder is scanned only without it. If "LOGS" is asked for
        // and "Logs" exists, "Logs" is taken and the next part is looked up inside it.
        if (!std::filesystem::exists(escolhido, ec)) {
            for (const auto& entrada : std::filesystem::directory_iterator(atual, ec)) {
                if (strcasecmp(entrada.path().filename().c_str(), parte.c_str()) == 0) {
                    escolhido = entrada.path();
                    break;
                }
            }
        }
        atual = escolhido;
    }
    return atual;
}

}  // namespace pedivia
