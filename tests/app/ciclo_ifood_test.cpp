// The manual iFood test: time stamps shortened by TratarDataTime, the order of the test file imported by
// TesteMerchant, and the engine's "Teste Ifood" switching its timers back on whatever happens.
#include "ifood/ciclo_ifood.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "apoio_app.h"
#include "app/engine.h"
#include "common/log_diario.h"
#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "pg_database.h"

namespace pedivia {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// An order text whose two time stamps are the given ones; "createdAt" occurs a second time as the
// value of another key.
std::string Pedido(const std::string& criado, const std::string& entrega) {
    return R"({"id":"p1","createdAt":")" + criado + R"(","preparationStartDateTime":")" + criado +
           R"(","delivery":{"deliveryDateTime":")" + entrega + R"("}})";
}

struct TCasoData {
    const char* nome;
    std::string criado, entrega;
    std::string criadoEsperado, entregaEsperada;
};

void PrintTo(const TCasoData& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class TratarDataTime : public ::testing::TestWithParam<TCasoData> {};

TEST_P(TratarDataTime, EncurtaOsDoisCarimbosEmTodoOTexto) {
    const TCasoData& c = GetParam();
    const std::string tratado = TCicloIfood::TratarDataTime(Pedido(c.criado, c.entrega));
    EXPECT_EQ(tratado, Pedido(c.criadoEsperado, c.entregaEsperada));
    EXPECT_TRUE(Json::accept(tratado));
}

INSTANTIATE_TEST_SUITE_P(
    CicloIfood, TratarDataTime,
    ::testing::Values(TCasoData{"FracaoEZona", "2024-05-10T15:00:00.000000Z", "2024-05-10T15:45:00.000000Z",
                                "2024-05-10T15:00:00", "2024-05-10T15:45:00"},
                      TCasoData{"ZonaPorExtenso", "2024-05-10T15:00:00.123 BRT",
                                "2024-05-10T15:45:00.123 BRT", "2024-05-10T15:00:00", "2024-05-10T15:45:00"},
                      // A shorter stamp loses its fraction without taking the closing quote along.
                      TCasoData{"MaisCurto", "2024-05-10T15:00:00.512Z", "2024-05-10T15:45:00-03:00",
                                "2024-05-10T15:00:00", "2024-05-10T15:45:00"},
                      TCasoData{"JaCurto", "2024-05-10T15:00:00", "2024-05-10T15:45:00",
                                "2024-05-10T15:00:00", "2024-05-10T15:45:00"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(CicloIfood, TratarDataTimeSemAsChavesDeixaOTexto) {
    EXPECT_EQ(TCicloIfood::TratarDataTime(R"({"id":"p1"})"), R"({"id":"p1"})");
}

// A demo restaurant's database with the upgrade, a program folder whose settings name the test file,
// and an order of the fixtures.
class TesteManualIfood : public ::testing::Test {
protected:
    TesteManualIfood() {
        FBanco.Executar(teste::LerArquivo(PEDIVIA_FIXTURES "/../../scripts/demo_seed.sql"));
        TDataBase(FDM).ExecutarQuerys();
        std::ofstream(FPasta.Caminho() / "pedivia.ini")
            << "[ifood]\ntest_file=pedido.txt\n\n[postal_code]\nurl=http://127.0.0.1:9/ws/\n";
        FPedido = Json::parse(teste::LerArquivo(PEDIVIA_FIXTURES "/ifood/pedido_importacao.json"));
    }

    // Writes the order's text, as iFood sends it, as the test file in lines of 80 characters.
    void GravarArquivoTeste(const std::string& criado) {
        FPedido["createdAt"] = criado;
        const std::string texto = FPedido.dump();
        std::ofstream arquivo(FPasta.Caminho() / "pedido.txt", std::ios::binary);
        for (size_t i = 0; i < texto.size(); i += 80) arquivo << texto.substr(i, 80) << "\r\n";
    }
    std::string Vendas() {
        return FBanco
            .ConsultarValor("SELECT count(*) FROM venda WHERE pedido_ifood = $1",
                            {FPedido["id"].get<std::string>()})
            .value_or("");
    }
    std::string LogIfood() const {
        return teste::LerArquivo(PastaLog("IFOOD\\") /
                                 (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
    }

    teste::TPastaTemporaria FPasta;
    teste::TBancoTeste FBanco;
    TDM FDM{teste::ParametrosTeste(FBanco)};
    Json FPedido;
};

TEST_F(TesteManualIfood, DataComFracaoEZonaEImportadaDepoisDeEncurtada) {
    GravarArquivoTeste("2024-05-10T15:00:00.123 BRT");
    TCicloIfood ciclo(FDM, nullptr, {});
    ciclo.TesteMerchant(LerArquivoTesteIfood());
    EXPECT_EQ(Vendas(), "1");
    const std::string log = LogIfood();
    EXPECT_NE(log.find(" - TCicloIfood.TesteMerchant: INICIALIZANDO TESTE MANUAL"), std::string::npos) << log;
    EXPECT_NE(log.find(" - ERRO AO SERIALIZAR JSON EM OBJETO: '2024-05-10T15:00:00.123 BRT' is not a valid "
                       "date and time"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"("createdAt":"2024-05-10T15:00:00",)"), std::string::npos) << log;
    EXPECT_NE(log.find(" - TCicloIfood.TesteMerchant: CONCLUIDO TESTE MANUAL"), std::string::npos) << log;
    EXPECT_FALSE(ciclo.Cliente().TemPedido());
}

TEST_F(TesteManualIfood, DataLegivelEImportadaSemErro) {
    GravarArquivoTeste("2024-05-10T15:00:00.000000Z");
    TCicloIfood ciclo(FDM, nullptr, {});
    ciclo.TesteMerchant(LerArquivoTesteIfood());
    EXPECT_EQ(Vendas(), "1");
    EXPECT_EQ(LogIfood().find("ERRO AO SERIALIZAR"), std::string::npos);
}

TEST_F(TesteManualIfood, TextoQueNaoEPedidoMesmoEncurtadoFalha) {
    std::ofstream(FPasta.Caminho() / "pedido.txt") << "isto não é um pedido";
    TCicloIfood ciclo(FDM, nullptr, {});
    EXPECT_ANY_THROW(ciclo.TesteMerchant(LerArquivoTesteIfood()));
    EXPECT_EQ(Vendas(), "0");
}

// "Teste Ifood" on the engine: the order is imported and the three timers run again afterwards, also
// when the test file is missing.
class TesteManualNoMotor : public TesteManualIfood, public ::testing::WithParamInterface<bool> {};

TEST_P(TesteManualNoMotor, ReligaOsTimers) {
    const bool comArquivo = GetParam();
    if (comArquivo) GravarArquivoTeste("2024-05-10T15:00:00.123 BRT");
    teste::AppTeste();
    Engine engine(teste::ParametrosTeste(FBanco), TIntervalos{.Timer3 = 1500ms});
    std::atomic<int> minimizacoes{0};
    QObject::connect(&engine, &Engine::Minimizar, [&] { ++minimizacoes; });
    engine.Iniciar();
    engine.Abrir();
    // Timer3 fires once and stays off until the test switches it on again.
    ASSERT_TRUE(teste::EsperarAte([&] { return minimizacoes.load() == 1; }, 30s));
    std::atomic<int> ligados{-1};
    engine.ExecutarAcao([&] { engine.TesteIntegracaoIFood(); });
    engine.ExecutarAcao(
        [&] { ligados = engine.Timer("tmrIFoodSite")->Ligado() + engine.Timer("TmrTocaPedidos")->Ligado(); });
    EXPECT_TRUE(teste::EsperarAte([&] { return minimizacoes.load() == 2; }, 30s));
    engine.Parar();
    EXPECT_EQ(ligados.load(), 2);
    EXPECT_EQ(Vendas(), comArquivo ? "1" : "0");
    if (!comArquivo) {
        const std::string log =
            teste::LerArquivo(PastaLog("") / (FormatarDataHora("yyyy-mm-dd", TDateTime::Agora()) + ".txt"));
        EXPECT_NE(log.find("Erro de integração: arquivo de teste do iFood não encontrado"), std::string::npos)
            << log;
    }
}

INSTANTIATE_TEST_SUITE_P(CicloIfood, TesteManualNoMotor, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ComArquivo" : "SemArquivo"; });

}  // namespace
}  // namespace pedivia
