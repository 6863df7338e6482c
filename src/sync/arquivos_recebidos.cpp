/*
 * Reads the date and time that open a file name and sorts received files by it. DataHoraDoNome
 * turns the name into one comparable number, and OrdenarPelaDataHora builds its sort key from
 * that.
 */
#include "sync/arquivos_recebidos.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace pedivia {

namespace {

// The number of `tamanho` digits at `inicio`; none when any of them is not a digit.
std::optional<int> Digitos(std::string_view texto, std::size_t inicio, std::size_t tamanho) {
    // No length check here: the caller has to ensure that the text reaches inicio + tamanho.
    int valor = 0;
    for (std::size_t i = inicio; i < inicio + tamanho; ++i) {
        if (texto[i] < '0' || texto[i] > '9') return std::nullopt;
        valor = valor * 10 + (texto[i] - '0');
    }
    return valor;
}

}  // namespace

std::optional<int64_t> DataHoraDoNome(std::string_view arquivo) {
    // dd_mm_yyyy_hh_mm_ss and the "_" before the record's number.
    constexpr std::string_view Forma = "dd_mm_yyyy_hh_mm_ss_";
    if (arquivo.size() < Forma.size()) return std::nullopt;
    // Underscores must stand exactly where Forma has them, and nowhere else within its length.
    for (std::size_t i = 0; i < Forma.size(); ++i)
        if ((Forma[i] == '_') != (arquivo[i] == '_')) return std::nullopt;
    const auto dia = Digitos(arquivo, 0, 2), mes = Digitos(arquivo, 3, 2), ano = Digitos(arquivo, 6, 4),
               hora = Digitos(arquivo, 11, 2), minuto = Digitos(arquivo, 14, 2),
               segundo = Digitos(arquivo, 17, 2);
    if (!dia || !mes || !ano || !hora || !minuto || !segundo) return std::nullopt;
    // ok() knows the calendar, so 31_02_2024 is refused although each part looks plausible.
    const std::chrono::year_month_day data{std::chrono::year(*ano), std::chrono::month(*mes),
                                           std::chrono::day(*dia)};
    if (!data.ok() || *hora > 23 || *minuto > 59 || *segundo > 59) return std::nullopt;
    // Thus "05_03_2024_14_07_09_" gives 20240305140709, which needs 64 bits.
    return ((((int64_t{*ano} * 100 + *mes) * 100 + *dia) * 100 + *hora) * 100 + *minuto) * 100 + *segundo;
}

void OrdenarPelaDataHora(std::vector<TArquivoRecebido>& arquivos) {
    auto chave = [](const TArquivoRecebido& a) {
        const std::optional<int64_t> quando = DataHoraDoNome(a.arquivo);
        // False sorts before true, so dated names come first and the undated ones share the key
        // (true, 0), leaving their order to the name.
        return std::make_tuple(!quando.has_value(), quando.value_or(0));
    };
    std::stable_sort(arquivos.begin(), arquivos.end(),
                     [&](const TArquivoRecebido& a, const TArquivoRecebido& b) {
                         const auto ca = chave(a), cb = chave(b);
                         if (ca != cb) return ca < cb;
                         // Letter case is ignored, so names differing only in case fall through to
                         // the store.
                         const int nome = strcasecmp(a.arquivo.c_str(), b.arquivo.c_str());
                         if (nome != 0) return nome < 0;
                         return a.loja < b.loja;
                     });
}

}  // namespace pedivia
