#pragma once
// The computer's installed print queues (CUPS): their names, and raw jobs sent to them, which the
// queue passes to the printer untouched, as a POS printer needs its ESC/POS bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

// The queues the print system offers, in its order; none when it cannot be reached.
std::vector<std::string> FilasImpressao();

// Sends the bytes as one raw job under the title; the print system's reason when it refused.
std::optional<std::string> ImprimirNaFila(const std::string& fila, const std::string& titulo,
                                          std::string_view dados);

}  // namespace pedivia
