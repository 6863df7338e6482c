// The partner's order commands and the queue that carries the point of sale's decisions to it, against
// the real sandbox and a real point-of-sale database.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "ambiente_vitrinet.h"
#include "partner/eventos_vitrinet.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {
namespace {

using teste::AmbienteVitrinet;
using Json = nlohmann::ordered_json;

struct TCasoComando {
    const char* descricao;
    TComandoVitrinet comando;
    const char* estadoAntes;  // the order's state at the partner; nullptr: an order it does not know
    Json falha;               // a simulated failure of the call, or null
    TResultadoComando::TEntrega entrega;
    int32_t status;
    const char* linhaPainel;  // with the id in place of %d; nullptr: none
};

const TCasoComando kCasos[] = {
    {"aceitar responde 200", TComandoVitrinet::Aceitar, "waiting_confirmation", nullptr,
     TResultadoComando::Aceito, 200, "Pedido %d Aceito."},
    {"pronto responde 204", TComandoVitrinet::Pronto, "confirmed", nullptr, TResultadoComando::Aceito, 204,
     "Pedido %d Despachado."},
    {"cancelar", TComandoVitrinet::Cancelar, "waiting_confirmation", nullptr, TResultadoComando::Aceito, 204,
     "Pedido %d Cancelado."},
    {"finalizar", TComandoVitrinet::Finalizar, "ready", nullptr, TResultadoComando::Aceito, 204,
     "Pedido %d Finalizado."},
    {"pedido desconhecido: 404", TComandoVitrinet::Aceitar, nullptr, nullptr, TResultadoComando::Recusado,
     404, nullptr},
    {"estado que não aceita o comando: 409", TComandoVitrinet::Pronto, "waiting_confirmation", nullptr,
     TResultadoComando::Recusado, 409, nullptr},
    {"202 não é sucesso", TComandoVitrinet::Aceitar, "waiting_confirmation",
     Json{{"tipo", "erro"}, {"status", 202}}, TResultadoComando::Recusado, 202, nullptr},
    {"503 não foi entregue", TComandoVitrinet::Pronto, "confirmed", Json{{"tipo", "erro"}, {"status", 503}},
     TResultadoComando::NaoEntregue, 0, "Pedido Pronto: %d"},
    // Twice: libcurl tries a request again, once, when a connection it reused drops without an answer.
    {"conexão caída não foi entregue", TComandoVitrinet::Finalizar, "ready",
     Json{{"tipo", "fechar"}, {"vezes", 2}}, TResultadoComando::NaoEntregue, 0, "Pedido Finalizado: %d"},
};

class ComandosVitrinet : public AmbienteVitrinet {};

TEST_F(ComandosVitrinet, CadaComandoDizOQueOParceiroRespondeu) {
    for (const TCasoComando& c : kCasos) {
        SCOPED_TRACE(c.descricao);
        int64_t id = 990000;
        if (c.estadoAntes) id = CriarPedido({{"estado", c.estadoAntes}});
        const std::string caminho = "/api/partner/v1/orders/" + std::to_string(id) + "/";
        if (!c.falha.is_null()) {
            Json regra = c.falha;
            regra["caminho"] = "/api/partner/v1/orders/" + std::to_string(id) + "/*";
            Falhar(regra);
        }
        teste::TPainelVitrinetTeste painelCaso;
        TIntegracaoVitrinet cliente(dm, rest, &painelCaso);
        const TResultadoComando r = cliente.EnviarComando(c.comando, id);
        EXPECT_EQ(r.Entrega, c.entrega);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Erro.empty(), c.entrega != TResultadoComando::NaoEntregue) << r.Erro;
        if (c.linhaPainel) {
            std::string linha = c.linhaPainel;
            linha.replace(linha.find("%d"), 2, std::to_string(id));
            EXPECT_EQ(painelCaso.Mensagens(), std::vector<std::string>{linha});
        } else {
            EXPECT_TRUE(painelCaso.Linhas.empty());
        }
    }
    // The operations with a Boolean answer say the same.
    const int64_t id = CriarPedido();
    TIntegracaoVitrinet cliente(dm, rest);
    EXPECT_TRUE(cliente.AceitarPedido(id));
    EXPECT_FALSE(cliente.AceitarPedido(id));  // confirmed already: 409
    EXPECT_TRUE(cliente.PedidoPronto(id));
    EXPECT_TRUE(cliente.FinalizarPedido(id));
    EXPECT_FALSE(cliente.CancelarPedido(id));
    EXPECT_EQ(Estado(id), "finalized");
}

