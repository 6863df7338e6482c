/*
 * Holds the two fixed name lists that give meaning to the positions stored in a printer's row,
 * each built once on first use.
 */
#include "printers/impressora.h"

namespace pedivia {

const std::vector<std::string>& ModelosImpressora() {
    // FModelo 2 means ppEscBematech; inserting or reordering names would change what stored rows
    // mean.
    static const std::vector<std::string> modelos = {
        "ppTexto",       "ppEscPosEpson", "ppEscBematech", "ppEscDaruma",  "ppEscVox",
        "ppEscDiebold",  "ppEscEpsonP2",  "ppCustomPos",   "ppEscPosStar", "ppEscZJiang",
        "ppEscGPrinter", "ppEscDatecs",   "ppEscSunmi",    "ppExterno"};
    return modelos;
}

const std::vector<std::string>& PaginasDeCodigo() {
    static const std::vector<std::string> paginas = {"pcNone", "pc437",  "pc850", "pc852",
                                                     "pc860",  "pcUTF8", "pc1252"};
    return paginas;
}

}  // namespace pedivia
