#pragma once
// TIntegracaoVitrinet: the client of the web-ordering partner, called Vitrinet here and "Tavu Web" in
// the window. One lives for one import cycle or one command cycle. The import asks the partner for the
// orders waiting for the store's confirmation and turns each one not imported yet into a point-of-sale
// sale through the shared sale writer, as one unit of work; the four order commands tell the partner
// what the point of sale decided. Everything it shows goes to the partner log panel, newest on top.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/api.h"
#include "common/currency.h"
#include "common/painel_log.h"
#include "db/integracao_pedido.h"
#include "partner/config_vitrinet.h"
#include "partner/rest_vitrinet.h"

namespace pedivia {

class TDM;

// The partner's daily log area.
inline constexpr std::string_view AreaLogVitrinet = "Vitrinet\\";

enum class TComandoVitrinet { Aceitar, Pronto, Cancelar, Finalizar };

// What became of one order command.
struct TResultadoComando {
    enum TEntrega {
        Aceito,      // the partner answered 200 or 204
        Recusado,    // it answered with another status below 500
        NaoEntregue  // no answer: no connection, a time-out, a status of 500 or above, 408 or 429
    };
    TEntrega Entrega = NaoEntregue;
    int32_t Status = 0;                      // the partner's status; 0 when it was not delivered
    std::string Erro;                        // why it was not delivered
    std::optional<int64_t> EsperarSegundos;  // the wait the partner asked for before sending it again
};

class TIntegracaoVitrinet {
public:
    // Loads the settings and prunes the partner's daily logs older than ten days. `rest` is the one set
    // of HTTP objects of the partner, lent for the client's life; `memo` the partner log panel, or none.
    TIntegracaoVitrinet(TDM& dm, TRestVitrinet& rest, IPainelLog* memo = nullptr);
    TIntegracaoVitrinet(const TIntegracaoVitrinet&) = delete;
    TIntegracaoVitrinet& operator=(const TIntegracaoVitrinet&) = delete;

    // One import cycle. Each waiting order that is not a sale yet is fetched, filed under the order file
    // queue's "TavuWeb" area and written whole (customer, sale, lines with their options, payments,
    // change, discounts) or not at all: an order that fails is undone, its reason goes to the panel and
    // the log, and it is tried again in the next cycle. Automatic acceptance confirms an order to the
    // partner only after it was committed, and the sale is confirmed and set to print only once the
    // partner took it. A partner that cannot be reached ends the cycle (logged); database failures
    // while reading the company row or looking for a sale reach the caller.
    void BuscarPedidos();
    // Why the last BuscarPedidos could not reach the partner (no connection, a time-out, a status of 500
    // or above); empty when the partner answered, or was not asked.
    const std::string& FalhaConexao() const { return FFalhaConexao; }

    // Whether a sale of the partner's own carries its order id (the site's sales are numbered apart).
    bool PedidoIntegrado(int64_t pIdPedido);
    // The channels' automatic-acceptance switch (configuracao.ini); false when absent.
    bool ConfigAceitaAutomaticamenteIntegracao() const;
    // The partner took the acceptance of its order: the sale is confirmed and set to print. Inside an
    // open transaction it goes with the commit. Database failures raise.
    void ConfirmarVenda(int64_t pIdPedido);

    // The order commands: true when the partner answered 200 or 204. With a panel attached, the
    // success line, or the error line when no answer came; a refusal shows nothing.
    bool AceitarPedido(int64_t pIdPedido);
    bool PedidoPronto(int64_t pIdPedido);
    bool CancelarPedido(int64_t pIdPedido);
    bool FinalizarPedido(int64_t pIdPedido);
    // One command, telling what became of it (the panel lines as above). Never raises.
    TResultadoComando EnviarComando(TComandoVitrinet comando, int64_t pIdPedido);

    // Whether the partner's base address is set. When it is not, says so once per run, in the panel
    // and the log.
    bool Configurado();

