#pragma once
// TIntegracaoEcommerce: imports the new orders of the restaurant's e-commerce site as point-of-sale
// sales (channel 2) through the shared sale writer, and reports each order's progress back to the
// site; it also opens and closes the store on the site, reports the dispatched site sales and forwards
// dispatch data to the dashboard. Every request goes through its own TAPI to the site's endpoints on
// [ecommerce] url, identified by the store's e-mail, its token and, for reads, the installation's
// volume serial.
//
// One order is one unit of work: its customer, products, header, lines, payment and the sale's own
// updates commit together or not at all, and the site hears that the order was imported only after
// the commit. An order that cannot be imported (its customer or dishes could not be fetched, or it
// could not be written) is shown in the panel and the "SITE" log with its reason and stays on the site,
// which offers it again; the other orders of the run go on as usual. Runs on the calling thread.
//
// A dish or complement without a site code is tied to the product reserved for code-less site lines
// of its name: created once, never a point-of-sale product by chance, and its lines flagged not linked.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/api.h"
#include "common/funcoes_ifood.h"
#include "common/painel_log.h"
#include "db/config_ecommerce.h"
#include "db/integracao_pedido.h"
#include "db/sql.h"
#include "ecommerce/ecommerce_pedidos.h"

namespace pedivia {

class TDM;

// The daily log area of the e-commerce integration ("LOGS/SITE").
inline constexpr const char* AreaLogSite = "SITE\\";

class TIntegracaoEcommerce {
public:
    // Loads the settings (raises when they cannot be read) and prunes the "SITE" logs older than ten
    // days.
    TIntegracaoEcommerce(TDM& dm, IPainelLog* memo = nullptr);
    TIntegracaoEcommerce(const TIntegracaoEcommerce&) = delete;
    TIntegracaoEcommerce& operator=(const TIntegracaoEcommerce&) = delete;

    // One import run: fetches the new orders with their customers and dishes and records every order
    // whose fetches went through. Database failures outside an order's unit of work reach the caller.
    void Integrar();

    // The status reports: true when the site answered the status that was set.
    bool StatusIntegrado(int64_t id);
    void StatusClienteIntegrado(int64_t id);
    bool StatusEmPreparo(int64_t id);
    bool StatusEntrega(int64_t id);
    bool StatusEntregue(int64_t id);
    bool StatusCancelado(int64_t id);

    // Reports status 3 (out for delivery) for today's dispatched site sales not reported yet, and
    // marks those the site confirmed.
    void BuscarDespacho();

    bool StatusLojaAberto();
    void AbrirLoja();
    void FecharLoja();

    // Forwards dispatch data to the dashboard ([dashboard] url): "[TOKEN]" and "[EMAIL]" in the JSON
    // text become the store's token and e-mail. True when the dashboard answered "INSERIDO COM SUCESSO".
    bool MotoboyAppDespachar(const std::string& pJson);

    bool ConfigAceitaAutomaticamenteIntegracao() const;
    void ExibirLog(std::string_view msg);

    const TConfigECommerce& Config() const { return *FConfig; }
    // Whether an order of the last run became a sale.
    bool TemPedido() const { return FtemPedido; }
    // Whether the last run fell short: the site was not configured or could not be read, or an order
    // could not be fetched or recorded for a failure (not for a refusal of the site).
    bool Falhou() const { return FFalhou; }
    // How many orders of the last run failed so (each stays on the site for the next run).
    int PedidosComFalha() const { return FPedidosComFalha; }
    // The number read from the last status answer; −1 when it was not a number.
    int32_t Response() const { return FResponse; }
    // The last dispatch answer, in upper case.
    const std::string& Resposta() const { return FResposta; }

    using TPedido = ecommerce::pedidos::TItems;
    // Writes one fetched order (its customer and dishes read) through the sale writer as one unit of
    // work, or nothing of it, the answer saying why. Nothing is told to the site; the import run does
    // that once the sale is committed.
    TResultadoPedido GravarVenda(TPedido& pedido, bool aceitaAutomatico);

private:
    // Resets the request settings before every call.
    void Cabecalho();
    // The endpoint's address: the site's base address, the path and the query values, encoded.
    std::string Endereco(std::string_view caminho,
                         const std::vector<std::pair<std::string_view, std::string>>& consulta) const;
    std::vector<std::pair<std::string_view, std::string>> Credenciais(bool comSerial) const;
    // Shows the message and writes it to the "SITE" log.
    void Registrar(const std::string& msg);

    void BuscarPedidos();
    // Each answers why the fetch failed; empty when the site answered (a refusal included).
    std::string BuscarCliente(TPedido& pedido);
    std::string BuscarItensPedido(TPedido& pedido);
    // An order left for the next run: shown and logged with its reason, and counted.
    void FalhaDoPedido(const TPedido& pedido, const std::string& motivo);

    void GravarPedidos();
    // Writes one order through the sale writer and, once it is committed, tells the site.
    void GravarPedido(TPedido& pedido);
    // The parts of the order as the sale writer takes them. The products, dishes each followed by
    // their complements, with their panel lines; a line without a site code goes to its reserved
    // product and is marked not linked.
    void ProdutosDoPedido(TPedido& pedido, TPedidoVenda& venda);
    static void PreencherCliente(const TPedido& pedido, TPedidoCliente& cliente);
    static void PreencherVenda(const TPedido& pedido, bool aceitaAutomatico, TIntegracaoPedido& venda);
    // One parent row (vendatouchpai) of the sale per dish with complements, under which its complement
    // lines go: its number among the order's parents (TLinhaVenda::pai), in the order of the dishes, 0
    // for a dish without complements.
    static std::vector<int32_t> PaisDoPedido(const TPedido& pedido, TPedidoVenda& venda);
    // The lines, a dish before its complements; a product the writer created (`produtos`, in the order
    // of ProdutosDoPedido) marks its lines not linked.
    std::vector<TLinhaVenda> LinhasVenda(TPedido& pedido, const std::vector<TProdutoPedido>& produtos,
                                         const std::vector<int32_t>& pais) const;
    TPagamentoVenda Pagamento(const TPedido& pedido) const;
    // The site sale already written for the site order, or 0.
    int64_t VendaDoPedido(int64_t idPedido);

    // Sends a status change and answers whether the site answered `situacao`.
    bool MudarStatus(int64_t id, int32_t situacao);
    // Reads the status answer into FResponse.
    void LerResposta(const std::string& resposta);

    TDM& FDM;
    TSQL FSQL;
    bool FPodeGravar = false;
    TAPI FAPI;
    std::unique_ptr<ecommerce::TECommercePedidos> FPedidos;
    std::set<const TPedido*> FNaoBuscados;  // orders of the batch whose customer or dishes failed
    std::unique_ptr<TConfigECommerce> FConfig;
    IPainelLog* Fmemo;
    bool FtemPedido = false;
    bool FFalhou = false;
    int FPedidosComFalha = 0;
    int32_t FResponse = -1;
    std::string FResposta;
};

}  // namespace pedivia
