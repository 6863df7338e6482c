#pragma once
// A log panel for tests that keeps its lines, newest first as the window shows them.
#include <string>
#include <vector>

#include "common/painel_log.h"

namespace pedivia::teste {

class TPainelTeste : public IPainelLog {
public:
    void InserirLinha(const std::string& linha) override { Linhas.insert(Linhas.begin(), linha); }
    // The messages without their time stamps, oldest first.
    std::vector<std::string> Mensagens() const {
        std::vector<std::string> m;
        for (auto it = Linhas.rbegin(); it != Linhas.rend(); ++it)
            m.push_back(it->substr(it->find(" : ") + 3));
        return m;
    }
    std::vector<std::string> Linhas;
};

}  // namespace pedivia::teste
