#pragma once
// The simulated web-ordering partner ("Tavu Web"): its API under /api/partner/v1/ (the list of orders by
// status, one order, and the commands confirm, ready, cancel and finalize, each moving the order's
// state), every call checked for the "X-API-KEY" header, and the control routes under
// /_sandbox/vitrinet/ with which tests and the demo place orders and look at what the program sent. It
// can generate an order on a schedule.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "geracao_periodica.h"
#include "gerador_pedidos_vitrinet.h"
#include "pedidos_sandbox.h"
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

class TArquivoEstado;

struct TConfigServicoVitrinet {
    std::string chave;  // the only API key accepted
    uint64_t semente = 0;
};

class TServicoVitrinet : public IServicoSandbox {
public:
    // Takes up the state saved in the file, when there is one.
    TServicoVitrinet(TConfigServicoVitrinet config, TArquivoEstado& estado);

    std::string Nome() const override { return "vitrinet"; }
    void Registrar(TServidorSandbox& servidor) override;
    Json Resumo() override;

    // Places a generated order every `segundos` seconds on a thread of its own, until destroyed.
    void GerarPeriodicamente(int segundos);

    // Places an order as POST /_sandbox/vitrinet/pedidos describes it and answers its summary; raises
    // ERequisicaoInvalida for a bad description.
    Json CriarPedido(const Json& descricao);

private:
    struct TPedidoSandbox {
        int64_t id = 0;
        std::string tipo, estado, criadoEm;
        Json documento;
        std::optional<std::string> texto;  // served instead of the document when set
        Json acoes = Json::array();

        std::string Chave() const { return std::to_string(id); }
        Json Resumo() const;
        Json Completo() const;
        void Alterar(const Json& alteracao);
    };

    // Whether the call carries the key; answers 401 when not.
    bool Autorizado(const httplib::Request& req, httplib::Response& res);
    void Listar(const httplib::Request& req, httplib::Response& res);
    void BuscarPedido(const httplib::Request& req, httplib::Response& res);
    void Comando(const httplib::Request& req, httplib::Response& res);
    void RegistrarControle(TServidorSandbox& servidor);

    // All below run with FTrava held.
    void Salvar();
    void Restaurar(const Json& estado);

    TConfigServicoVitrinet FConfig;
    TArquivoEstado& FEstado;

    std::mutex FTrava;
    TGeradorPedidosVitrinet FGerador;
    TPedidosSandbox<TPedidoSandbox> FPedidos;
    Json FExtrasLista = Json::array();  // elements added to every list answer
    std::deque<Json> FChamadas;         // the calls of the partner API, newest last

    TGeracaoPeriodica FGeracao;  // last: stops before the orders it places into go away
};

}  // namespace pedivia::sandbox
