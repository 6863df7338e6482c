/*
 * Runs both directions of the exchange with the SQL, texts and conversions that a derived class
 * returns. Exportar turns the selected rows into files and collects their numbers and signatures;
 * the caller later hands that map to AtualizarRegistros, which marks the rows. Importar takes one
 * file by name, passes its text to GravarTexto and moves the file according to the outcome. DM
 * must be set before Exportar or a marking call, because both open queries on its connection.
 */
#include "sync/sincronizacao_registro.h"

#include <fstream>
#include <stdexcept>

#include "common/data_hora.h"
#include "db/query.h"
#include "platform/pastas.h"
#include "sync/log_sincronizacao.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

// A record's file holds a few kilobytes; anything far larger is no record of ours.
constexpr std::uintmax_t TamanhoMaximo = 1024 * 1024;

// The database's messages run over several lines; the reason keeps to one.
std::string NumaLinha(std::string texto) {
    for (char& c : texto)
        if (c == '\n' || c == '\r') c = ' ';
    return texto;
}

std::string SemQuebraNoFim(std::string texto) {
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
    return texto;
}

}  // namespace

TSincronizacaoRegistro::TSincronizacaoRegistro() : FFuncoes(std::make_unique<TFuncoesIFood>()) {}

TSincronizacaoRegistro::~TSincronizacaoRegistro() = default;

std::string TSincronizacaoRegistro::ComNumero(std::string mensagem, int32_t numero) {
    // Only the first "%D" is replaced, and a message without one comes back unchanged: " (Cadastro
    // : %D) " with 12 gives " (Cadastro : 12) ".
    const auto p = mensagem.find("%D");
    if (p != std::string::npos) mensagem.replace(p, 2, std::to_string(numero));
    return mensagem;
}

std::string TSincronizacaoRegistro::NomeJson(int32_t pId) const {
    // The number keeps apart the files of different records made in the same second. With the
    // suffix "MAT.json", record 12 gets a name that ends in "_12MAT.json".
    return FormatarDataHora("dd_mm_yyyy_hh_nn_ss", TDateTime::Agora()) + "_" + std::to_string(pId) +
           Tipo().sufixo;
}

// Written under a name the importers do not pick, then renamed: a store reading the folder at the same
// moment never sees half a file.
void TSincronizacaoRegistro::GravarArquivoJson(const fs::path& arquivo, const std::string& json) const {
    fs::path provisorio = arquivo;
    provisorio += ".tmp";
    {
        std::ofstream saida(provisorio, std::ios::binary | std::ios::trunc);
        saida << json << "\r\n";
        // Closing flushes the buffer, so a full disk may show only here; the stream is therefore
        // tested after the close.
        saida.close();
        if (!saida) {
            std::error_code ec;
            fs::remove(provisorio, ec);
            throw std::runtime_error("Não foi possível gravar " + arquivo.string());
        }
    }
    std::error_code ec;
    fs::rename(provisorio, arquivo, ec);
    if (ec) {
        fs::remove(provisorio, ec);
        throw std::runtime_error("Não foi possível gravar " + arquivo.string() + ": " + ec.message());
    }
}

TEnviados TSincronizacaoRegistro::Exportar() {
    const TTipo& tipo = Tipo();
    const fs::path pasta = PastaDaLoja(FPastaSainda);
    fs::create_directories(pasta);
    if (tipo.linhasDeExportacao) FFuncoes->GravarLog("", AreaSincronizacao);
    // A kind with an empty semChave skips this count, and a count of zero shows nothing.
    if (!tipo.semChave.empty()) {
        TQuery semChave(FDM->conexao);
        semChave.SQL(tipo.semChave);
        semChave.Open();
        const int64_t quantos = semChave.FieldByName("QUANTOS").AsLargeInt();
        if (quantos > 0) MostrarERegistrar(FMemo, tipo.avisoSemChave + std::to_string(quantos));
    }

    TQuery linhas(FDM->conexao);
    linhas.SQL(tipo.selecao);
    linhas.Open();
    const int total = linhas.RecordCount();
    TEnviados gravados;
    // The stop flag is read before each row, so a stop leaves no row half done, and the map holds
    // just the rows whose file was written until then.
    for (int i = 1; !linhas.Eof() && !Interrompido(); linhas.Next(), ++i) {
        MostrarERegistrar(FMemo, tipo.exportando + std::to_string(i) + " de " + std::to_string(total));
        try {
            int32_t numero = 0;
            const std::string json = JsonDaLinha(linhas, numero);
            GravarArquivoJson(pasta / NomeJson(numero), json);
            // Noted only once the file has its final name: a row whose conversion or writing
            // raised stays out of the map and so is not marked.
            gravados[numero] = linhas.FieldByName("ASSINATURA_SINC").AsString();
            if (tipo.linhasDeExportacao) FFuncoes->GravarLog("Sucesso", AreaSincronizacao);
        } catch (const std::exception& e) {
            MostrarERegistrar(FMemo, tipo.exportando + "Erro: " + e.what());
        }
    }
    ExibirLog(FMemo, "");
    return gravados;
}

