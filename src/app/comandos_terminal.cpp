#include "app/comandos_terminal.h"

#include <exception>

#include "app/prompt_terminal.h"
#include "db/database.h"
#include "db/dm.h"
#include "ecommerce/integracao_ecommerce.h"

namespace pedivia {

namespace {

// The database of the local settings with its schema up to date.
void AbrirBanco(TDM& dm) {
    dm.DataModuleCreate();
    TDataBase banco(dm);
    banco.ExecutarQuerys();
}

}  // namespace

int ImportarEcommerceNoTerminal() {
    TPromptTerminal terminal;
    TPainelTerminal painel(terminal, "[Ecommerce] ");
    try {
        TDM dm;
        AbrirBanco(dm);
        TIntegracaoEcommerce ecommerce(dm, &painel);
        ecommerce.Integrar();
        if (ecommerce.Config().FURL.empty()) return 1;
        ecommerce.BuscarDespacho();
        if (ecommerce.Falhou()) {
            terminal.Erro("a importação do e-commerce não foi concluída; veja as linhas acima e LOGS/SITE");
            return 1;
        }
    } catch (const std::exception& e) {
        terminal.Erro(e.what());
        return 1;
    }
    return 0;
}

}  // namespace pedivia
