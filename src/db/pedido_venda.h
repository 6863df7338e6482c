#pragma once
// An order of any channel, whole, as the sale writer takes it (TIntegracaoPedido::IntegrarPedido), and
// what the writer answers. The channel reads its peer's format into it; the parts that depend on an
// earlier step of the writing (the sale key, the header just filled) are asked for when their turn
// comes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/currency.h"
#include "db/pedido_item.h"

namespace pedivia {

class TIntegracaoPedido;
class TPedidoCliente;
class TQuery;

// One sale line: an ordered item or one of its options.
struct TLinhaVenda {
    std::string ExternalCode, ExternalId;  // its product's codes
    std::string descricao;
    Currency quantidade, valor_unitario, desconto;
    std::string obs;
    bool item_nao_vinculado = false;
    int32_t touch_pai = 0;  // below 1: no parent row
    int32_t pai = 0;        // 1 and above: under that parent row of the order (TPedidoVenda::pais)
    int32_t item_fracionado = 0;
    int32_t Tipo_produto = 0;         // 0 an ordered item, 1 an option
    std::vector<std::string> painel;  // the channel's panel lines once the line is kept
};

// A parent row (vendatouchpai) of the sale, written with its lines: the lines under it are grouped
// below its dish on the kitchen ticket.
struct TPaiVenda {
    std::string ExternalCode, ExternalId;  // the dish's product codes
    std::string descricao;
};

// One advance payment of the sale.
struct TPagamentoVenda {
    int64_t id_formapgto = 0;  // 0: the default form
    Currency valor, valor_adicional;
    std::string code;
    bool FormaVinculada = false;
    // The sale's change (TROCO_IFOOD and TROCO_NOVO), set with this payment.
    std::optional<Currency> troco;
    std::string painel;  // the channel's panel line once the payment is kept; empty: none
};

// Automatic acceptance: the sale is set to print and confirmed with the order's commit.
struct TAceiteAutomatico {
    bool imprimir = false;
    // Also IFOOD_CONFIRMACAO 1: the confirmation is to be sent to iFood, and again until iFood takes it.
    bool confirmarNoIfood = false;
};

struct TPedidoVenda {
    // Tied first, all at once; `criado` tells afterwards which ones were created.
    std::vector<TProdutoPedido> produtos;
    // Panel lines once the unit of work began, before the products are tied.
    std::vector<std::string> painelProdutos;
    // The order sells nothing: its products are tied and committed, and no sale is written.
    bool semVenda = false;

    // Each step below that is not set does nothing (a header as the fields stand, no lines, ...).
    //
    // Fills the buyer on the writer's customer resolver (after Inicializar).
    std::function<void(TPedidoCliente&)> cliente;
    // A read of the channel's that goes with the customer lookup (see TIntegracaoPedido::LerComOCliente);
    // prepared by `cliente`. None: nullptr.
    TQuery* leituraComOCliente = nullptr;
    // Fills the header on the writer (the customer key is the writer's); false when it could not be
    // built, having said why.
    std::function<bool(TIntegracaoPedido&)> cabecalho;
    // Told the key GravarPedido answered (−1: the header was not written).
    std::function<void(int64_t idVenda)> aoGravarCabecalho;
    // The lines and the payments of the written sale, numbered and written by the writer in their order.
    // The lines are told the products as tied (`produtos`).
    std::function<std::vector<TLinhaVenda>(int64_t idVenda, const std::vector<TProdutoPedido>& produtos)>
        linhas;
    // The parent rows the lines name (TLinhaVenda::pai, from 1), written in the lines' statement.
    std::vector<TPaiVenda> pais;
    std::function<std::vector<TPagamentoVenda>(int64_t idVenda)> pagamentos;
    // The sale's own updates, with the commit: DESCONTO_TOTAL alone, after the payments; the sale marked
    // whole (pedido_integracao_finalizou); automatic acceptance.
    std::optional<Currency> descontoTotal;
    bool marcarFinalizada = false;
    TAceiteAutomatico aceite;

    // Shows a panel line of the channel's.
    std::function<void(const std::string&)> painel;
};

// What became of an order: committed with the sale `id` (0 for an order that sells nothing) and no
// `motivo`; or undone, `motivo` saying why (never empty) and `id` the key its header had before it
// was undone (−1 when none was written).
struct TResultadoPedido {
    int64_t id = -1;
    std::string motivo;
    bool Gravado() const { return motivo.empty(); }
};

}  // namespace pedivia