void TSincronizacaoRegistro::Mover(const fs::path& pDir, const std::string& pFile,
                                   std::string_view subpasta) const {
    const fs::path destino = PastaSemCaixa(pDir, subpasta);
    fs::create_directories(destino);
    // A file of the same name already in the sub-folder is replaced.
    fs::rename(pDir / pFile, destino / pFile);
}

bool TSincronizacaoRegistro::Importar(const fs::path& pDir, const std::string& pFile) {
    const TTipo& tipo = Tipo();
    // The name comes from a folder another store writes to: it must name a file of that folder.
    if (!NomeArquivoSimples(pFile)) {
        FFuncoes->GravarLog(tipo.classe + ".Importar: nome de arquivo recusado: " + pFile, AreaSincronizacao);
        return false;
    }
    const fs::path arquivo = pDir / pFile;
    std::string texto;
    try {
        // A link could lead the reading, and the error lines that show the text, to any file.
        if (!fs::is_regular_file(fs::symlink_status(arquivo)))
            throw std::runtime_error("não é um arquivo comum");
        // Checked before the reading, so that an oversized file is not loaded; one of exactly
        // 1,048,576 bytes still passes.
        if (fs::file_size(arquivo) > TamanhoMaximo) throw std::runtime_error("o arquivo passa de 1 MB");
        texto = LerArquivo(arquivo);
        const std::string linha = GravarTexto(texto);
        MostrarERegistrar(FMemo, tipo.importando + linha);
        // Moved last, so a file reaches "Importados" only after its record was written.
        Mover(pDir, pFile, "Importados");
        return true;
    } catch (const std::exception& e) {
        // Four log lines: the place, the reason, the file's text and an empty line as separator.
        // The text is empty when the failure came before the reading.
        for (const std::string& linha :
             {tipo.classe + ".Importar: ", NumaLinha(e.what()), SemQuebraNoFim(texto), std::string()})
            FFuncoes->GravarLog(linha, AreaSincronizacao);
        ExibirLog(FMemo, tipo.importandoErro + pFile + ": " + e.what());
        try {
            Mover(pDir, pFile, "Erro");
        } catch (const std::exception& falha) {
            // The file stays where it is and is tried again by the next cycle.
            FFuncoes->GravarLog(tipo.classe + ".Importar: " + falha.what(), AreaSincronizacao);
        }
        return false;
    }
}

void TSincronizacaoRegistro::AtualizarRegistro(int32_t pId, const std::string& assinatura) {
    const TTipo& tipo = Tipo();
    TQuery qry(FDM->conexao);
    qry.SQL(tipo.atualizacao);
    // The key parameter bears the column's name, so tipo.chave has to match the placeholder in
    // tipo.atualizacao, as MAT_001 does for products.
    qry.ParamByName(tipo.chave).AsInteger(pId);
    qry.ParamByName("ASSINATURA").AsString(assinatura);
    qry.ExecSQL();
}

void TSincronizacaoRegistro::AtualizarRegistros(const TEnviados& enviados) {
    for (const auto& [id, assinatura] : enviados) {
        // The try stands inside the loop so that one failed row does not keep the later ones from
        // being marked.
        try {
            AtualizarRegistro(id, assinatura);
        } catch (const std::exception& e) {
            FFuncoes->GravarLog(Tipo().classe + ".AtualizarRegistro: " + e.what(), AreaSincronizacao);
        }
    }
}

}  // namespace pedivia
