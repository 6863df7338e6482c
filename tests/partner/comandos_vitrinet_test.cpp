// The partner's order commands and the queue that carries the point of sale's decisions to it, against
// the real sandbox and a real point-of-sale database.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "ambiente_vitrinet.h"
#include "common/ini.h"
#include "espera_teste.h"
#include "partner/eventos_vitrinet.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {
namespace {

using teste::AmbienteVitrinet;
using Json = nlohmann::ordered_json;

// One row of the command table: the order's state before the call, an optional simulated failure,
// and what the call must return and show in the panel.
struct TCasoComando {
    const char* descricao;
    TComandoVitrinet comando;
    const char* estadoAntes;  // the order's state at the partner; nullptr: an order it does not know
    // Carries no path: the test adds it, since the path holds the id of an order created only when
    // the row runs.
    Json falha;               // a simulated failure of the call, or null
    TResultadoComando::TEntrega entrega;
    // Zero when nothing was delivered, even if the partner did answer, as with the 503 row; a
    // refusal keeps the partner's own status.
    int32_t status;
    // When set, it must be the one message the command leaves in the panel. Refusals leave none.
    const char* linhaPainel;  // with the id in place of %d; nullptr: none
};

// The rows separate three outcomes. 200 and 204 are acceptance; 202, 404 and 409 are refusals,
// which are final answers; a 503 or a dropped connection means the command was not delivered and
// may be sent again. The panel text tells them apart too: an accepted Pronto says "Pedido %d
// Despachado.", an undelivered one "Pedido Pronto: %d".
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

// A 401 is an answer, so it counts as refused and not as undelivered: Status keeps 401.
TEST_F(ComandosVitrinet, ChaveErradaERecusadaPeloParceiro) {
    // Changed before the client exists, so the client cannot have picked up the valid key first.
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
    // One pass of the queue, which lives for the test as it lives for the run.
    void Executar() { eventos.Executar(); }
    // Passes until the row is executed, or the time runs out; whether it was.
    bool ExecutarAte(int id, std::chrono::milliseconds limite) {
        return teste::EsperarQue(
            [&] {
                Executar();
                return Linha(id).executou == "t";
            },
            limite);
    }
    void AceitarAutomaticamente(bool sim) {
        TIniFile ini(pasta.Caminho() / "configuracao.ini");
        ini.Escrever("GERAL", "INTEGRACAO_ACEITA_AUTOMATICO", sim ? "1" : "0");
        ini.Salvar();
    }
    bool NoPainel(const std::string& texto) const {
        for (const std::string& m : painel.Mensagens())
            if (m.find(texto) != std::string::npos) return true;
        return false;
    }
    TEventosVitrinet eventos{dm, rest, &painel};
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
    // A NULL in executou is not the same as false: this row is never picked up, and the checks
    // below find it untouched.
    const int nula = Enfileirar("A", q, 0, std::nullopt);
    const int feita = Enfileirar("C", q, 1, true);
    // Inserted before the accept but dated ten seconds after it. Sent in insertion order, it would
    // reach an order still waiting and get a 409.
    const int pronto = Enfileirar("P", p, 20);
    const int aceitar = Enfileirar("A", p, 10);
    // Event letters are case-sensitive: "a" is an unknown command, not an accept.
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
    // Unknown events are marked done although nothing was sent; left at false, they would come up
    // again on each pass.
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
    // An accepted command shows just its "Executando" line here; texts such as "Pedido %d Aceito."
    // from the direct calls do not appear. Unknown and refused commands add a second line with the
    // reason.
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
    // Still the four commands of the first pass, as the record is cumulative.
    EXPECT_EQ(Comandos().size(), 4u);
    EXPECT_TRUE(painel.Linhas.empty());
}

TEST_F(FilaVitrinet, PedidoDesconhecidoOuIdQueNaoENumeroSaoRecusados) {
    const int desconhecido = Enfileirar("A", "990001", 0);
    // An id that is not a number goes out as order 0, which the partner does not know, so the row
    // ends as a 404 refusal and does not block the queue.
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

// 408 and 429 mean "not now": the row waits with the reason, for as long as the partner asked, and goes
// out again.
TEST_F(FilaVitrinet, ComandoRespondidoMaisTardeEsperaEVaiDeNovo) {
    struct TCaso {
        int status;
        const char* retryAfter;  // nullptr: no Retry-After
    };
    for (const TCaso& c : {TCaso{429, "2"}, TCaso{408, nullptr}}) {
        SCOPED_TRACE(c.status);
        painel.Linhas.clear();
        const std::string p = std::to_string(CriarPedido());
        const int aceitar = Enfileirar("A", p, 0);
        const int pronto = Enfileirar("P", p, 1);
        Json regra = {
            {"caminho", "/api/partner/v1/orders/" + p + "/confirm"}, {"tipo", "erro"}, {"status", c.status}};
        if (c.retryAfter) regra["retry_after"] = c.retryAfter;
        Falhar(regra);

        Executar();
        EXPECT_EQ(Linha(aceitar).executou, "f");
        ASSERT_TRUE(Linha(aceitar).obs);
        EXPECT_EQ(
            Linha(aceitar).obs->rfind("COMANDO NÃO ENTREGUE AO PARCEIRO, NOVA TENTATIVA NO PRÓXIMO CICLO: "
                                      "o parceiro respondeu " +
                                          std::to_string(c.status),
                                      0),
            0u)
            << *Linha(aceitar).obs;
        EXPECT_EQ(Linha(pronto).executou, "f");
        EXPECT_FALSE(NoPainel("recusado")) << testing::PrintToString(painel.Mensagens());
        const size_t linhas = painel.Linhas.size();
        if (c.retryAfter) {
            // Within the pause the queue sends nothing, not even its "Executando" line.
            Executar();
            EXPECT_EQ(painel.Linhas.size(), linhas);
            EXPECT_TRUE(NoPainel("nova tentativa em 2 s")) << testing::PrintToString(painel.Mensagens());
        }
        ASSERT_TRUE(ExecutarAte(pronto, std::chrono::seconds(30)));
        EXPECT_EQ(Linha(aceitar).obs, "COMANDO EXECUTADO COM SUCESSO");
        EXPECT_EQ(Linha(pronto).obs, "COMANDO EXECUTADO COM SUCESSO");
        EXPECT_EQ(Estado(std::stoll(p)), "ready");
    }
}

// A row held up for longer than ten minutes is shown once, with its age; a younger one is not.
TEST_F(FilaVitrinet, ComandoQueEsperaMaisDeDezMinutosApareceUmaVez) {
    const std::string p = std::to_string(CriarPedido());
    const int jovem = std::stoi(
        *banco.ConsultarValor("INSERT INTO eventos_vitrinet (data, executou, evento, id_pedido) VALUES "
                              "(LOCALTIMESTAMP - interval '1 minute', false, 'A', $1) RETURNING id",
                              {p}));
    Falhar({{"caminho", "/api/partner/v1/orders/" + p + "/confirm"}, {"tipo", "erro"}, {"status", 503}});
    Executar();
    EXPECT_EQ(Linha(jovem).executou, "f");
    EXPECT_FALSE(NoPainel(" aguarda há ")) << testing::PrintToString(painel.Mensagens());

    banco.Executar("UPDATE eventos_vitrinet SET data = LOCALTIMESTAMP - interval '11 minutes 5 seconds'");
    Falhar({{"caminho", "/api/partner/v1/orders/" + p + "/confirm"},
            {"tipo", "erro"},
            {"status", 503},
            {"vezes", 2}});
    Executar();
    Executar();
    const std::string aviso = "Comando \"A\" do Pedido " + p +
                              " aguarda há 11 min: o envio ao Tavu Web falhou (o parceiro respondeu 503";
    int vezes = 0;
    for (const std::string& m : painel.Mensagens()) vezes += m.rfind(aviso, 0) == 0;
    EXPECT_EQ(vezes, 1) << testing::PrintToString(painel.Mensagens());
    EXPECT_NE(TextoDosLogs().find(aviso), std::string::npos);
    EXPECT_TRUE(ExecutarAte(jovem, std::chrono::seconds(30)));
}

// An acceptance the import could not deliver confirms its sale, and sets it to print, together with the
// row's mark once the partner takes it; a refusal, or an acceptance without automatic acceptance,
// leaves the sale as it was.
TEST_F(FilaVitrinet, AceitacaoDaFilaConfirmaAVendaSoQuandoOParceiroAToma) {
    struct TCaso {
        const char* descricao;
        bool automatica;
        const char* estado;  // the order's state at the partner
        const char* venda;   // confirmou_ifood|imprimir_automatico afterwards
        const char* obs;
    };
    const TCaso casos[] = {
        {"aceita", true, "waiting_confirmation", "t|t", "COMANDO EXECUTADO COM SUCESSO"},
        {"recusada", true, "cancelled", "f|f", "COMANDO RECUSADO PELO PARCEIRO: STATUS 409"},
        {"sem aceitação automática", false, "waiting_confirmation", "f|f", "COMANDO EXECUTADO COM SUCESSO"},
    };
    int venda = 100;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.descricao);
        AceitarAutomaticamente(c.automatica);
        const std::string p = std::to_string(CriarPedido({{"estado", c.estado}}));
        banco.Executar(
            "INSERT INTO venda (ven_001, pedido_ifood, canal, usu_001_1, confirmou_ifood, "
            "imprimir_automatico) "
            "VALUES ($1, $2, 2, 1, false, false)",
            {std::to_string(++venda), p});
        // A site sale of the same number is not the partner's.
        banco.Executar(
            "INSERT INTO venda (ven_001, pedido_ifood, canal, usu_001_1, confirmou_ifood, "
            "imprimir_automatico) "
            "VALUES ($1, $2, 2, 3, false, false)",
            {std::to_string(++venda), p});
        const int linha = Enfileirar("A", p, 0);
        Executar();
        EXPECT_EQ(Linha(linha).executou, "t");
        EXPECT_EQ(Linha(linha).obs, c.obs);
        const auto vendas = banco.Consultar(
            "SELECT confirmou_ifood, imprimir_automatico FROM venda WHERE pedido_ifood = $1 ORDER BY "
            "usu_001_1",
            {p});
        ASSERT_EQ(vendas.size(), 2u);
        EXPECT_EQ(vendas[0].at(0).value_or("") + "|" + vendas[0].at(1).value_or(""), c.venda);
        EXPECT_EQ(vendas[1], (std::vector<teste::TValor>{"f", "f"}));
    }
}

// PostgreSQL rejects an UPDATE whose text exceeds a varchar's length. Without the cut, the mark
// would fail along with the text and a delivered command would stay pending.
TEST_F(FilaVitrinet, ObsCortadaALarguraDaColunaNaoImpedeAMarca) {
    // A point of sale whose column is narrower than the outcome texts.
    banco.Executar("ALTER TABLE eventos_vitrinet ALTER COLUMN obs TYPE varchar(20)");
    const int linha = Enfileirar("A", std::to_string(CriarPedido()), 0);
    const int outra = Enfileirar("X", "1", 1);
    Executar();
    EXPECT_EQ(Linha(linha).executou, "t");
    // The full text has 29 characters; the first 20 end in the middle of "COM".
    EXPECT_EQ(Linha(linha).obs, "COMANDO EXECUTADO CO");
    EXPECT_EQ(Linha(outra).executou, "t");
    EXPECT_EQ(Linha(outra).obs, "COMANDO DESCONHECIDO");
}

// With no address configured the row stays pending and obs stays NULL, unlike a failed delivery,
// which writes its reason there. The command can still go out once an address is set.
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