TEST_F(ComandosVitrinet, RequisicaoSemCorpoSoComAChaveEAChaveEmNenhumLog) {
    const int64_t id = CriarPedido();
    Falhar({{"caminho", "/api/partner/v1/orders/" + std::to_string(id) + "/ready"},
            {"tipo", "fechar"},
            {"vezes", 2}});
    {
        TIntegracaoVitrinet cliente(dm, rest, &painel);
        ASSERT_TRUE(cliente.AceitarPedido(id));
        cliente.PedidoPronto(id);
        cliente.BuscarPedidos();
    }
    const Json chamadas = Chamadas();
    ASSERT_GE(chamadas.size(), 2u) << chamadas.dump();
    EXPECT_EQ(chamadas[0]["metodo"], "POST");
    EXPECT_EQ(chamadas[0]["caminho"], "/api/partner/v1/orders/" + std::to_string(id) + "/confirm");
    EXPECT_EQ(chamadas[1]["metodo"], "GET");
    EXPECT_EQ(chamadas[1]["consulta"], "status[]=waiting_confirmation");
    // Besides what the transport itself sends, only the key.
    const std::set<std::string> permitidos = {"Host",        "Accept",      "Content-Length", "X-API-KEY",
                                              "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR",     "LOCAL_PORT"};
    for (const Json& chamada : chamadas) {
        EXPECT_EQ(chamada["chave"], "correta");
        EXPECT_EQ(chamada["corpo"], "");
        for (const Json& nome : chamada["cabecalhos"])
            EXPECT_TRUE(permitidos.count(nome.get<std::string>())) << nome << " em " << chamada.dump();
    }
    EXPECT_EQ(TextoDosLogs().find(teste::ChaveParceiro), std::string::npos);
}

TEST_F(ComandosVitrinet, ChaveErradaERecusadaPeloParceiro) {
    banco.Executar("UPDATE empresas SET vitrinet_token = 'outra'");
    const int64_t id = CriarPedido();
    TIntegracaoVitrinet cliente(dm, rest);
    const TResultadoComando r = cliente.EnviarComando(TComandoVitrinet::Aceitar, id);
    EXPECT_EQ(r.Entrega, TResultadoComando::Recusado);
    EXPECT_EQ(r.Status, 401);
    EXPECT_EQ(Estado(id), "waiting_confirmation");
}

// The queue: rows of eventos_vitrinet as the point of sale leaves them.
class FilaVitrinet : public AmbienteVitrinet {
protected:
    // Queues a command `segundos` after a fixed moment; EXECUTOU null when `executou` is empty.
    int Enfileirar(const std::string& evento, const std::string& pedido, int segundos,
                   std::optional<bool> executou = false) {
        return std::stoi(*banco.ConsultarValor(
            "INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES "
            "(timestamp '2026-03-01 12:00:00' + make_interval(secs => $1::int), $2::boolean, $3, $4) "
            "RETURNING id",
            {std::to_string(segundos),
             executou ? std::optional<std::string>(*executou ? "t" : "f") : std::nullopt, evento, pedido}));
    }
    struct TLinhaFila {
        std::optional<std::string> executou, obs;
    };
    TLinhaFila Linha(int id) {
        const auto linhas =
            banco.Consultar("SELECT executou, obs FROM eventos_vitrinet WHERE id = $1", {std::to_string(id)});
        return {linhas.at(0).at(0), linhas.at(0).at(1)};
    }
    void Executar() {
        TEventosVitrinet eventos(dm, rest, &painel);
        eventos.Executar();
    }
    // The commands the partner received, as "<action> <order>".
    std::vector<std::string> Comandos() {
        std::vector<std::string> feitos;
        for (const Json& c : Chamadas()) {
            if (c["metodo"] != "POST") continue;
            const std::string caminho = c["caminho"];
            const size_t barra = caminho.rfind('/');
            const size_t antes = caminho.rfind('/', barra - 1);
            feitos.push_back(caminho.substr(barra + 1) + " " + caminho.substr(antes + 1, barra - antes - 1));
        }
        return feitos;
    }
};

