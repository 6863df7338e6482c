#pragma once
// Installing a release archive, already verified, into the program folder so that the folder holds a
// runnable program at every instant, whatever fails and however the process ends. The archive is first
// unpacked whole into a staging folder beside the program (".atualizacao"); only when every entry is
// there do the files move into place, each by one rename over the file it replaces, the program file
// "pedivia" last, so "pedivia" is the old program up to the instant it is the new one; the old program
// then becomes "pedivia.old". A failure puts back every file already moved.
#include <filesystem>
#include <string>

namespace pedivia {

// The file operations that move a release into place, apart so that a test can make any of them fail.
class IOperacoesInstalacao {
public:
    virtual ~IOperacoesInstalacao() = default;
    // Renames `de` to `para`, replacing an existing `para` in one step (both in one file system).
    virtual void Renomear(const std::filesystem::path& de, const std::filesystem::path& para) = 0;
    // Makes `copia` a second name of `original` (a hard link), or a copy where a link cannot be made.
    virtual void Preservar(const std::filesystem::path& original, const std::filesystem::path& copia) = 0;
};

// The operations on the real file system.
IOperacoesInstalacao& OperacoesInstalacaoPadrao();

class TInstalacaoAtualizacao {
public:
    static constexpr const char* NomePrograma = "pedivia";
    static constexpr const char* NomeProgramaAnterior = "pedivia.old";
    static constexpr const char* NomePreparo = ".atualizacao";

    TInstalacaoAtualizacao(std::filesystem::path zip, std::filesystem::path pastaPrograma,
                           IOperacoesInstalacao& operacoes = OperacoesInstalacaoPadrao());
    // Removes the staging folder.
    ~TInstalacaoAtualizacao();
    TInstalacaoAtualizacao(const TInstalacaoAtualizacao&) = delete;
    TInstalacaoAtualizacao& operator=(const TInstalacaoAtualizacao&) = delete;

    // Unpacks the archive into the staging folder (first removing one left by an interrupted update).
    // Raises, with nothing in the program folder changed, when an entry could lead out of the program
    // folder (the ZIP helper's refusal), when the archive cannot be read, or when it carries no program
    // file with its version. The program file gets its run bit if the archive lost it.
    void Preparar();
    // The version of the release's program file, once prepared.
    const std::string& VersaoNova() const { return FVersaoNova; }
    // Moves the prepared release into place. On a failure every file already moved is put back and the
    // failure raised.
    void Instalar();

private:
    std::filesystem::path Novos() const;
    std::filesystem::path Anteriores() const;

    std::filesystem::path FZip;
    std::filesystem::path FPasta;
    IOperacoesInstalacao& FOperacoes;
    std::string FVersaoNova;
};

}  // namespace pedivia
