/*
 * Small helpers for logging progress, resolving a store's folder and trimming text.
 */
#include "sync/log_sincronizacao.h"

#include "common/log_diario.h"
#include "platform/pastas.h"

namespace pedivia {

void MostrarERegistrar(IPainelLog* memo, std::string_view msg) {
    ExibirLog(memo, msg);
    GravarLog(msg, AreaSincronizacao);
}

std::filesystem::path PastaDaLoja(std::string_view pasta) {
    const std::filesystem::path caminho(pasta);
    if (caminho.is_absolute()) return caminho;
    return PastaSemCaixa(PastaTrabalho(), pasta);
}

std::string_view SemBrancos(std::string_view texto) {
    // Empty or all-blank text ends here, so the search for the end always succeeds. The result is
    // a view into the caller's text and must not outlive it.
    const auto inicio = texto.find_first_not_of(" \t\r\n");
    if (inicio == std::string_view::npos) return {};
    const auto fim = texto.find_last_not_of(" \t\r\n");
    return texto.substr(inicio, fim - inicio + 1);
}

}  // namespace pedivia