TEST_F(FilaVitrinet, ExecutaNaOrdemDaDataEMarcaCadaLinha) {
    const std::string p = std::to_string(CriarPedido());
    const std::string q = std::to_string(CriarPedido());
    const int nula = Enfileirar("A", q, 0, std::nullopt);
    const int feita = Enfileirar("C", q, 1, true);
    const int pronto = Enfileirar("P", p, 20);
    const int aceitar = Enfileirar("A", p, 10);
    const int minuscula = Enfileirar("a", q, 30);
    const int outra = Enfileirar("X", q, 40);
    // Queued at the same moment: in the order they were queued.
    const int cancelar = Enfileirar("C", q, 50);
    const int finalizar = Enfileirar("F", q, 50);
    Executar();

    EXPECT_EQ(Comandos(),
              (std::vector<std::string>{"confirm " + p, "ready " + p, "cancel " + q, "finalize " + q}));
    EXPECT_EQ(Estado(std::stoll(p)), "ready");
    EXPECT_EQ(Estado(std::stoll(q)), "cancelled");
    for (int id : {aceitar, pronto, cancelar}) {
        EXPECT_EQ(Linha(id).executou, "t");
        EXPECT_EQ(Linha(id).obs, "COMANDO EXECUTADO COM SUCESSO");
    }
    for (int id : {minuscula, outra}) {
        EXPECT_EQ(Linha(id).executou, "t");
        EXPECT_EQ(Linha(id).obs, "COMANDO DESCONHECIDO, NADA FOI ENVIADO AO PARCEIRO");
    }
    // Finalizing a cancelled order is refused by the partner: done, with the answer.
    EXPECT_EQ(Linha(finalizar).executou, "t");
    EXPECT_EQ(Linha(finalizar).obs, "COMANDO RECUSADO PELO PARCEIRO: STATUS 409");
    EXPECT_EQ(Linha(nula).executou, std::nullopt);
    EXPECT_EQ(Linha(nula).obs, std::nullopt);
    EXPECT_EQ(Linha(feita).obs, std::nullopt);
    EXPECT_EQ(painel.Mensagens(),
              (std::vector<std::string>{
                  "Executando comando \"A\" do Pedido " + p + ".",
                  "Executando comando \"P\" do Pedido " + p + ".",
                  "Executando comando \"a\" do Pedido " + q + ".",
                  "Comando \"a\" do Pedido " + q + " desconhecido: nada foi enviado ao Tavu Web.",
                  "Executando comando \"X\" do Pedido " + q + ".",
                  "Comando \"X\" do Pedido " + q + " desconhecido: nada foi enviado ao Tavu Web.",
                  "Executando comando \"C\" do Pedido " + q + ".",
                  "Executando comando \"F\" do Pedido " + q + ".",
                  "Comando \"F\" do Pedido " + q + " recusado pelo Tavu Web (status 409).",
              }));

    // Nothing waits any more: a second pass sends nothing.
    painel.Linhas.clear();
    Executar();
    EXPECT_EQ(Comandos().size(), 4u);
    EXPECT_TRUE(painel.Linhas.empty());
}

