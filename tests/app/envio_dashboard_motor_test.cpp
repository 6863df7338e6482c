// The engine's periodic dashboard upload: started at start-up only while EMPRESAS.integracao_ativo is
// on, on its own timer, whose turns hand the upload to a worker.
#include <gtest/gtest.h>

#include <atomic>

#include "ambiente_ecommerce.h"
#include "apoio_app.h"
#include "app/engine.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

class EnvioDashboardNoMotor : public teste::AmbienteEcommerce, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        teste::AppTeste();
        banco.Executar(
            "INSERT INTO venda (ven_001, emp_001, ven_004, ven_009, sit_001, id_caixa_abertura) "
            "VALUES (81, 1, now(), 10, 1, 3)");
    }
};

TEST_P(EnvioDashboardNoMotor, SoComOInterruptorLigado) {
    const bool ligado = GetParam();
    banco.Executar("UPDATE empresas SET integracao_ativo = $1, IntegrarProdutosJuntoComAsVendas = true",
                   {ligado ? "true" : "false"});
    Engine engine(teste::ParametrosTeste(banco), TIntervalos{.TmrEnviarVendas = 300ms});
    std::atomic<bool> aberto{false};
    QObject::connect(&engine, &Engine::AberturaConcluida, [&] { aberto = true; });
    engine.Iniciar();
    engine.Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return aberto.load(); }, 30s));
    std::atomic<int> timer{-1};
    engine.ExecutarAcao([&] { timer = engine.Timer("TmrEnviarVendas") != nullptr; });
    ASSERT_TRUE(teste::EsperarAte([&] { return timer.load() >= 0; }, 10s));
    EXPECT_EQ(timer.load(), ligado ? 1 : 0);
    if (ligado) {
        // Several turns: the sale goes once, accepted, and the catalogue follows each upload.
        EXPECT_TRUE(
            teste::EsperarAte([&] { return Valor("SELECT status_integracao FROM venda") == "1"; }, 30s));
        EXPECT_TRUE(teste::EsperarAte(
            [&] { return pasta.LerLog("PRODUTOS\\").find("Finalizado a integração") != std::string::npos; },
            30s));
    }
    engine.Parar();
    EXPECT_EQ(Recebidos("vendas").size(), ligado ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Engine, EnvioDashboardNoMotor, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ligado" : "Desligado"; });

}  // namespace
}  // namespace pedivia
