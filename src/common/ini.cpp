#include "common/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "common/texto.h"

namespace pedivia {

TIniFile::TIniFile(std::filesystem::path arquivo) : FArquivo(std::move(arquivo)) {
    std::ifstream in(FArquivo, std::ios::binary);
    std::string linha, secao;
    bool primeira = true;
    while (std::getline(in, linha)) {
        // A byte order mark would keep a header on the first line from being recognised. It is not
        // written back.
        if (primeira && linha.rfind("\xEF\xBB\xBF", 0) == 0) linha.erase(0, 3);
        primeira = false;
        // The file is opened in binary, so the '\r' is still there; Salvar adds its own.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        std::string aparada = Aparar(linha);
        Linha l{secao, "", linha};
        if (aparada.size() >= 2 && aparada.front() == '[' && aparada.back() == ']') {
            secao = Aparar(std::string_view(aparada).substr(1, aparada.size() - 2));
            l.secao = secao;
        } else if (!aparada.empty() && aparada[0] != ';' && aparada[0] != '#') {
            // Only the first '=' separates, so "a=b=c" has the key "a". A line without one keeps
            // an empty key and is saved as it stands.
            size_t igual = aparada.find('=');
            if (igual != std::string::npos) l.chave = Aparar(std::string_view(aparada).substr(0, igual));
        }
        FLinhas.push_back(std::move(l));
    }
}

bool TIniFile::SecaoExiste(std::string_view secao) const {
    for (const Linha& l : FLinhas) {
        std::string aparada = Aparar(l.texto);
        if (l.chave.empty() && !aparada.empty() && aparada.front() == '[' && IguaisSemCaixa(l.secao, secao))
            return true;
    }
    return false;
}

std::optional<std::string> TIniFile::Ler(std::string_view secao, std::string_view chave) const {
    for (const Linha& l : FLinhas) {
        if (!l.chave.empty() && IguaisSemCaixa(l.secao, secao) && IguaisSemCaixa(l.chave, chave)) {
            std::string valor = Aparar(std::string_view(l.texto).substr(l.texto.find('=') + 1));
            if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
                valor = valor.substr(1, valor.size() - 2);
            return valor;
        }
    }
    return std::nullopt;
}

std::string TIniFile::LerTexto(std::string_view secao, std::string_view chave,
                               std::string_view padrao) const {
    auto v = Ler(secao, chave);
    return v ? *v : std::string(padrao);
}

int64_t TIniFile::LerInteiro(std::string_view secao, std::string_view chave, int64_t padrao) const {
    auto v = Ler(secao, chave);
    if (!v || v->empty()) return padrao;
    try {
        size_t usados = 0;
        int64_t n = std::stoll(*v, &usados);
        // The whole text must be a number: "12a" gives the default, as does a value too large for
        // stoll, which throws.
        return usados == v->size() ? n : padrao;
    } catch (const std::exception&) {
        return padrao;
    }
}

bool TIniFile::LerBooleano(std::string_view secao, std::string_view chave, bool padrao) const {
    auto v = Ler(secao, chave);
    if (!v) return padrao;
    if (*v == "1") return true;
    if (*v == "0") return false;
    return padrao;
}

std::vector<std::string> TIniFile::Chaves(std::string_view secao) const {
    std::vector<std::string> chaves;
    for (const Linha& l : FLinhas)
        if (!l.chave.empty() && IguaisSemCaixa(l.secao, secao)) chaves.push_back(l.chave);
    return chaves;
}

void TIniFile::Escrever(std::string_view secao, std::string_view chave, std::string_view valor) {
    std::string texto = std::string(chave) + "=" + std::string(valor);
    size_t ultimaDaSecao = std::string::npos;
    for (size_t i = 0; i < FLinhas.size(); ++i) {
        Linha& l = FLinhas[i];
        if (!IguaisSemCaixa(l.secao, secao)) continue;
        if (!l.chave.empty() && IguaisSemCaixa(l.chave, chave)) {
            l.texto = std::string(l.chave) + "=" + std::string(valor);
            return;
        }
        if (!Aparar(l.texto).empty()) ultimaDaSecao = i;
    }
    if (ultimaDaSecao == std::string::npos) {
        if (!FLinhas.empty() && !Aparar(FLinhas.back().texto).empty())
            FLinhas.push_back({FLinhas.back().secao, "", ""});
        FLinhas.push_back({std::string(secao), "", "[" + std::string(secao) + "]"});
        FLinhas.push_back({std::string(secao), std::string(chave), texto});
    } else {
        FLinhas.insert(FLinhas.begin() + static_cast<long>(ultimaDaSecao) + 1,
                       Linha{std::string(secao), std::string(chave), texto});
    }
}

// Removes every duplicate of the key as well; the section's header stays.
void TIniFile::Apagar(std::string_view secao, std::string_view chave) {
    std::erase_if(FLinhas, [&](const Linha& l) {
        return !l.chave.empty() && IguaisSemCaixa(l.secao, secao) && IguaisSemCaixa(l.chave, chave);
    });
}

void TIniFile::Salvar(bool somenteDono) const {
    if (FArquivo.has_parent_path()) std::filesystem::create_directories(FArquivo.parent_path());
    std::filesystem::path temporario = FArquivo;
    temporario += ".tmp";
    if (somenteDono) {
        // Created private from its first moment, so nobody can open it before its content is written.
        std::error_code ec;
        // O_EXCL makes open fail if the file exists, so one left by an interrupted save has to go
        // first.
        std::filesystem::remove(temporario, ec);
        const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) throw std::runtime_error("Não foi possível gravar " + FArquivo.string());
        ::close(fd);
    }
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Não foi possível gravar " + FArquivo.string());
        for (const Linha& l : FLinhas) out << l.texto << "\r\n";
        // Flushing here brings out a write error while the old file is still in place.
        if (!out.flush()) throw std::runtime_error("Não foi possível gravar " + FArquivo.string());
    }
    // The temporary file sits in the same folder, so the rename swaps it in as one step and
    // readers see either the old or the new content.
    std::filesystem::rename(temporario, FArquivo);
}

}  // namespace pedivia
