#pragma once
// The sale writer: every order channel (iFood, the web-ordering partner, the e-commerce site) turns an
// order into a point-of-sale sale through it. A channel reads its peer's order into a TPedidoVenda and
// hands it to IntegrarPedido, which writes it as one unit of work: the order's products tied, the
// buyer resolved (Cliente), the header with a new key, sequence number and cash session (GravarPedido),
// the lines (Item), the payments (Pagamento) and the sale's own updates, committed together, or all
// of it undone and the reason answered. The channel tells its peer afterwards.
//
// The parts can also be driven one by one, between IniciarTransacao and ConfirmarTransacao (and
// DesfazerTransacao when Falhou(), or anything raised); an update of the sale of the caller's own
// should call GarantirTransacao first.
#include <cstdint>
#include <optional>
#include <string>

#include "common/currency.h"
#include "common/data_hora.h"
#include "db/pedido_cliente.h"
#include "db/pedido_item.h"
#include "db/pedido_pagamento.h"
#include "db/pedido_venda.h"
#include "db/query.h"
#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TDM;

class TIntegracaoPedido {
private:
    // Declared first: the parts below report into it.
    TDM& FDM;
    TSQL FSQL;
    TUnidadePedido FUnidade;

public:
    // A transaction of this writer that is still open when it goes away is undone.
    explicit TIntegracaoPedido(TDM& dm);
    TIntegracaoPedido(const TIntegracaoPedido&) = delete;
    TIntegracaoPedido& operator=(const TIntegracaoPedido&) = delete;

    // Resets every header field to zero, empty or false; the parts, the log area and the record of
    // failures are kept.
    void Inicializar();

    // Writes the header with a new key (retried with a new one when the point of sale took the same key
    // at the same moment), counts the purchase for the customer and answers the key. When the insert or
    // the count fails, the message goes to the log area, the failure is recorded and the answer is −1.
    // Failures while taking the sequence number, the key or the cash session raise.
    int64_t GravarPedido();

    // Writes a whole order as one unit of work, in this order: its products tied, its buyer resolved,
    // its header written, its lines and payments kept, its own updates, the commit. Answers the sale's
    // key; or, when anything failed or raised (the import lock lost included), undoes it all and answers
    // why: the error and the writes that failed. Never raises.
    TResultadoPedido IntegrarPedido(TPedidoVenda& pedido);

    // The unit of work of one order on the connection. IniciarTransacao forgets the failures of
    // earlier orders. ConfirmarTransacao raises when the transaction was lost or aborted, and then
    // nothing of the order stays. DesfazerTransacao never raises.
    void IniciarTransacao() { FUnidade.Iniciar(); }
    void ConfirmarTransacao() { FUnidade.Confirmar(); }
    void DesfazerTransacao() noexcept { FUnidade.Desfazer(); }
    bool EmTransacao() const { return FUnidade.EmTransacao(); }
    // A read of the channel's, ready to run, that goes with the customer lookup of the open order
    // (see TPedidoCliente::LeiturasConjuntas): afterwards it is open, unless that round trip failed.
    // It serves that order only; nullptr: none.
    void LerComOCliente(TQuery* consulta) {
        FLeituraCanal = consulta;
        FGeracaoLeituraCanal = FUnidade.Geracao();
    }
    // Raises when the order's transaction was lost with the connection, before a statement that would
    // otherwise commit on its own.
    void GarantirTransacao() const { FUnidade.GarantirTransacao(); }

    // Whether a write of the order failed (customer row, header, product, line or payment) since the
    // writer was created or the transaction began, and which (see TUnidadePedido::Falhas).
    bool Falhou() const { return FUnidade.Falhou(); }
    const std::vector<std::string>& Falhas() const { return FUnidade.Falhas(); }

    // Sets the daily log area of the writer and of its item writer ("IFOOD\", "SITE\"; empty for the
    // main log).
    void DefinirDir(const std::string& area);

    TPedidoCliente Cliente;
    TPedidoItem Item;
    TPedidoPagamento Pagamento;

    int64_t id = 0;  // replaced by the writer; the new key after writing
    int32_t id_empresa = 0;
    int64_t id_cliente = 0;
    int64_t id_usuario = 0;
    Currency entrega;  // delivery fee
    Currency total;    // VEN_009 is total − desconto
    Currency desconto;
    std::string tipo;
    int64_t sequencia = 0;  // replaced by the writer
    TDateTime data_hora;
    TDateTime data_hora2;
    std::string ven_023;
    std::string cpf_cliente;
    int64_t id_caixa_abertura = 0;  // replaced by the writer
    std::string pedido_ifood;
    Currency desconto_total;  // VEN_007 and DESCONTO_TOTAL
    std::string desconto_ifood;
    std::string observacao_ifood;  // stored as its first 200 characters, upper-cased
    int32_t ifood_status = 0;
    int32_t canal = 0;
    std::string id_ifood_novo;
    bool b_taxa_entrega = false;
    bool RETIRADA_BALCAO = false;
    TDateTime data_agendamento;  // 0: not scheduled
    TDateTime hora_agendamento;  // time of day; 0: not scheduled
    int32_t status = 0;
    Currency total_desconto_ifood;
    Currency TAXA_ADICIONAL_IFOOD;
    Currency TrocoIfood;
    Currency TROCO_NOVO;
    bool confirmou_ifood = false;
    std::string DeliveryDateTime;
    std::string Nome_loja;
    std::string Merchant_id;

    std::string FDir;  // daily log area; empty for the main log

private:
    TQuery FChaves;
    uint64_t FGeracaoChaves = 0;      // the order (TUnidadePedido::Geracao) FChaves was read for
    TQuery* FLeituraCanal = nullptr;  // LerComOCliente's, for the order FGeracaoLeituraCanal
    uint64_t FGeracaoLeituraCanal = 0;
    bool FCabecalhoRecusado = false;
    TQuery* FBuscaProdutos = nullptr;  // the order's products lookup, read with the customer  // the commit
                                       // of the order's attempt refused its header

    // The sequence number, the key (MAX + 1) and the open cash session of a new sale, as read with the
    // customer lookup of the same order, else read now.
    void AlocarChaves();
    // The read of AlocarChaves, ready to run; inside the order's transaction it goes with the customer
    // lookup.
    TQuery& PrepararChaves();
    int64_t GetNewID();
    void PrepararInsercao();
    // The steps of IntegrarPedido once the header was written as `idVenda`.
    void GravarLinhas(TPedidoVenda& pedido, int64_t idVenda);
    // The payments and the sale's own updates, with the order's commit.
    void GravarPagamentos(TPedidoVenda& pedido, int64_t idVenda);
    // The written sale's own updates (its change, DESCONTO_TOTAL, marked whole, automatic acceptance)
    // as one statement; empty when there is none.
    struct TAtualizacaoVenda {
        std::string sql;
        std::function<void(TQuery&)> parametros;
    };
    static TAtualizacaoVenda AtualizacaoVenda(const TPedidoVenda& pedido, int64_t idVenda,
                                              std::optional<Currency> troco);
    // One attempt at IntegrarPedido; `duplicada` when its commit met a key taken meanwhile.
    TResultadoPedido TentarPedido(TPedidoVenda& pedido, bool& duplicada);
    // The header and the purchase count, queued for the commit of a whole order.
    void GravarComOPedido();
    // Logs a header that could not be written and records it for the order.
    void FalharCabecalho(const std::string& motivo);
};

}  // namespace pedivia
