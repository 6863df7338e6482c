/*
 * Adds files to a ZIP archive, checks one and extracts one, using libzip. Reading goes in two
 * passes: Planejar works out and checks the destination of every entry, and only then does
 * ExtrairZip create folders and write files, so a refused name leaves the folder untouched.
 * ConferirZip runs the first pass alone. The archive handle is owned by TZip, which discards it on
 * every exit except a successful zip_close, and failures leave as exceptions that name the
 * archive.
 */
#include "common/arquivo_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace pedivia {

namespace fs = std::filesystem;

namespace {

std::string ErroZip(zip_t* z) {
    return zip_error_strerror(zip_get_error(z));
}

std::runtime_error Falha(const fs::path& zip, const std::string& detalhe) {
    return std::runtime_error("Erro no arquivo ZIP " + zip.string() + ": " + detalhe);
}

zip_t* Abrir(const fs::path& arquivo, int modo) {
    // When zip_open fails there is no handle to ask, so the message is built from the bare code
    // through a temporary zip_error_t.
    int erro = 0;
    zip_t* z = zip_open(arquivo.c_str(), modo, &erro);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erro);
        std::string texto = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw Falha(arquivo, texto);
    }
    return z;
}

// An archive left without zip_close is discarded: nothing of it reaches the disk.
struct TDescartar {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using TZip = std::unique_ptr<zip_t, TDescartar>;

// Closes the entry's reader on every way out of GravarEntrada, while the archive it reads from is
// still open.
struct TFecharArquivo {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The entry's path under the folder; raises when the name could lead anywhere else.
fs::path Destino(const fs::path& zip, const fs::path& pasta, const fs::path& pastaReal,
                 const std::string& original) {
    auto recusar = [&](const char* motivo) {
        return std::runtime_error("O arquivo ZIP " + zip.string() +
                                  " foi recusado e nada foi extraído: a entrada \"" + original + "\" " +
                                  motivo + ".");
    };
    std::string nome = original;
    // Here a backslash is an ordinary character in a name, so "..\x" would pass as one odd file
    // name; as "../x" the check for ".." sees it.
    for (char& c : nome)
        if (c == '\\') c = '/';
    if (nome.empty()) throw recusar("não tem nome");
    if (nome[0] == '/' || (nome.size() >= 2 && nome[1] == ':')) throw recusar("tem um caminho absoluto");
    fs::path relativo(nome);
    // Compared part by part: "a..b" is accepted, "a/../b" is refused even though it would stay
    // inside.
    for (const fs::path& parte : relativo)
        if (parte == "..") throw recusar("sai da pasta de destino (\"..\")");
    // A link already in the folder must not carry the entry outside it either.
    fs::path real = fs::weakly_canonical(pasta / relativo);
    // Whole path components are compared, not characters: for the folder /d/app, the path
    // /d/app2/x stops matching at "app2" and is refused, where a text prefix would have let it
    // through.
    auto [fimPasta, fimReal] = std::mismatch(pastaReal.begin(), pastaReal.end(), real.begin(), real.end());
    if (fimPasta != pastaReal.end()) throw recusar("sai da pasta de destino por um link");
    return pasta / relativo;
}

// Writes the entry's bytes beside the destination and renames them over it, so that a file in use (the
// running program among them) is replaced rather than written into.
void GravarEntrada(zip_t* z, zip_uint64_t indice, const fs::path& destino, mode_t modo) {
    std::unique_ptr<zip_file_t, TFecharArquivo> entrada(zip_fopen_index(z, indice, 0));
    if (!entrada) throw std::runtime_error(ErroZip(z));
    std::string temporario =
        (destino.parent_path() / ("." + destino.filename().string() + ".XXXXXX")).string();
    // mkstemp replaces the X's in temporario with a unique name. The file lies in the
    // destination's own folder because rename cannot cross file systems.
    int fd = ::mkstemp(temporario.data());
    if (fd < 0) throw std::runtime_error("Não foi possível gravar " + destino.string());
    try {
        char buffer[65536];
        zip_int64_t lidos;
        while ((lidos = zip_fread(entrada.get(), buffer, sizeof buffer)) > 0) {
            // write may take fewer bytes than asked: if 4096 of 65536 are taken, the next turn
            // continues at buffer + 4096.
            for (zip_int64_t feito = 0; feito < lidos;) {
                ssize_t n = ::write(fd, buffer + feito, static_cast<size_t>(lidos - feito));
                if (n < 0) throw std::runtime_error("Não foi possível gravar " + destino.string());
                feito += n;
            }
        }
        if (lidos < 0) throw std::runtime_error(zip_file_strerror(entrada.get()));
        // mkstemp creates the file readable by its owner only, so the mode is set before the
        // rename. close is tested too, because some file systems report a failed write only there.
        if (::fchmod(fd, modo) != 0 || ::close(fd) != 0) {
            fd = -1;
            throw std::runtime_error("Não foi possível gravar " + destino.string());
        }
        // Marks the descriptor as closed, so that after a failed rename the catch only removes the
        // temporary file.
        fd = -1;
        fs::rename(temporario, destino);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporario.c_str());
        throw;
    }
}

// Permission bits stored by a Unix archiver (so that a program stays executable), never writable by
// others than the owner; 0644 otherwise.
mode_t ModoDaEntrada(zip_t* z, zip_uint64_t indice) {
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(z, indice, 0, &sistema, &atributos) == 0 &&
        sistema == ZIP_OPSYS_UNIX) {
        // The upper 16 bits hold the Unix mode. The mask turns 0777 or 0775 into 0755 and drops
        // set-user-ID bits; a mode of 0 falls through to 0644.
        mode_t modo = (atributos >> 16) & 0755;
        if (modo != 0) return modo;
    }
    return 0644;
}

