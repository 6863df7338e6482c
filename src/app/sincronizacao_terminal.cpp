#include "app/sincronizacao_terminal.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <string>

#include "common/painel_log.h"
#include "db/database.h"
#include "db/dm.h"
#include "sync/sincronizacao_data_base.h"

namespace pedivia {

namespace {

class TPainelSincronizacao : public IPainelLog {
public:
    void InserirLinha(const std::string& linha) override {
        std::lock_guard<std::mutex> trava(FSaida);
        std::printf("[Sincronização] %s\n", linha.c_str());
        std::fflush(stdout);
    }

private:
    std::mutex FSaida;
};

}  // namespace

int SincronizarNoTerminal() {
    try {
        TDM dm;
        dm.DataModuleCreate();
        {
            TDataBase banco(dm);
            banco.ExecutarQuerys();
        }
        TPainelSincronizacao painel;
        TSincronizacaoDataBase sincronizacao(dm.conexao.Parametros());
        sincronizacao.Memo(&painel);
        if (sincronizacao.Sincronizar()) return 0;
        std::fprintf(stderr, "pedivia: a sincronização não terminou: %s\n", sincronizacao.Falha().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pedivia: %s\n", e.what());
    }
    return 1;
}

}  // namespace pedivia
