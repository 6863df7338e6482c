// The automatic updater on the engine: its update timer asks the server once per start, and a malformed
// answer reaches the engine's failure handler.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../updater/ambiente_atualizador.h"
#include "apoio_app.h"
#include "app/engine.h"
#include "conexao_teste.h"
#include "pg_database.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;

// The engine on a test database.
class AtualizadorNoMotor : public teste::AmbienteAtualizador {
protected:
    void SetUp() override {
        teste::AppTeste();
        AmbienteAtualizador::SetUp();
    }
    void Abrir() {
        FEngine.emplace(teste::ParametrosTeste(FBanco));
        FEngine->Iniciar();
        FEngine->Abrir();
    }

    teste::TBancoTeste FBanco;
    std::optional<Engine> FEngine;
};

TEST_F(AtualizadorNoMotor, VerificaUmaVezPorPartida) {
    PublicarVersao(GetFileVersion() + "\n");
    Abrir();
    ASSERT_TRUE(teste::EsperarAte([&] { return Requisicoes("/Pedivia/versao") >= 1; }, 30s));
    teste::Aguardar(1500ms);
    EXPECT_EQ(Requisicoes("/Pedivia/versao"), 1);
    EXPECT_EQ(Requisicoes("/Pedivia/Pedivia.zip"), 0);
    FEngine->Parar();
}

TEST_F(AtualizadorNoMotor, RespostaMalformadaChegaAoTratadorDoMotor) {
    PublicarVersao("nova versão");
    Abrir();
    const auto log = [&] { return teste::TPastaTeste::Ler(Pasta() / "LOGS" / ArquivoDeHoje()); };
    ASSERT_TRUE(teste::EsperarAte(
        [&] { return log().find("Erro de integração: Versão inválida") != std::string::npos; }, 30s))
        << log();
    FEngine->Parar();
}

}  // namespace
}  // namespace pedivia
