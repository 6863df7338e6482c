#include "updater/instalacao_atualizacao.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/arquivo_zip.h"
#include "platform/versao_programa.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

class TOperacoesPadrao : public IOperacoesInstalacao {
public:
    void Renomear(const fs::path& de, const fs::path& para) override { fs::rename(de, para); }

    void Preservar(const fs::path& original, const fs::path& copia) override {
        std::error_code erro;
        fs::create_hard_link(original, copia, erro);
        if (erro) fs::copy_file(original, copia, fs::copy_options::overwrite_existing);
    }
};

// Asks the system to put the file's (or folder's) contents on disk before the rename that makes them
// count, so that a power cut cannot leave an empty program under the program's name.
void Sincronizar(const fs::path& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates the folder and the missing ones above it, remembering each one created.
void CriarPastas(const fs::path& pasta, std::vector<fs::path>& criadas) {
    std::vector<fs::path> faltando;
    for (fs::path p = pasta; !p.empty() && !fs::exists(fs::symlink_status(p)); p = p.parent_path())
        faltando.push_back(p);
    for (auto it = faltando.rbegin(); it != faltando.rend(); ++it) {
        fs::create_directory(*it);
        criadas.push_back(*it);
    }
}

std::string TextoVersao(const std::array<uint32_t, 4>& partes) {
    return std::to_string(partes[0]) + "." + std::to_string(partes[1]) + "." + std::to_string(partes[2]) +
           "." + std::to_string(partes[3]);
}

}  // namespace

IOperacoesInstalacao& OperacoesInstalacaoPadrao() {
    static TOperacoesPadrao padrao;
    return padrao;
}

TInstalacaoAtualizacao::TInstalacaoAtualizacao(fs::path zip, fs::path pastaPrograma,
                                               IOperacoesInstalacao& operacoes)
    : FZip(std::move(zip)), FPasta(std::move(pastaPrograma)), FOperacoes(operacoes) {}

TInstalacaoAtualizacao::~TInstalacaoAtualizacao() {
    std::error_code erro;
    fs::remove_all(FPasta / NomePreparo, erro);
}

fs::path TInstalacaoAtualizacao::Novos() const {
    return FPasta / NomePreparo / "novos";
}
fs::path TInstalacaoAtualizacao::Anteriores() const {
    return FPasta / NomePreparo / "anteriores";
}

void TInstalacaoAtualizacao::Preparar() {
    fs::remove_all(FPasta / NomePreparo);
    // The names are checked against the program folder itself, where its links could lead them astray.
    ConferirZip(FZip, FPasta);
    ExtrairZip(FZip, Novos());
    if (fs::exists(Novos() / NomePreparo))
        throw std::runtime_error("o arquivo da atualização tem entradas em \"" + std::string(NomePreparo) +
                                 "\", a pasta de preparo da atualização");
    const fs::path programa = Novos() / NomePrograma;
    if (!fs::is_regular_file(fs::symlink_status(programa)))
        throw std::runtime_error("o arquivo da atualização não contém o programa \"" +
                                 std::string(NomePrograma) + "\"");
    const auto partes = LerVersaoArquivo(programa);
    if (!partes) throw std::runtime_error("o programa do arquivo da atualização não traz sua versão");
    FVersaoNova = TextoVersao(*partes);
    fs::permissions(programa, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

void TInstalacaoAtualizacao::Instalar() {
    struct TMovido {
        fs::path destino;
        fs::path anterior;  // where the file it replaces waits; empty when it replaces nothing
    };
    // Each step is written down before it is taken, so that the way back also undoes a step that took
    // effect and then reported a failure.
    std::vector<TMovido> movidos;
    std::vector<fs::path> pastasCriadas;
    const fs::path programa = FPasta / NomePrograma;
    const fs::path programaAnterior = FPasta / NomeProgramaAnterior;
    const fs::path programaGuardado = FPasta / NomePreparo / NomeProgramaAnterior;
    const bool tinhaPrograma = fs::exists(fs::symlink_status(programa));
    bool trocandoPrograma = false;

    // The others in a fixed order, folders before the files in them; the program after all of them.
    std::vector<fs::path> relativos;
    for (const auto& entrada : fs::recursive_directory_iterator(Novos()))
        relativos.push_back(fs::relative(entrada.path(), Novos()));
    std::sort(relativos.begin(), relativos.end());
    try {
        for (const fs::path& relativo : relativos) {
            const fs::path novo = Novos() / relativo;
            const fs::path destino = FPasta / relativo;
            if (relativo == NomePrograma) continue;
            if (fs::is_directory(fs::symlink_status(novo))) {
                CriarPastas(destino, pastasCriadas);
                continue;
            }
            CriarPastas(destino.parent_path(), pastasCriadas);
            const fs::file_status atual = fs::symlink_status(destino);
            if (fs::is_directory(atual))
                throw std::runtime_error(destino.string() +
                                         " é uma pasta e a atualização traz um arquivo nesse lugar");
            TMovido& movido = movidos.emplace_back(TMovido{destino, {}});
            if (fs::exists(atual)) {
                movido.anterior = Anteriores() / relativo;
                fs::create_directories(movido.anterior.parent_path());
                FOperacoes.Preservar(destino, movido.anterior);
            }
            Sincronizar(novo);
            FOperacoes.Renomear(novo, destino);
        }

        // The old program keeps a second name in the staging folder until the new one is in place, and
        // only then takes the place of the earlier "pedivia.old".
        if (tinhaPrograma) FOperacoes.Preservar(programa, programaGuardado);
        Sincronizar(Novos() / NomePrograma);
        trocandoPrograma = true;
        FOperacoes.Renomear(Novos() / NomePrograma, programa);
        if (tinhaPrograma) FOperacoes.Renomear(programaGuardado, programaAnterior);
        Sincronizar(FPasta);
    } catch (...) {
        // Back as it was, with plain file-system calls: the way back must not fail as the way in did. A
        // rename between two names of one file does nothing, so undoing a step not taken is harmless.
        std::error_code erro;
        if (trocandoPrograma) {
            if (!tinhaPrograma)
                fs::remove(programa, erro);
            else
                fs::rename(fs::exists(programaGuardado) ? programaGuardado : programaAnterior, programa,
                           erro);
        }
        for (auto it = movidos.rbegin(); it != movidos.rend(); ++it) {
            if (it->anterior.empty())
                fs::remove(it->destino, erro);
            else
                fs::rename(it->anterior, it->destino, erro);
        }
        for (auto it = pastasCriadas.rbegin(); it != pastasCriadas.rend(); ++it) fs::remove(*it, erro);
        throw;
    }
}

}  // namespace pedivia
