/*
 * Keeps the steps in a list with an index to the first unfinished one, where the next run resumes.
 */
#include "app/inicializacao.h"

namespace pedivia {

void TInicializacao::Adicionar(std::string nome, std::function<void()> passo) {
    FPassos.push_back({std::move(nome), std::move(passo)});
}

bool TInicializacao::Continuar() {
    while (FProximo < FPassos.size()) {
        FPassos[FProximo].executar();
        // Reached only if the step did not throw.
        ++FProximo;
    }
    return true;
}

std::string TInicializacao::Pendente() const {
    return Concluida() ? "" : FPassos[FProximo].nome;
}

}  // namespace pedivia
