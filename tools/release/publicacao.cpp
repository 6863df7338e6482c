/*
 * Creates the key pair that signs releases and publishes a release as an archive, its signature
 * and a version text in one folder. Publishing checks the whole request first, then builds the
 * archive under a hidden name, signs it and verifies the signature before anything already
 * published is replaced. The finished files are renamed into place in a fixed order: signature,
 * archive, version text. Requests that cannot be honoured raise EPublicacaoRecusada, while
 * failures to write raise other errors.
 */
#include "publicacao.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/arquivo_zip.h"
#include "common/assinatura_ed25519.h"
#include "platform/processo.h"
#include "platform/versao_programa.h"

namespace pedivia::release {

namespace fs = std::filesystem;

namespace {

std::string LerArquivo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) throw EPublicacaoRecusada("não foi possível ler " + arquivo.string());
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

// Writes the bytes into a file that must not exist yet, with the given permissions.
void GravarArquivoNovo(const fs::path& arquivo, const std::string& bytes, mode_t modo) {
    // O_EXCL makes the call fail if the name is taken, even by a link. The permissions apply from
    // creation on, so a private key is at no moment readable by others.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    if (fd < 0)
        throw std::runtime_error("não foi possível criar " + arquivo.string() + ": " + std::strerror(errno));
    size_t feito = 0;
    while (feito < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (n < 0) break;
        feito += static_cast<size_t>(n);
    }
    // The bytes are forced to disk before the file counts as written, so a later rename does not
    // put a name on data that is still pending.
    const bool ok = feito == bytes.size() && ::fsync(fd) == 0;
    // close comes first in the condition so that it runs even when the writing failed; the
    // incomplete file is then removed.
    if (::close(fd) != 0 || !ok) {
        fs::remove(arquivo);
        throw std::runtime_error("não foi possível gravar " + arquivo.string());
    }
}

// Puts the bytes in place of the file at once: written beside it, then renamed over it.
void SubstituirArquivo(const fs::path& arquivo, const std::string& bytes) {
    // The temporary file lies in the same folder because a rename replaces a file in one step only
    // within a file system. One left by an interrupted run is removed first, since
    // GravarArquivoNovo refuses an existing name.
    const fs::path novo = arquivo.parent_path() / ("." + arquivo.filename().string() + ".novo");
    fs::remove(novo);
    GravarArquivoNovo(novo, bytes, 0644);
    fs::rename(novo, arquivo);
}

// The program as it goes into the archive: an ELF program stripped of its symbols and debugging data
// into `copia` (the version marker is data and stays), anything else as it is.
fs::path ProgramaReduzido(const fs::path& programa, const fs::path& copia) {
    char magia[4] = {};
    std::ifstream(programa, std::ios::binary).read(magia, sizeof magia);
    // The array starts as zeros, so a file shorter than four bytes does not match. The literal is
    // split because E is a hexadecimal digit and would otherwise be read as part of the \x7f
    // escape.
    if (std::memcmp(magia,
                    "\x7f"
                    "ELF",
                    sizeof magia) != 0)
        return programa;
    fs::remove(copia);
    int codigo = -1;
    try {
        codigo =
            ExecutarProcessoEEsperar({"strip", "--strip-unneeded", "-o", copia.string(), programa.string()});
    } catch (const std::exception& e) {
        throw EPublicacaoRecusada(std::string("não foi possível rodar strip (binutils): ") + e.what());
    }
    // An exit code of 0 is not enough: the reduced copy must still carry the same version, which
    // the updater reads from the program.
    if (codigo != 0 || LerVersaoArquivo(copia) != LerVersaoArquivo(programa)) {
        std::error_code erro;
        fs::remove(copia, erro);
        throw EPublicacaoRecusada("strip não conseguiu reduzir " + programa.string());
    }
    fs::permissions(copia, fs::status(programa).permissions());
    return copia;
}

// A name inside the program folder: relative, without "." or ".." parts, and not the program's own.
void ConferirNome(const std::string& nome) {
    // The test for an empty name comes first because front and back need at least one character.
    // "doc/novo.txt" passes; "/x", "doc/", "a:b" and "../x" do not.
    bool valido = !nome.empty() && nome.front() != '/' && nome.find('\\') == std::string::npos &&
                  nome.find(':') == std::string::npos && nome.back() != '/';
    for (const fs::path& parte : fs::path(nome))
        if (parte == "." || parte == ".." || parte.empty()) valido = false;
    if (!valido) throw EPublicacaoRecusada("nome inválido para um arquivo da versão: \"" + nome + "\"");
    // Only the exact name is reserved, so "doc/pedivia" is allowed.
    if (nome == "pedivia") throw EPublicacaoRecusada("\"pedivia\" é o nome do próprio programa na versão");
}

}  // namespace

