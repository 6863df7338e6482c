#pragma once
// TFuncoesIFood: the utilities every integration shares — daily logs, order text files, file lists,
// text clean-up and alignment, the per-user key store, launchers and the autostart entry, ZIP archives,
// INI sections written from a record's field list, MD5, the discount share, and the restart.
//
// The class holds no state. The class operations need no instance; the others are called on the
// instance each owning object keeps. A relative folder or file given to these operations is taken under
// the working folder, with backslashes as separators and folder names matched without regard to case.
#include <concepts>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/currency.h"
#include "common/registro.h"
#include "platform/processo.h"

namespace pedivia {

// One caption of the standard message dialogs and the text shown instead of it.
struct TLegendaDialogo {
    std::string_view ingles;
    std::string_view portugues;
};

class TFuncoesIFood {
public:
    // The argument a restarted instance is given, so that the single-instance guard lets it through
    // while the old instance is still ending.
    static constexpr std::string_view ArgumentoReiniciar = "--reiniciar";

    // One line in the area's daily log ("IFOOD\"; empty for the main log); never raises.
    static void GravarLog(std::string_view msg, std::string_view Dir = "");
    // Deletes the files of the folder with the extension `ext` (no dot) last written `days` days ago or
    // earlier, dates taken at midnight. Raises when a file's date cannot be read.
    static void DeleteFileOld(const std::filesystem::path& dir, int days, std::string_view ext);
    // Writes "Pedidos\<Dir>\<dd-mm-yyyy>\<Nome>.txt" under the working folder: the text and one line
    // break, replacing an older file; folders it creates are 0700 and a new file 0600. A failure (a
    // name holding a folder separator among them) goes to the main daily log instead of raising.
    static void GravarArquivo(std::string_view Nome, std::string_view valor, std::string_view Dir);
    // The file's last-write date, "dd/mm/yyyy"; raises when it cannot be read.
    static std::string GetFileDate(const std::filesystem::path& Arquivo);
    // The volume id of the drive ("C" is the root filesystem) as 8 upper-case hex digits; "00000000"
    // when the volume cannot be read (any other letter); empty on an unexpected failure.
    static std::string NumeroSerieHD(std::string_view pHD);
    // Whether "Teste.txt" can be written in the folder and deleted again.
    static bool PossuiAcessoAPasta(const std::filesystem::path& pDiretorio);
    // A Yes/No question through the process's prompt; false when there is none.
    static bool Confirm(std::string_view pMsg);
    // Replaces the accented letters of the clean-up table by plain ones and, with `aLimExt`, removes the
    // punctuation and symbols of the removal list (UTF-8 text).
    static std::string preparaString(std::string_view value, bool aLimExt);
    // Starts the program file again, detached and with ArgumentoReiniciar, then asks this instance to
    // end through the function given to DefinirEncerramento. When the new instance cannot be started the
    // failure is logged and this one goes on.
    static void ReiniciarAplicacao();
    // How this instance is asked to end; the application sets it once at start.
    static void DefinirEncerramento(std::function<void()> encerrar);
    // The Portuguese captions of the standard message dialogs, for the window to apply at start.
    static std::span<const TLegendaDialogo> TraduzirMsgDialog();
    // Whether a TCP connection to the host of the dashboard's base address ([dashboard] url) can be
    // made now.
    static bool ChecarConexaoGestor();
    static bool ChecarConexaoDelivery();

    // The autostart entry that starts the program when the user logs in: in [platform] autostart_dir,
    // or the desktop's autostart folder when that setting is empty.
    static std::filesystem::path PastaInicializacao();
    static void CriarInicializacao(const std::filesystem::path& programa);
    static void RemoverInicializacao();
    static bool ExisteInicializacao();

