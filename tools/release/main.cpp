// pedivia-release: the publisher's tool for the automatic updater. It makes the Ed25519 key pair that
// releases are signed with and turns a build into a signed release folder for any static web server.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "publicacao.h"

using namespace pedivia::release;

namespace {

const char* const Ajuda = R"(pedivia-release: publica versões do Pedivia para a atualização automática

Uso:
  pedivia-release chaves PASTA
      cria PASTA/chave_privada.pem (só o dono a lê: guarde-a fora do servidor) e
      PASTA/chave_publica.pem (a que as instalações usam, em [update] public_key ou embutida no programa)
  pedivia-release publicar --programa ARQUIVO --chave CHAVE_PRIVADA --destino PASTA
                           [--incluir [NOME=]ARQUIVO]...
      grava em PASTA/Pedivia/ o Pedivia.zip (o programa como "pedivia" e os arquivos incluídos, com
      NOME como caminho na pasta do programa; sem NOME, o nome do arquivo), sua assinatura Pedivia.zip.sig
      e o arquivo versao, com a versão do programa; PASTA é a raiz do servidor web
)";

// Reports a mistake in the command line and returns the exit status for it, 2, so that callers can
// write "return Uso(...)". Failures while running a command end with 1 instead, from the catch in
// main.
int Uso(const std::string& erro) {
    std::cerr << "pedivia-release: " << erro << "\n\n" << Ajuda;
    return 2;
}

int Chaves(const std::vector<std::string>& argumentos) {
    if (argumentos.size() != 1) return Uso("informe a pasta das chaves");
    // The string converts to a path here. A folder that already holds one of the keys makes this
    // throw, and main prints the reason.
    const TChavesGravadas chaves = GerarChaves(argumentos[0]);
    std::cout << "chave privada: " << chaves.privada.string() << " (guarde-a em segurança)\n"
              << "chave pública: " << chaves.publica.string() << " (impressão " << chaves.impressao << ")\n";
    return 0;
}

// Reads the options in pairs, name then value, into a request and hands it over. A repeated option
// replaces its earlier value, except --incluir, which adds one more file each time.
int Publicar(const std::vector<std::string>& argumentos) {
    TPedidoPublicacao pedido;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& opcao = argumentos[i];
        // This check comes before the name is looked at, so an unknown option in last place is
        // reported here as well, which is why the message covers both cases.
        if (i + 1 >= argumentos.size()) return Uso("opção sem valor ou desconhecida: " + opcao);
        // Advances past the value, so the loop's own increment lands on the next option name. A
        // value is taken as it stands, even when it begins with "--".
        const std::string& valor = argumentos[++i];
        if (opcao == "--programa") {
            pedido.programa = valor;
        } else if (opcao == "--chave") {
            pedido.chavePrivada = valor;
        } else if (opcao == "--destino") {
            pedido.destino = valor;
        } else if (opcao == "--incluir") {
            // The first "=" splits the value: "docs/leia.txt=/tmp/a.txt" includes /tmp/a.txt as
            // docs/leia.txt, while "/tmp/a.txt" alone goes in as a.txt. A file whose own path
            // contains "=" therefore needs the NOME= form.
            const size_t igual = valor.find('=');
            if (igual == std::string::npos)
                pedido.outros.push_back({valor, std::filesystem::path(valor).filename().string()});
            else
                pedido.outros.push_back({valor.substr(igual + 1), valor.substr(0, igual)});
        } else {
            return Uso("opção desconhecida: " + opcao);
        }
    }
    if (pedido.programa.empty() || pedido.chavePrivada.empty() || pedido.destino.empty())
        return Uso("--programa, --chave e --destino são obrigatórios");
    // The argument's type brings in the Publicar of pedivia::release; the function of the same
    // name here takes a vector of strings.
    const TPublicacao publicacao = Publicar(pedido);
    std::cout << "Pedivia " << publicacao.versao << " publicado em " << publicacao.pasta.string()
              << " (Pedivia.zip, " << publicacao.tamanho << " bytes, assinado pela chave "
              << publicacao.impressao << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    if (argumentos.empty()) return Uso("informe um comando");
    if (argumentos[0] == "--ajuda" || argumentos[0] == "-h" || argumentos[0] == "--help") {
        std::cout << Ajuda;
        return 0;
    }
    const std::string comando = argumentos[0];
    // The commands receive only what follows their own name.
    argumentos.erase(argumentos.begin());
    try {
        if (comando == "chaves") return Chaves(argumentos);
        if (comando == "publicar") return Publicar(argumentos);
        return Uso("comando desconhecido: " + comando);
    } catch (const std::exception& e) {
        std::cerr << "pedivia-release: " << e.what() << '\n';
        return 1;
    }
}
