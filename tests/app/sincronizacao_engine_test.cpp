// The engine's periodic synchronisation runs beside it: a cycle held up in the database for as long as
// it takes never delays the engine's own work (the iFood import, a menu action).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "apoio_app.h"
#include "app/engine.h"
#include "conexao_teste.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

class SincronizacaoEngineTeste : public ::testing::Test {
protected:
    void SetUp() override {
        teste::AppTeste();
        FBanco.Executar("INSERT INTO empresas (emp_001, emp_002) VALUES (1, 'LOJA')");
    }

    teste::TPastaTrabalhoTeste FTrabalho;
    teste::TBancoTeste FBanco;
};

TEST_F(SincronizacaoEngineTeste, CicloPresoNoBancoNaoAtrasaOMotor) {
    const auto saida = FTrabalho.Pasta() / "para_loja_2";
    TIntervalos intervalos;
    intervalos.tmrSincronizacao = 200ms;
    Engine engine(teste::ParametrosTeste(FBanco), intervalos);
    std::atomic<bool> aberto{false};
    QObject::connect(&engine, &Engine::AberturaConcluida, [&] { aberto = true; });
    engine.Iniciar();
    engine.Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return aberto.load(); }, 30s));

    // The cycle waits for the related stores, which this transaction holds.
    FBanco.Executar("UPDATE empresas SET sicronizacao_dados = true");
    FBanco.Executar("BEGIN; LOCK TABLE empresa_sincronizacao IN ACCESS EXCLUSIVE MODE");
    FBanco.Executar("INSERT INTO empresa_sincronizacao (descricao, pastasaida) VALUES ('Loja 2', $1)",
                    {saida.string()});
    FBanco.Executar("INSERT INTO categoria (cat_001, cat_002) VALUES (1, 'Bebidas')");
    ASSERT_TRUE(teste::EsperarAte(
        [&] {
            FBanco.Executar("SELECT pg_stat_clear_snapshot()");
            return FBanco.ConsultarValor(
                       "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                       "AND query LIKE 'SELECT * FROM empresa_sincronizacao%'") == "1";
        },
        30s));

    std::atomic<bool> feito{false};
    engine.ExecutarAcao([&] {
        engine.DM().qry.SQL("SELECT count(*) AS n FROM empresas");
        engine.DM().qry.Open();
        feito = true;
    });
    EXPECT_TRUE(teste::EsperarAte([&] { return feito.load(); }, 10s));
    EXPECT_FALSE(std::filesystem::exists(saida));

    FBanco.Executar("COMMIT");
    EXPECT_TRUE(teste::EsperarAte(
        [&] { return std::filesystem::exists(saida) && !std::filesystem::is_empty(saida); }, 30s))
        << FTrabalho.LerLog("SINCRONIZACAO\\");
    engine.Parar();
}

}  // namespace
}  // namespace pedivia