// One checked entry: its index in the archive, its path on disk, and whether it is a folder,
// recognised by a slash or backslash ending its name.
struct TPlano {
    zip_uint64_t indice;
    fs::path destino;
    bool pasta;
};

// Where each entry goes under the folder; raises, before anything is written, when any could lead
// elsewhere.
std::vector<TPlano> Planejar(zip_t* z, const fs::path& arquivo, const fs::path& pasta) {
    // Resolved once for all entries; Destino compares each entry's resolved path with it.
    fs::path pastaReal = fs::weakly_canonical(pasta);
    zip_int64_t total = zip_get_num_entries(z, 0);
    std::vector<TPlano> plano;
    for (zip_int64_t i = 0; i < total; ++i) {
        auto indice = static_cast<zip_uint64_t>(i);
        const char* nome = zip_get_name(z, indice, 0);
        if (!nome) throw Falha(arquivo, ErroZip(z));
        std::string texto(nome);
        bool ehPasta = !texto.empty() && (texto.back() == '/' || texto.back() == '\\');
        plano.push_back({indice, Destino(arquivo, pasta, pastaReal, texto), ehPasta});
    }
    return plano;
}

}  // namespace

void AdicionarAoZip(const fs::path& arquivo, const std::vector<TEntradaZip>& entradas) {
    // ZIP_CREATE opens an existing archive or starts a new one, so entries already there stay
    // unless a new one has the same name.
    TZip z(Abrir(arquivo, ZIP_CREATE));
    for (const TEntradaZip& e : entradas) {
        zip_source_t* fonte = zip_source_file(z.get(), e.arquivo.c_str(), 0, -1);
        if (!fonte) throw Falha(arquivo, e.arquivo.string() + ": " + ErroZip(z.get()));
        zip_int64_t indice =
            zip_file_add(z.get(), e.nome.c_str(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (indice < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here.
            zip_source_free(fonte);
            throw Falha(arquivo, e.nome + ": " + ErroZip(z.get()));
        }
        if (zip_set_file_compression(z.get(), static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) != 0)
            throw Falha(arquivo, e.nome + ": " + ErroZip(z.get()));
    }
    // The files are read only now; a missing one fails here.
    if (zip_close(z.get()) != 0) throw Falha(arquivo, ErroZip(z.get()));
    // A successful zip_close has already freed the handle, so it is released to avoid a second
    // free. After a failed one the handle is still open and TZip discards it.
    z.release();
}

// The plan is thrown away; what counts is that Planejar did not raise. Entry names are checked,
// but their contents are not read.
void ConferirZip(const fs::path& arquivo, const fs::path& pasta) {
    TZip z(Abrir(arquivo, ZIP_RDONLY));
    Planejar(z.get(), arquivo, pasta);
}

void ExtrairZip(const fs::path& arquivo, const fs::path& pasta) {
    TZip z(Abrir(arquivo, ZIP_RDONLY));
    const std::vector<TPlano> plano = Planejar(z.get(), arquivo, pasta);
    fs::create_directories(pasta);
    // Entries are written one by one, so a damaged entry stops the extraction with the earlier
    // files already replaced.
    for (const TPlano& p : plano) {
        if (p.pasta) {
            fs::create_directories(p.destino);
            continue;
        }
        // An archive may hold "a/b.txt" without an entry for "a/", so the parent folder is created
        // for each file.
        fs::create_directories(p.destino.parent_path());
        try {
            GravarEntrada(z.get(), p.indice, p.destino, ModoDaEntrada(z.get(), p.indice));
        } catch (const std::exception& e) {
            throw Falha(arquivo, p.destino.string() + ": " + e.what());
        }
    }
}

}  // namespace pedivia