TChavesGravadas GerarChaves(const fs::path& pasta) {
    TChavesGravadas gravadas{pasta / "chave_privada.pem", pasta / "chave_publica.pem", ""};
    // Both names are checked before anything is written, so a leftover public key alone is enough
    // to refuse.
    for (const fs::path& arquivo : {gravadas.privada, gravadas.publica})
        if (fs::exists(arquivo))
            throw EPublicacaoRecusada(arquivo.string() +
                                      " já existe; as instalações que confiam nessa chave ficariam sem "
                                      "atualizações se ela fosse substituída");
    fs::create_directories(pasta);
    const TParChavesEd25519 chaves = GerarChavesEd25519();
    GravarArquivoNovo(gravadas.privada, chaves.Privada, 0600);
    GravarArquivoNovo(gravadas.publica, chaves.Publica, 0644);
    gravadas.impressao = ImpressaoChaveEd25519(chaves.Publica);
    return gravadas;
}

TPublicacao Publicar(const TPedidoPublicacao& pedido) {
    const auto partes = LerVersaoArquivo(pedido.programa);
    if (!partes)
        throw EPublicacaoRecusada(pedido.programa.string() +
                                  " não é um programa Pedivia (não traz sua versão)");
    const auto modo = fs::status(pedido.programa).permissions();
    if ((modo & fs::perms::owner_exec) == fs::perms::none)
        throw EPublicacaoRecusada(pedido.programa.string() + " não é executável");
    for (const TArquivoRelease& outro : pedido.outros) {
        ConferirNome(outro.nome);
        if (!fs::is_regular_file(outro.arquivo))
            throw EPublicacaoRecusada(outro.arquivo.string() + " não é um arquivo");
    }

    std::string chavePrivada = LerArquivo(pedido.chavePrivada);
    std::string chavePublica;
    try {
        // The public key is derived from the private one, which checks that the key can be read
        // and gives the means to verify the signature below.
        chavePublica = ChavePublicaEd25519(chavePrivada);
    } catch (const EChaveInvalida& e) {
        throw EPublicacaoRecusada(pedido.chavePrivada.string() + ": " + e.what());
    }

    TPublicacao publicacao;
    publicacao.versao = std::to_string((*partes)[0]) + "." + std::to_string((*partes)[1]) + "." +
                        std::to_string((*partes)[2]) + "." + std::to_string((*partes)[3]);
    publicacao.pasta = pedido.destino / "Pedivia";
    publicacao.impressao = ImpressaoChaveEd25519(chavePublica);
    fs::create_directories(publicacao.pasta);

    const fs::path zipNovo = publicacao.pasta / ".Pedivia.zip.novo";
    fs::remove(zipNovo);
    const fs::path reduzido = publicacao.pasta / ".pedivia.reduzido";
    const fs::path programa = ProgramaReduzido(pedido.programa, reduzido);
    // The program enters as "pedivia" whatever its file is called, the name under which the
    // installation looks for it.
    std::vector<TEntradaZip> entradas{{programa, "pedivia"}};
    for (const TArquivoRelease& outro : pedido.outros) entradas.push_back({outro.arquivo, outro.nome});
    try {
        AdicionarAoZip(zipNovo, entradas);
        const std::string arquivo = LerArquivo(zipNovo);
        const std::string assinatura = AssinarEd25519(arquivo, chavePrivada);
        if (!VerificarAssinaturaEd25519(arquivo, assinatura, chavePublica))
            throw std::runtime_error("a assinatura recém-feita não confere com a chave pública");
        // Signature and archive cannot change in the same instant. A client that downloads between
        // the two renames gets a pair that does not match and refuses it, changing nothing.
        SubstituirArquivo(publicacao.pasta / "Pedivia.zip.sig", assinatura);
        fs::rename(zipNovo, publicacao.pasta / "Pedivia.zip");
        publicacao.tamanho = arquivo.size();
    } catch (...) {
        // Removal with an error code does not throw, so the original error is the one passed on.
        std::error_code ec;
        fs::remove(zipNovo, ec);
        fs::remove(reduzido, ec);
        throw;
    }
    fs::remove(reduzido);
    // Written last, so that clients hear of the new version only once its archive and signature
    // are in place.
    SubstituirArquivo(publicacao.pasta / "versao", publicacao.versao + "\n");
    return publicacao;
}

}  // namespace pedivia::release
