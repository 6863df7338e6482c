#pragma once
// The program's start-up as named steps run once each, in their order. A step that raises stops the
// sequence there and stays pending; Continuar runs again from the first pending step, so a start-up
// that met a database not yet accepting connections (a restaurant PC booting), or a statement that
// could not take its lock, completes later by the same path instead of leaving the day without its
// timers. A step may therefore run more than once until it goes through.
#include <functional>
#include <string>
#include <vector>

namespace pedivia {

class TInicializacao {
public:
    void Adicionar(std::string nome, std::function<void()> passo);

    // Runs the pending steps in order; true once every step has gone through. The failure of a step
    // reaches the caller, and that step is the first pending one afterwards.
    bool Continuar();
    bool Concluida() const { return FProximo == FPassos.size(); }
    // The name of the first pending step; empty once concluded.
    std::string Pendente() const;

private:
    struct TPasso {
        std::string nome;
        std::function<void()> executar;
    };
    std::vector<TPasso> FPassos;
    size_t FProximo = 0;
};

}  // namespace pedivia