    // The names of the plain files of the folder (never sub-folders), sorted without regard to case:
    // all of them when `pPesquisar` is empty, else those matching "*" + pPesquisar + ".json". `Sub` has
    // no effect. A missing folder lists nothing.
    std::vector<std::string> ListarArquivos(const std::filesystem::path& Diretorio, bool Sub,
                                            std::string_view pPesquisar) const;
    // A ".desktop" launcher beside the target, named after it: it starts the target from its folder.
    void CreateShortcut(const std::filesystem::path& FileName) const;
    // Adds the file, then "config.ini" and "configuracao.ini", each under its bare name and deflated, to
    // the archive (created when missing). Each settings file is taken from the working folder, or from
    // the program folder (where the program reads it) when the working folder has none; one found in
    // neither is left out. Raises on failure.
    int CriarZipFile(const std::filesystem::path& FZipFile, const std::filesystem::path& AFileName) const;
    // Extracts every entry into the folder, replacing existing files. Raises "Não encontrei: " + path for
    // a missing archive; an archive with an entry that would land outside the folder (an absolute path,
    // a ".." part, a link leading out) is refused before anything of it is written.
    int ZipFileDecompress(const std::filesystem::path& FZipFile, const std::filesystem::path& APath) const;
    // Runs the program (no shell) and waits for its end. False only when it cannot be started; its exit
    // status goes to `codigoSaida` when given.
    bool ExecutarEEsperar(const std::string& NomeArquivo) const;
    bool ExecutarEEsperar(const std::vector<std::string>& argumentos, int* codigoSaida = nullptr) const;
    // The same with the child's own environment variables, output file and stop (TOpcoesProcesso).
    bool ExecutarEEsperar(const std::vector<std::string>& argumentos, const TOpcoesProcesso& opcoes,
                          int* codigoSaida) const;

    // Writes every published field of the record as a key of the section: integers in decimal, Booleans
    // "1"/"0", money, floating-point values and dates (as day counts) with the decimal comma, texts as
    // they are; nested records and lists are not written.
    template <std::derived_from<TRegistro> T>
    T& GravarINI(const std::filesystem::path& Arquivo, std::string_view chave, T& obj) const {
        EscreverSecaoINI(Arquivo, chave, obj);
        return obj;
    }
    // Reads the same keys back (defaults 0, false, 0 and empty); nothing happens without the file.
    template <std::derived_from<TRegistro> T>
    T& SerializarINI(const std::filesystem::path& Arquivo, std::string_view chave, T& obj) const {
        LerSecaoINI(Arquivo, chave, obj);
        return obj;
    }

    // The MD5 digest of the text, each character outside ASCII taken as "?", in 32 upper-case hex digits.
    std::string MD5(std::string_view texto) const;
    // valorItem × totalDesconto ÷ totalConta rounded to cents by ABNT NBR 5891; raises std::domain_error
    // when totalConta is zero.
    Currency CalcularDescontoProporcional(Currency valorItem, Currency totalDesconto,
                                          Currency totalConta) const;
    // The text in a field of `Qtd` characters (not bytes), padded with `Ch` (a space for U'\0'):
    // right-aligned keeps the last `Qtd` characters of a longer text, left-aligned the first ones.
    std::string ColocaTextoDireita(std::string_view Texto, int Qtd, char32_t Ch = U'\0') const;
    std::string ColocaTextoEsquerda(std::string_view Texto, int Qtd, char32_t Ch = U'\0') const;

    // The per-user key store: a text value named `Valor` under the key path `Chave`. Writing raises on
    // failure (and for line breaks, which the store cannot hold); reading answers empty for a missing
    // value or any failure.
    void EscreverRegistro(std::string_view Chave, std::string_view Valor, std::string_view Conteudo) const;
    std::string LerRegistro(std::string_view Chave, std::string_view valor) const;
    // Sets (bRunOnce) or deletes the value `sProgTitle` = `sCmdLine` of the key
    // "SOFTWARE\Microsoft\Windows\CurrentVersion\RunOnce" of the key store.
    void ExecutarAoIniciar(std::string_view sProgTitle, std::string_view sCmdLine, bool bRunOnce) const;
    // The sum of the four parts of the version embedded in the program file; 0 on any failure.
    int GetBuildInfo(const std::filesystem::path& Prog) const;

private:
    // A relative path under the working folder, its folders matched without regard to case.
    static std::filesystem::path Resolver(const std::filesystem::path& caminho);
    void EscreverSecaoINI(const std::filesystem::path& Arquivo, std::string_view chave, TRegistro& obj) const;
    void LerSecaoINI(const std::filesystem::path& Arquivo, std::string_view chave, TRegistro& obj) const;
};

}  // namespace pedivia
