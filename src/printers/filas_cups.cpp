/*
 * Asks the print system, over its default connection, for the installed queues and hands one of
 * them a document as a raw job. A job goes through four calls in a fixed order: create, start the
 * document, write its bytes, finish it. Failures come back as a reason in Portuguese.
 */
#include "printers/filas_cups.h"

#include <cups/cups.h>

namespace pedivia {

namespace {

std::string MotivoCups() {
    const std::string causa = "o sistema de impressão (CUPS) recusou o trabalho";
    // The library keeps only its last error, so this must be called before another request
    // replaces it.
    const char* motivo = cupsLastErrorString();
    return motivo && *motivo ? causa + " (" + motivo + ")" : causa;
}

}  // namespace

std::vector<std::string> FilasImpressao() {
    cups_dest_t* destinos = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    std::vector<std::string> filas;
    for (int i = 0; i < n; ++i)
        // An instance is the same queue with other options.
        if (!destinos[i].instance) filas.emplace_back(destinos[i].name);
    // The names were copied into strings above, so the list can go.
    cupsFreeDests(n, destinos);
    return filas;
}

std::optional<std::string> ImprimirNaFila(const std::string& fila, const std::string& titulo,
                                          std::string_view dados) {
    const int trabalho = cupsCreateJob(CUPS_HTTP_DEFAULT, fila.c_str(), titulo.c_str(), 0, nullptr);
    if (trabalho == 0) return MotivoCups();
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, fila.c_str(), trabalho, titulo.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE ||
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.data(), dados.size()) != HTTP_STATUS_CONTINUE) {
        // Taken first, because finishing and cancelling the job below would overwrite the error.
        std::string motivo = MotivoCups();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.c_str());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.c_str(), trabalho, 0);
        return motivo;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.c_str()) != IPP_STATUS_OK) return MotivoCups();
    return std::nullopt;
}

}  // namespace pedivia
