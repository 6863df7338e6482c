#pragma once
// A window log panel ("memo"): a read-only text panel into which an object inserts its progress lines,
// newest first. The window and the headless console implement it; objects without a panel hold none.
#include <string>
#include <string_view>

namespace pedivia {

class IPainelLog {
public:
    virtual ~IPainelLog() = default;
    // Inserts one finished line at the top of the panel.
    virtual void InserirLinha(const std::string& linha) = 0;
    // Adds one finished line at the bottom of the panel, below everything shown. A panel that keeps no
    // order of its lines (a terminal) shows it like any other.
    virtual void AcrescentarLinha(const std::string& linha) { InserirLinha(linha); }
};

// The panel line for a message: local time "dd/mm/yyyy hh:mm:ss", " : ", the message on its one line
// (line breaks and control characters become blanks).
std::string LinhaPainel(std::string_view msg);

// Shows the message in the panel, when there is one.
void ExibirLog(IPainelLog* memo, std::string_view msg);

}  // namespace pedivia