    // The text of the value of the first member named `chave` (blanks around the name ignored, letters
    // without regard to case) in the JSON object `json`, searched in member order and depth-first into
    // nested objects, never into arrays; the text is taken in US-ASCII first. A null gives "null". A
    // match ends the search at its level even when its text is empty; a nested search ends the whole
    // search only with a non-empty text. Not found, or not a JSON object: empty.
    static std::string getCamposJsonString(std::string_view json, std::string_view chave);
    // The same at the object's own level only, nested objects left out: the order's own fields (its
    // id, total, fee and type), whatever its customer or address carry under the same names.
    static std::string CampoDoPedido(std::string_view json, std::string_view chave);
    // Both lookups on an object read already, its texts in US-ASCII: an order's fields are many, and
    // its text is read once.
    static std::string getCamposJson(const nlohmann::ordered_json& objeto, std::string_view chave);
    static std::string CampoDoPedidoLido(const nlohmann::ordered_json& objeto, std::string_view chave);

    const TConfigVitrinet& Configuracao() const { return FConfig; }

    // The order `id` as the partner answered it (`conteudo`): filed under the order file queue's
    // "TavuWeb" area, read and written whole through the sale writer, or not at all, the answer saying
    // why. Nothing is told to the partner or shown of the outcome; the import cycle does that.
    TResultadoPedido GravarPedido(int64_t id, const std::string& conteudo);

    IPainelLog* memo;

private:
    // The partner API base address followed by the path, with one slash between them.
    TRespostaVitrinet Requisitar(TMethod metodo, const std::string& caminho);
    void ExibirLog(std::string_view msg);

    // The ids above 0 of the list of waiting orders, in its order.
    std::vector<int64_t> IdsDaLista(const std::string& conteudo);
    // Fetches, files and writes one order, then tells the partner; a partner that cannot be reached
    // raises EFalhaVitrinet.
    void IntegrarPedido(int64_t id);
    // Tells why the order was not imported.
    void FalharPedido(int64_t id, const std::string& motivo);

    // The parts of one order as read, and the order as the sale writer takes it: the buyer, the header,
    // the lines with their options, the payments with the change, the discounts (DESCONTO_TOTAL). It
    // refers to `pedido`, which must outlive it.
    struct TPedidoLido;
    TPedidoVenda PedidoVenda(const TPedidoLido& pedido);
    static void PreencherCliente(const TPedidoLido& pedido, TPedidoCliente& cliente);
    static void PreencherVenda(const TPedidoLido& pedido, TIntegracaoPedido& venda);
    // The payments; their forms looked up in one statement when the writer asks for them.
    std::vector<TPagamentoVenda> Pagamentos(const TPedidoLido& pedido);
    // After the commit: the acceptance, the sale confirmed once the partner took it, and what to do
    // when it did not.
    void AceitarAutomaticamente(int64_t id);
    // The payment form the point of sale links to each of the partner's method codes (1 when none), in
    // one statement: the one read with the customer for the same codes, else read now.
    std::vector<int32_t> FormasPagamento(const std::vector<int32_t>& codigos);
    static std::vector<int32_t> CodigosPagamento(const TPedidoLido& pedido);
    void PrepararFormas(const std::vector<int32_t>& codigos);

    TDM& FDM;
    TRestVitrinet& FRest;
    TConfigVitrinet FConfig;
    std::string FFalhaConexao;
    TQuery FFormas;                       // the forms' lookup, read with the customer
    std::vector<int32_t> FCodigosFormas;  // the codes FFormas was prepared for
};

// The text in US-ASCII: accented letters lose their accents, any other character outside ASCII (and a
// byte that is not UTF-8) becomes "?".
std::string TextoUsAscii(std::string_view texto);

// The partner's method name as its code: "money" 1 … "ifood" 13, any other name 0 (names exact).
int32_t CodigoMetodoPagamento(std::string_view metodo);

}  // namespace pedivia
