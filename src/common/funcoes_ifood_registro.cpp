// TFuncoesIFood: INI sections from a record's field list, and the per-user key store.
#include <charconv>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "common/formato_regional.h"
#include "common/funcoes_ifood.h"
#include "common/ini.h"
#include "platform/pastas_usuario.h"

namespace pedivia {

namespace fs = std::filesystem;

namespace {

// Serves as a section name in the user's key file: ExecutarAoIniciar writes and removes its
// entries there through AlterarChaves.
constexpr std::string_view ChaveRunOnce = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Works on its own copy of the text, so 12.5 comes back as 12,5 where the regional separator is a
// comma.
std::string ComVirgula(std::string texto) {
    for (char& c : texto)
        if (c == '.') c = regional::SeparadorDecimal;
    return texto;
}

// A decimal text with a comma or a point; 0 when it is not one.
double LerReal(std::string texto) {
    // std::from_chars accepts only a point as the decimal mark, whatever the locale, so "3,75"
    // must become "3.75" first.
    for (char& c : texto)
        if (c == ',') c = '.';
    double valor = 0;
    auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // Anything left after the number voids it: "1.234,5" turns into "1.234.5", parsing stops at
    // the second point and the result is 0.
    return (erro == std::errc() && fim == texto.data() + texto.size()) ? valor : 0;
}

// The key store is read and rewritten whole; one writer at a time.
std::mutex& TravaChaves() {
    static std::mutex trava;
    return trava;
}

// The store holds one entry per line, so a line break inside a name or content would be read back
// as separate lines.
void RecusarQuebra(std::string_view texto, std::string_view oque) {
    if (texto.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument(std::string(oque) +
                                    " com quebra de linha não cabe no registro: " + std::string(texto));
}

// Changes one entry of the key store: a null conteudo removes it, while an empty string is stored
// as an empty content.
void AlterarChaves(std::string_view chave, std::string_view valor, const std::string* conteudo) {
    RecusarQuebra(chave, "Chave");
    RecusarQuebra(valor, "Valor");
    // The reader splits a line at its first '=', so a value named "a=b" would come back as the key
    // "a".
    if (chave.find(']') != std::string_view::npos || valor.find('=') != std::string_view::npos)
        throw std::invalid_argument("Nome inválido para o registro: " + std::string(chave) + "\\" +
                                    std::string(valor));
    // Held from loading to saving. Otherwise two threads could load the same state and the later
    // save would drop the other's change.
    std::lock_guard<std::mutex> trava(TravaChaves());
    fs::path arquivo = ArquivoChavesUsuario();
    fs::create_directories(arquivo.parent_path());
    // Replaces the folder's permissions with access for its owner alone, on each change; the
    // folder has to exist by now.
    fs::permissions(arquivo.parent_path(), fs::perms::owner_all);
    TIniFile ini(arquivo);
    if (conteudo) {
        // A throw here leaves the stored file as it was, because nothing is written to it before
        // Salvar.
        RecusarQuebra(*conteudo, "Conteúdo");
        // Quoted so that leading and trailing blanks survive the reading.
        ini.Escrever(chave, valor, "\"" + *conteudo + "\"");
    } else {
        ini.Apagar(chave, valor);
    }
    ini.Salvar(true);
}

}  // namespace

void TFuncoesIFood::EscreverSecaoINI(const fs::path& Arquivo, std::string_view chave, TRegistro& obj) const {
    TIniFile ini(Resolver(Arquivo));
    for (const Campo& c : obj.Campos()) {
        std::string texto;
        switch (c.Tipo()) {
            case TipoCampo::Inteiro:
                texto = std::to_string(*std::get<int32_t*>(c.ref));
                break;
            case TipoCampo::Inteiro64:
                texto = std::to_string(*std::get<int64_t*>(c.ref));
                break;
            case TipoCampo::Texto:
                texto = *std::get<std::string*>(c.ref);
                break;
            case TipoCampo::Moeda:
                texto = ComVirgula(std::get<Currency*>(c.ref)->ComoTexto());
                break;
            case TipoCampo::Booleano:
                texto = *std::get<bool*>(c.ref) ? "1" : "0";
                break;
            case TipoCampo::Real:
                texto = regional::Real(*std::get<double*>(c.ref));
                break;
            case TipoCampo::Data:
                texto = regional::Real(std::get<TDate*>(c.ref)->Dias());
                break;
            case TipoCampo::DataHora:
                texto = regional::Real(std::get<TDateTime*>(c.ref)->Dias());
                break;
            default:
                continue;
        }
        ini.Escrever(chave, c.nome, texto);
    }
    ini.Salvar(true);
}

void TFuncoesIFood::LerSecaoINI(const fs::path& Arquivo, std::string_view chave, TRegistro& obj) const {
    fs::path arquivo = Resolver(Arquivo);
    std::error_code ec;
    // A missing file leaves obj untouched, whereas a key missing from an existing file resets its
    // field to zero, false or empty.
    if (!fs::exists(arquivo, ec)) return;
    TIniFile ini(arquivo);
    for (const Campo& c : obj.Campos()) {
        std::string texto = ini.LerTexto(chave, c.nome);
        switch (c.Tipo()) {
            case TipoCampo::Inteiro: {
                int64_t n = ini.LerInteiro(chave, c.nome, 0);
                // Without the range test, the cast would turn 3000000000 into an unrelated number;
                // here it gives 0.
                bool cabe =
                    n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
                *std::get<int32_t*>(c.ref) = cabe ? static_cast<int32_t>(n) : 0;
                break;
            }
            case TipoCampo::Inteiro64:
                *std::get<int64_t*>(c.ref) = ini.LerInteiro(chave, c.nome, 0);
                break;
            case TipoCampo::Texto:
                *std::get<std::string*>(c.ref) = texto;
                break;
            case TipoCampo::Moeda:
                *std::get<Currency*>(c.ref) = Currency::DeTexto(texto).value_or(Currency());
                break;
            // Any non-zero whole number is true; a text such as "true" is not a number and reads
            // as false.
            case TipoCampo::Booleano:
                *std::get<bool*>(c.ref) = ini.LerInteiro(chave, c.nome, 0) != 0;
                break;
            case TipoCampo::Real:
                *std::get<double*>(c.ref) = LerReal(texto);
                break;
            case TipoCampo::Data:
                *std::get<TDate*>(c.ref) = TDate(TDateTime::DeDias(LerReal(texto)));
                break;
            case TipoCampo::DataHora:
                *std::get<TDateTime*>(c.ref) = TDateTime::DeDias(LerReal(texto));
                break;
            default:
                break;
        }
    }
}

void TFuncoesIFood::EscreverRegistro(std::string_view Chave, std::string_view Valor,
                                     std::string_view Conteudo) const {
    std::string conteudo(Conteudo);
    AlterarChaves(Chave, Valor, &conteudo);
}

// An absent entry and a failed read both give an empty text, so callers cannot tell them apart.
std::string TFuncoesIFood::LerRegistro(std::string_view Chave, std::string_view valor) const {
    try {
        std::lock_guard<std::mutex> trava(TravaChaves());
        return TIniFile(ArquivoChavesUsuario()).LerTexto(Chave, valor);
    } catch (...) {
        return "";
    }
}

// With bRunOnce false the entry named sProgTitle is removed and sCmdLine has no effect.
void TFuncoesIFood::ExecutarAoIniciar(std::string_view sProgTitle, std::string_view sCmdLine,
                                      bool bRunOnce) const {
    std::string linha(sCmdLine);
    AlterarChaves(ChaveRunOnce, sProgTitle, bRunOnce ? &linha : nullptr);
}

}  // namespace pedivia
