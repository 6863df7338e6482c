/*
 * Keeps the advance payments of an order in memory and writes them as one statement whose
 * parameters are nine parallel arrays, one per column. Each payment goes from the public fields to
 * the kept list, and from there to the arrays. The default-form lookup and the insert share the
 * query `vendaPagamento`, so each sets its own text before use. A failure before the commit is
 * recorded in the order's unit of work and rethrown; one at the commit is recorded through a
 * callback.
 */
#include "db/pedido_pagamento.h"

#include "db/dm.h"
#include "db/erro_banco.h"

namespace pedivia {

TPedidoPagamento::TPedidoPagamento(TDM& dm, TUnidadePedido& unidade)
    : FDM(dm), FUnidade(unidade), FSQL(dm.conexao) {}

int32_t TPedidoPagamento::FormaPagamentoPadrao() {
    TQuery& q = FDM.vendaPagamento;
    q.SQL(FSQL.FormaPagamentoPadrao());
    q.PrepararUmaVez();
    return static_cast<int32_t>(q.ValorInteiro("FOR_001"));
}

void TPedidoPagamento::Falhar(const std::string& motivo) {
    FUnidade.RegistrarFalha("os pagamentos não puderam ser gravados: " + motivo);
}

void TPedidoPagamento::AdicionarPagamento() {
    try {
        // A whole order looks it up in the payments' statement, without a round trip of its own.
        if (id_formapgto == 0 && !FUnidade.GravarAoConfirmar()) id_formapgto = FormaPagamentoPadrao();
    } catch (const std::exception& e) {
        // The throw comes before the push_back, so a payment whose form could not be looked up is
        // not kept.
        Falhar(e.what());
        throw;
    }
    FPagamentos.push_back(TPagamento{id_venda, id_empresa, static_cast<int32_t>(id_formapgto), id_situacao,
                                     valor, valor_adicional, data_hora, code, FormaVinculada});
}

bool TPedidoPagamento::GravarPagamentos(const std::string& junto,
                                        const std::function<void(TQuery&)>& parametros) {
    if (FPagamentos.empty()) return false;
    // Taken out before anything can fail, so a failed write leaves no payment to be sent with a
    // later call.
    const std::vector<TPagamento> pagamentos = std::move(FPagamentos);
    FPagamentos.clear();
    try {
        FUnidade.GarantirTransacao();
        // Element k of all nine arrays belongs to payment k, so a column added here needs its
        // entry at the same index of `nomes`.
        std::vector<TParametro> colunas[9];
        for (const TPagamento& p : pagamentos) {
            colunas[0].emplace_back().AsInteger(p.id_venda);
            colunas[1].emplace_back().AsInteger(p.id_empresa);
            colunas[2].emplace_back().AsInteger(p.id_formapgto);
            colunas[3].emplace_back().AsCurrency(p.valor);
            colunas[4].emplace_back().AsDateTime(p.data_hora);
            colunas[5].emplace_back().AsInteger(p.id_situacao);
            colunas[6].emplace_back().AsString(p.code);
            colunas[7].emplace_back().AsBoolean(p.FormaVinculada);
            colunas[8].emplace_back().AsCurrency(p.valor_adicional);
        }
        const std::pair<const char*, TipoParametro> nomes[9] = {
            {"ID_VENDA", TipoParametro::Inteiro},     {"ID_EMPRESA", TipoParametro::Inteiro},
            {"ID_FORMAPGTO", TipoParametro::Inteiro}, {"VALOR", TipoParametro::Moeda},
            {"DATA_HORA", TipoParametro::DataHora},   {"ID_SITUACAO", TipoParametro::Inteiro},
            {"CODE", TipoParametro::Texto},           {"VINCULADA", TipoParametro::Booleano},
            {"VALOR_ADICIONAL", TipoParametro::Moeda}};
        TQuery& q = FDM.vendaPagamento;
        // PostgreSQL runs an insert inside WITH to its end even when the main statement does not
        // read it.
        q.SQL(junto.empty() ? FSQL.InserirVendaPagamentos()
                            : "WITH pagamentos AS (" + FSQL.InserirVendaPagamentos() + ")\n" + junto);
        q.PrepararUmaVez();
        for (int c = 0; c < 9; ++c) q.ParamByName(nomes[c].first).AsArray(nomes[c].second, colunas[c]);
        // After SQL, which drops earlier values; a marker of `junto` left without one raises
        // before anything is sent.
        if (parametros) parametros(q);
        // The callback holds `this`, so the writer has to outlive the commit.
        q.ExecSQLAoConfirmar({}, [this](const EDatabaseError& e) { Falhar(e.what()); });
    } catch (const std::exception& e) {
        Falhar(e.what());
        throw;
    }
    return true;
}

}  // namespace pedivia
