#pragma once
// The edit window's "Testar": a short test page in the printer's settings (its name, columns and code
// page, the accented letters, a cut when it cuts), sent to the chosen port. Nothing else of the system
// prints.
#include <chrono>
#include <string>
#include <string_view>

#include "common/data_hora.h"
#include "printers/impressora.h"

namespace pedivia {

// How long a port may take to accept the connection or the next bytes.
inline constexpr std::chrono::milliseconds LimiteEnvioImpressora{5000};

// The page's bytes: ESC/POS commands (initialise, code page, line spacing, bold title, cut) around the
// text in the printer's code page; plain text for the text-only model (ppTexto).
std::string PaginaTeste(const TImpressora& impressora, TDateTime quando);

// The text in a code page of PaginasDeCodigo(): pcUTF8 keeps it, pcNone (and any unknown position)
// keeps only ASCII, without accents; a character the page lacks is approximated ("ã" → "a" in pc437)
// or becomes "?".
std::string CodificarTexto(std::string_view utf8, int paginaDeCodigo);

struct TResultadoEnvio {
    bool enviado = false;
    std::string motivo;  // why not, in the system's words
};

// Sends the bytes to a port: "TCP:host:port" (a network printer), "RAW:queue" (an installed print
// queue, as a raw job), or an absolute path (a device such as /dev/ttyUSB0 or /dev/usb/lp0, or a file
// that receives the bytes at its end). Serial lines are set to 9600 baud, 8N1, no flow control.
TResultadoEnvio EnviarParaPorta(const std::string& porta, std::string_view dados,
                                std::chrono::milliseconds limite = LimiteEnvioImpressora);

struct TResultadoTeste {
    bool enviado = false;
    std::string mensagem;  // for the operator
};

// The test page of the printer sent to its port.
TResultadoTeste ImprimirPaginaTeste(const TImpressora& impressora,
                                    std::chrono::milliseconds limite = LimiteEnvioImpressora);

}  // namespace pedivia
