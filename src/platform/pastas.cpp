/*
 * Finds the program's folders from environment variables and /proc, and gives file helpers that
 * create files and folders private to the owner. PastaPrograma and LancadorPrograma fall back on
 * ArquivoPrograma when their variable is unset or empty. The helpers raise when the system
 * refuses, except that GravarArquivoPrivado answers false for a missing folder.
 */
#include "platform/pastas.h"

#include <cstdlib>
#include <system_error>

namespace pedivia {

std::filesystem::path ArquivoPrograma() {
    // Read once: after an update has put a new program in its place, the running file's link reads
    // "pedivia (deleted)", while the program file is still the one under the original name.
    static const std::filesystem::path programa = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        // An unreadable link gives an empty path, kept for the whole run; PastaPrograma is then
        // empty too unless PEDIVIA_HOME is set.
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

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pedivia {

void CriarPastaPrivada(const std::filesystem::path& pasta) {
    // Gathered from the deepest folder up: with only /a present, /a/b/c gives /a/b/c, then /a/b.
    // The loop below walks it backwards so that a parent exists before its child.
    std::vector<std::filesystem::path> faltando;
    std::error_code ec;
    for (std::filesystem::path p = pasta; !p.empty() && !std::filesystem::exists(p, ec);
         p = p.parent_path()) {
        faltando.push_back(p);
        if (p == p.parent_path()) break;
    }
    // EEXIST is accepted because another process may create the folder in between; the check after
    // the loop catches a plain file in its place.
    for (auto it = faltando.rbegin(); it != faltando.rend(); ++it)
        if (::mkdir(it->c_str(), S_IRWXU) != 0 && errno != EEXIST)
            throw std::filesystem::filesystem_error("Não foi possível criar a pasta", *it,
                                                    std::error_code(errno, std::generic_category()));
    if (!std::filesystem::is_directory(pasta, ec))
        throw std::filesystem::filesystem_error("Não é uma pasta", pasta,
                                                std::make_error_code(std::errc::not_a_directory));
}

std::string LerArquivo(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) throw std::runtime_error("Não foi possível abrir " + arquivo.string());
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    if (entrada.bad()) throw std::runtime_error("Não foi possível ler " + arquivo.string());
    return bytes.str();
}

bool GravarArquivoPrivado(const std::filesystem::path& arquivo, std::string_view texto, bool acrescentar) {
    const int descritor =
        ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (acrescentar ? O_APPEND : O_TRUNC),
               S_IRUSR | S_IWUSR);
    if (descritor < 0) {
        const int erro = errno;
        // O_CREAT makes a missing file, so ENOENT means that a folder in the path is missing.
        if (erro == ENOENT) return false;
        throw std::system_error(erro, std::generic_category(), "Não foi possível abrir " + arquivo.string());
    }
    size_t gravados = 0;
    while (gravados < texto.size()) {
        const ssize_t n = ::write(descritor, texto.data() + gravados, texto.size() - gravados);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes zero bytes sets no errno; it is reported as a full disk instead
            // of being tried forever.
            const int erro = n < 0 ? errno : ENOSPC;
            ::close(descritor);
            throw std::system_error(erro, std::generic_category(),
                                    "Não foi possível gravar " + arquivo.string());
        }
        gravados += static_cast<size_t>(n);
    }
    if (::close(descritor) != 0) {
        const int erro = errno;
        throw std::system_error(erro, std::generic_category(), "Não foi possível gravar " + arquivo.string());
    }
    return true;
}

bool NomeArquivoSimples(std::string_view nome) {
    // The explicit length 3 keeps the NUL in the set; a view made from the literal alone would end
    // before it.
    return !nome.empty() && nome != "." && nome != ".." &&
           nome.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path PastaSemCaixa(const std::filesystem::path& base, std::string_view relativo) {
    std::filesystem::path atual = base;
    size_t inicio = 0;
    // "Pedidos\IFOOD\" gives "Pedidos", "IFOOD" and an empty part, which is skipped. The last part
    // sets inicio to size + 1, which ends the loop.
    while (inicio <= relativo.size()) {
        size_t fim = relativo.find_first_of("\\/", inicio);
        if (fim == std::string_view::npos) fim = relativo.size();
        std::string parte(relativo.substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (parte.empty() || parte == ".") continue;
        std::filesystem::path escolhido = atual / parte;
        std::error_code ec;
        if (!std::filesystem::exists(escolhido, ec)) {
            // Reached only when the exact spelling does not exist, so an exact match wins over one
            // that differs in case. If atual cannot be opened, the iteration is empty and the
            // given spelling stays.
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
