#include "platform/atalho_desktop.h"

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace pedivia {

namespace {

void RecusarQuebra(std::string_view texto) {
    if (texto.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("Um atalho não pode conter quebras de linha: " + std::string(texto));
}

// A value of type string: backslashes are the only character that needs its escape here.
std::string ValorTexto(std::string_view texto) {
    RecusarQuebra(texto);
    std::string saida;
    for (char c : texto) {
        if (c == '\\') saida += '\\';
        saida += c;
    }
    return saida;
}

// The Exec key: the program as one quoted argument. Inside the quotes ", `, $ and \ take a backslash,
// "%" is doubled (field codes), and then the string escape doubles every backslash again.
std::string ValorExec(std::string_view programa) {
    RecusarQuebra(programa);
    std::string citado = "\"";
    for (char c : programa) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        if (c == '%') citado += '%';
        citado += c;
    }
    citado += '"';
    return ValorTexto(citado);
}

}  // namespace

void GravarAtalhoDesktop(const std::filesystem::path& arquivo, const TAtalhoDesktop& atalho,
                         bool executavel) {
    std::string texto =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=" +
        ValorTexto(atalho.nome) +
        "\n"
        "Comment=" +
        ValorTexto(atalho.comentario) +
        "\n"
        "Exec=" +
        ValorExec(atalho.alvo.string()) +
        "\n"
        "Path=" +
        ValorTexto(atalho.alvo.parent_path().string()) +
        "\n"
        "Terminal=false\n";
    if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path());
    std::filesystem::path temporario = arquivo;
    temporario += ".tmp";
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Não foi possível gravar o atalho " + arquivo.string());
        out << texto;
        if (!out.flush()) throw std::runtime_error("Não foi possível gravar o atalho " + arquivo.string());
    }
    ::chmod(temporario.c_str(), executavel ? 0755 : 0644);
    std::filesystem::rename(temporario, arquivo);
}

}  // namespace pedivia