TEST_F(FilaVitrinet, PedidoDesconhecidoOuIdQueNaoENumeroSaoRecusados) {
    const int desconhecido = Enfileirar("A", "990001", 0);
    const int texto = Enfileirar("P", "doze", 1);
    Executar();
    EXPECT_EQ(Comandos(), (std::vector<std::string>{"confirm 990001", "ready 0"}));
    EXPECT_EQ(Linha(desconhecido).executou, "t");
    EXPECT_EQ(Linha(desconhecido).obs, "COMANDO RECUSADO PELO PARCEIRO: STATUS 404");
    EXPECT_EQ(Linha(texto).obs, "COMANDO RECUSADO PELO PARCEIRO: STATUS 404");
}

TEST_F(FilaVitrinet, ComandoNaoEntregueEsperaESeguraOsDeTras) {
    const std::string p = std::to_string(CriarPedido());
    const std::string q = std::to_string(CriarPedido());
    const int primeiro = Enfileirar("A", p, 0);
    const int segundo = Enfileirar("A", q, 1);
    const int terceiro = Enfileirar("P", p, 2);
    Falhar(Json::array(
        {{{"caminho", "/api/partner/v1/orders/" + p + "/confirm"}, {"tipo", "erro"}, {"status", 503}},
         {{"caminho", "/api/partner/v1/orders/" + p + "/confirm"}, {"tipo", "fechar"}, {"vezes", 2}}}));

    Executar();
    EXPECT_EQ(Linha(primeiro).executou, "f");
    ASSERT_TRUE(Linha(primeiro).obs);
    EXPECT_EQ(
        Linha(primeiro).obs->rfind("COMANDO NÃO ENTREGUE AO PARCEIRO, NOVA TENTATIVA NO PRÓXIMO CICLO: ", 0),
        0u);
    EXPECT_NE(Linha(primeiro).obs->find("503"), std::string::npos) << *Linha(primeiro).obs;
    EXPECT_EQ(Linha(segundo).executou, "f");
    EXPECT_EQ(Linha(segundo).obs, std::nullopt);
    EXPECT_EQ(Comandos(), std::vector<std::string>{});  // the simulated failures answered
    EXPECT_EQ(Estado(std::stoll(p)), "waiting_confirmation");

    Executar();  // the connection drops this time
    EXPECT_EQ(Linha(primeiro).executou, "f");
    EXPECT_EQ(Linha(segundo).obs, std::nullopt);
    EXPECT_NE(TextoDosLogs().find("não entregue ao Tavu Web"), std::string::npos);

    // A first attempt on a new connection is not tried again: whatever is left of the rule goes.
    Controle("DELETE", "_sandbox/falhas");
    Executar();  // delivered now, and the rows behind it follow in order
    EXPECT_EQ(Comandos(), (std::vector<std::string>{"confirm " + p, "confirm " + q, "ready " + p}));
    for (int id : {primeiro, segundo, terceiro}) {
        EXPECT_EQ(Linha(id).executou, "t");
        EXPECT_EQ(Linha(id).obs, "COMANDO EXECUTADO COM SUCESSO");
    }
}

TEST_F(FilaVitrinet, ObsCortadaALarguraDaColunaNaoImpedeAMarca) {
    // A point of sale whose column is narrower than the outcome texts.
    banco.Executar("ALTER TABLE eventos_vitrinet ALTER COLUMN obs TYPE varchar(20)");
    const int linha = Enfileirar("A", std::to_string(CriarPedido()), 0);
    const int outra = Enfileirar("X", "1", 1);
    Executar();
    EXPECT_EQ(Linha(linha).executou, "t");
    EXPECT_EQ(Linha(linha).obs, "COMANDO EXECUTADO CO");
    EXPECT_EQ(Linha(outra).executou, "t");
    EXPECT_EQ(Linha(outra).obs, "COMANDO DESCONHECIDO");
}

TEST_F(FilaVitrinet, SemEnderecoDoParceiroNadaSaiDaFila) {
    DefinirAPI("");
    const int linha = Enfileirar("A", std::to_string(CriarPedido()), 0);
    Executar();
    EXPECT_EQ(Linha(linha).executou, "f");
    EXPECT_EQ(Linha(linha).obs, std::nullopt);
    EXPECT_TRUE(Chamadas().empty());
}

}  // namespace
}  // namespace pedivia
