#pragma once
// Helpers of the updater's tests: small program files that carry a version and report it when run, and
// a snapshot of a folder to tell whether anything in it changed.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "pasta_teste.h"
#include "platform/processo.h"

namespace pedivia::teste {

// The version marker, built at run time so that the test program carries no marker but its own.
inline std::string MarcaVersao(const std::string& versao) {
    return std::string("PEDIVIA-") + "VERSION:" + versao;
}

// A program file of the given version: a shell script that writes its marker into the file named by its
// first argument.
inline void GravarProgramaTeste(const std::filesystem::path& arquivo, const std::string& versao) {
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary)
        << "#!/bin/sh\nprintf '%s\\n' '" << MarcaVersao(versao) << "' > \"$1\"\n";
    std::filesystem::permissions(arquivo, static_cast<std::filesystem::perms>(0755));
}

// Runs the program and answers the version it reports; empty when it did not run or report.
inline std::string VersaoAoRodar(const std::filesystem::path& programa) {
    const std::filesystem::path saida = programa.parent_path().parent_path() / "versao_relatada.txt";
    std::filesystem::remove(saida);
    try {
        if (ExecutarProcessoEEsperar({programa.string(), saida.string()}) != 0) return "";
    } catch (const std::exception&) {
        return "";
    }
    std::ifstream in(saida);
    std::string linha;
    std::getline(in, linha);
    const std::string prefixo = MarcaVersao("");
    return linha.rfind(prefixo, 0) == 0 ? linha.substr(prefixo.size()) : "";
}

// Every file and folder under the folder with its bytes and permissions ("<pasta>" for folders).
inline std::map<std::string, std::string> Retrato(const std::filesystem::path& pasta) {
    std::map<std::string, std::string> retrato;
    if (!std::filesystem::exists(pasta)) return retrato;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta)) {
        const std::string nome = std::filesystem::relative(e.path(), pasta).string();
        const auto modo = static_cast<unsigned>(e.symlink_status().permissions());
        if (e.is_directory()) {
            retrato[nome] = "<pasta>";
            continue;
        }
        retrato[nome] = std::to_string(modo) + ":" + TPastaTeste::Ler(e.path());
    }
    return retrato;
}

}  // namespace pedivia::teste
