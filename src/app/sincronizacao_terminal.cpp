/*
 * Runs one synchronisation cycle in order: connect, update the schema, then synchronise with the
 * same connection parameters. A false result and an exception both print their reason and lead to
 * exit code 1.
 */
#include "app/sincronizacao_terminal.h"

#include <cstdio>
#include <exception>

#include "app/prompt_terminal.h"
#include "db/database.h"
#include "db/dm.h"
#include "sync/sincronizacao_data_base.h"

namespace pedivia {

int SincronizarNoTerminal() {
    try {
        TDM dm;
        dm.DataModuleCreate();
        {
            TDataBase banco(dm);
            banco.ExecutarQuerys();
        }
        // Declared before the panel, which keeps a reference to it.
        TPromptTerminal terminal;
        TPainelTerminal painel(terminal, "[Sincronização] ");
        TSincronizacaoDataBase sincronizacao(dm.conexao.Parametros());
        sincronizacao.Memo(&painel);
        if (sincronizacao.Sincronizar()) return 0;
        std::fprintf(stderr, "Erro: a sincronização não terminou: %s\n", sincronizacao.Falha().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Erro: %s\n", e.what());
    }
    return 1;
}

}  // namespace pedivia
