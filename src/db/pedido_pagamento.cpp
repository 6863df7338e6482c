#include "db/pedido_pagamento.h"

#include "db/dm.h"

namespace pedivia {

TPedidoPagamento::TPedidoPagamento(TDM& dm, TUnidadePedido& unidade)
    : FDM(dm), FUnidade(unidade), FSQL(dm.conexao) {}

int32_t TPedidoPagamento::FormaPagamentoPadrao() {
    TQuery& q = FDM.vendaPagamento;
    q.SQL("SELECT * FROM FORMAPGTO WHERE FOR_002 = 'NAO IDENTIFICADA'");
    return static_cast<int32_t>(q.ValorInteiro("FOR_001"));
}

void TPedidoPagamento::GerarPagamento() {
    TQuery& q = FDM.vendaPagamento;
    try {
        FUnidade.GarantirTransacao();
        if (id_formapgto == 0) id_formapgto = FormaPagamentoPadrao();
        q.SQL(FSQL.InserirVendaPagamento());
        q.ParamByName("ID_VENDA").AsInteger(id_venda);
        q.ParamByName("ID_EMPRESA").AsInteger(id_empresa);
        q.ParamByName("ID_FORMAPGTO").AsInteger(static_cast<int32_t>(id_formapgto));
        q.ParamByName("VALOR").AsCurrency(valor);
        q.ParamByName("DATA_HORA").AsDateTime(data_hora);
        q.ParamByName("ID_SITUACAO").AsInteger(id_situacao);
        q.ParamByName("CODE").AsString(code);
        q.ParamByName("VINCULADA").AsBoolean(FormaVinculada);
        q.ParamByName("VALOR_ADICIONAL").AsCurrency(valor_adicional);
        q.ExecSQL();
    } catch (const std::exception& e) {
        FUnidade.RegistrarFalha(std::string("TPedidoPagamento.GerarPagamento: ") + e.what());
        throw;
    }
}

}  // namespace pedivia
