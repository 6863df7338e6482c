#pragma once
// The export and import of one kind of catalogue record (categories, products) between related stores:
// every row not yet synchronised becomes one file in a related store's output folder, and every file of
// the kind waiting in an input folder is written into the local database and moved to "Importados", or
// to "Erro" when it could not be. TSincronizacaoCategoria and TSincronizacaoMateriais give what differs.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/funcoes_ifood.h"
#include "common/painel_log.h"
#include "db/dm.h"

namespace pedivia {

// The rows whose file was written: each number with the signature of the row as it was read.
using TEnviados = std::map<int32_t, std::string>;
// The categories received from one related store in a cycle: the sender's number → the local one.
using TNumerosCategoria = std::map<int32_t, int32_t>;

class TSincronizacaoRegistro {
public:
    TSincronizacaoRegistro();
    virtual ~TSincronizacaoRegistro();
    TSincronizacaoRegistro(const TSincronizacaoRegistro&) = delete;
    TSincronizacaoRegistro& operator=(const TSincronizacaoRegistro&) = delete;

    // The data module of the cycle (not owned), the output folder, the log panel (not owned, may be
    // absent), and a flag that asks the work to stop between two records (may be absent).
    TDM* DM() const { return FDM; }
    void DM(TDM* dm) { FDM = dm; }
    const std::string& PastaSainda() const { return FPastaSainda; }
    void PastaSainda(std::string pasta) { FPastaSainda = std::move(pasta); }
    IPainelLog* Memo() const { return FMemo; }
    void Memo(IPainelLog* memo) { FMemo = memo; }
    void Interrupcao(const std::atomic<bool>* interromper) { FInterromper = interromper; }
    // Where the categories received from the store being read are noted and its products take their
    // category's local number from (not owned, may be absent).
    void NumerosCategoria(TNumerosCategoria* numeros) { FNumerosCategoria = numeros; }

    // Writes the file of every unsynchronised row into PastaSainda, creating the folder when missing.
    // A row that fails is shown and logged and the others go on. Answers the rows whose file was
    // written; marking them is the caller's, once every related store has them. Raises when the folder
    // cannot be made or the rows cannot be read.
    TEnviados Exportar();
    // Reads the file pFile of the folder pDir, writes its record into the local database and moves the
    // file to pDir/Importados. A file that cannot be read, found or written goes to pDir/Erro with the
    // reason in the log instead. True when the record was written.
    bool Importar(const std::filesystem::path& pDir, const std::string& pFile);

    // The file name of the record with this number, stamped with the local time.
    std::string NomeJson(int32_t pId) const;
    // Marks the row as synchronised (sincronizado = 1), unless it changed since it was read with that
    // signature: an edit made while the files were written is then sent by the next cycle. Raises.
    void AtualizarRegistro(int32_t pId, const std::string& assinatura);
    // Marks each of them; a row that cannot be marked is logged and exported again next time.
    void AtualizarRegistros(const TEnviados& enviados);

protected:
    // What one kind of record gives.
    struct TTipo {
        std::string selecao;         // the rows to send, each with its signature as ASSINATURA_SINC
        std::string semChave;        // counts the unsynchronised rows that cannot be sent; may be empty
        std::string avisoSemChave;   // the line that gives that count
        std::string atualizacao;     // marks one row: its number in `chave`, its signature in ASSINATURA
        std::string chave;           // "CAT_001"
        std::string exportando;      // "Exportando categoria "
        std::string importando;      // "Importando categoria: "
        std::string importandoErro;  // "Importando categoria Erro: "
        std::string classe;          // "TSincronizacaoCategoria", for the error lines
        std::string sufixo;          // the end of the file name
        bool linhasDeExportacao;     // the empty line at the start and "Sucesso" after each file
    };
    virtual const TTipo& Tipo() const = 0;
    // The current row as the record's JSON form, with the record's number.
    virtual std::string JsonDaLinha(const TQuery& linha, int32_t& numero) const = 0;
    // Writes the record of the file's text into the database; answers the line to show, without its
    // prefix. Raises when the text is no record of the kind or the record could not be written.
    virtual std::string GravarTexto(const std::string& texto) = 0;

    // The message with "%D" replaced by the record's number.
    static std::string ComNumero(std::string mensagem, int32_t numero);

    std::unique_ptr<TFuncoesIFood> FFuncoes;
    TNumerosCategoria* FNumerosCategoria = nullptr;

private:
    bool Interrompido() const { return FInterromper && FInterromper->load(); }
    void GravarArquivoJson(const std::filesystem::path& arquivo, const std::string& json) const;
    // Moves the file into the sub-folder of that name, created when missing.
    void Mover(const std::filesystem::path& pDir, const std::string& pFile, std::string_view subpasta) const;

    std::string FPastaSainda;
    TDM* FDM = nullptr;
    IPainelLog* FMemo = nullptr;
    const std::atomic<bool>* FInterromper = nullptr;
};

}  // namespace pedivia
