#pragma once
// The payment writer of the sale writer: the VENDA_PAG_ANTECIPADO rows (payments already taken for the
// sale) of an order, kept one by one by AdicionarPagamento and written in one statement by
// GravarPagamentos. The fields keep their values from one payment to the next; the channel sets them
// before each payment.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/currency.h"
#include "common/data_hora.h"
#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TQuery;

class TDM;

class TPedidoPagamento {
public:
    // A payment that cannot be written is recorded in the order's unit of work as well.
    TPedidoPagamento(TDM& dm, TUnidadePedido& unidade);

    // The form described "NAO IDENTIFICADA"; 0 when there is none.
    int32_t FormaPagamentoPadrao();

    // Keeps the payment as the fields stand now, to be written by GravarPagamentos. A form of 0 becomes
    // the default form first (and stays so); that lookup's failure is recorded and raises. In a whole
    // order (TUnidadePedido::GravarAoConfirmar) the payments' statement looks it up instead.
    void AdicionarPagamento();
    // Writes every kept payment in one statement, in order; the kept payments are gone afterwards.
    // Inside the order's transaction the statement goes with the commit: should it fail, the failure
    // is recorded in the order's failures and the commit raises. A failure now (outside a transaction,
    // or a lost one) is recorded and raises; no payment of the order was written.
    // `junto`, when given, is a statement of the sale's (its parameters set by `parametros`) that goes
    // in the same statement as the payments. Answers false when no payment was kept (and `junto` was
    // not sent).
    bool GravarPagamentos(const std::string& junto = "", const std::function<void(TQuery&)>& parametros = {});

    int32_t id_venda = 0;
    int32_t id_empresa = 0;
    int64_t id_formapgto = 0;  // 0: the default form
    Currency valor;
    TDateTime data_hora;
    int32_t id_situacao = 0;
    std::string code;
    Currency valor_adicional;
    bool FormaVinculada = false;

private:
    // Records why the payments could not be written among the order's failures.
    void Falhar(const std::string& motivo);

    struct TPagamento {
        int32_t id_venda, id_empresa, id_formapgto, id_situacao;
        Currency valor, valor_adicional;
        TDateTime data_hora;
        std::string code;
        bool FormaVinculada;
    };

    TDM& FDM;
    TUnidadePedido& FUnidade;
    TSQL FSQL;
    std::vector<TPagamento> FPagamentos;
};

}  // namespace pedivia
