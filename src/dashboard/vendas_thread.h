#pragma once
// TVendasThread: one sales upload of the last ten days (today and the ten days before it) on a thread
// of its own, with a database connection of its own, so that it never waits for nor delays the
// engine's work; optionally followed by the catalogue upload on the same connection. Its lines go to
// the daily logs (and to a panel, when one is given that may be written from another thread). A
// failure that ends the run is logged in its area.
#include <atomic>
#include <string>
#include <thread>

#include "common/painel_log.h"
#include "db/conexao.h"

namespace pedivia {

class TVendasThread {
public:
    explicit TVendasThread(TParametrosConexao conexao);
    // Asks a run in progress to stop before its next post and waits for it.
    ~TVendasThread();
    TVendasThread(const TVendasThread&) = delete;
    TVendasThread& operator=(const TVendasThread&) = delete;

    // Starts the run; once only.
    void Start();
    // Whether the run has ended (or never started).
    bool Terminado() const { return !FIniciado || FTerminado.load(); }

    IPainelLog* memo = nullptr;
    bool Manual = false;
    // After the sales, the products and categories (EMPRESAS.IntegrarProdutosJuntoComAsVendas).
    bool IntegrarProdutos = false;

    // The range of a run started now: ten days ago to today, "YYYY-MM-DD".
    static std::string DataInicial();
    static std::string DataFinal();

private:
    void Execute();

    TParametrosConexao FConexao;
    std::thread FThread;
    bool FIniciado = false;
    std::atomic<bool> FTerminado{false};
    std::atomic<bool> FInterromper{false};
};

}  // namespace pedivia
