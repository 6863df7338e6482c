#pragma once
// The payment writer of the sale writer: one VENDA_PAG_ANTECIPADO row (a payment already taken for
// the sale) per call. The fields keep their values from one payment to the next; the channel sets them
// before each call.
#include <cstdint>
#include <string>

#include "common/currency.h"
#include "common/data_hora.h"
#include "db/sql.h"
#include "db/unidade_pedido.h"

namespace pedivia {

class TDM;

class TPedidoPagamento {
public:
    // A payment that cannot be written is recorded in the order's unit of work as well.
    TPedidoPagamento(TDM& dm, TUnidadePedido& unidade);

    // Writes one payment; a form of 0 becomes the default form first (and stays so). Failures raise.
    void GerarPagamento();
    // The form described "NAO IDENTIFICADA"; 0 when there is none.
    int32_t FormaPagamentoPadrao();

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
    TDM& FDM;
    TUnidadePedido& FUnidade;
    TSQL FSQL;
};

}  // namespace pedivia
