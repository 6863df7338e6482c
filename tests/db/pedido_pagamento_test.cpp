// The payment writer: the VENDA_PAG_ANTECIPADO rows of an order's payments and the default payment
// form.
#include "db/pedido_pagamento.h"

#include <gtest/gtest.h>

#include "db/erro_banco.h"
#include "db/integracao_pedido.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TTestePedido;

// Runs one order's payment writer against a fresh database and reads the stored rows back through
// FBanco. Each test fills the writer's fields, lets AdicionarPagamento keep them as a pending row,
// then has GravarPagamentos write what was kept. These tests open no transaction, so a bad row
// fails in GravarPagamentos itself and not at a later commit.
class PedidoPagamentoTest : public TTestePedido {
protected:
    TIntegracaoPedido pedido{FDM};
    // Bound to a part of pedido, so pedido must stay declared above it: members are built in
    // declaration order.
    TPedidoPagamento& pagamento = pedido.Pagamento;

    void PreencherPagamento(int64_t forma) {
        pagamento.id_venda = 1;
        pagamento.id_empresa = 1;
        pagamento.id_formapgto = forma;
        pagamento.valor = Currency::DeInteiro(50);
        pagamento.data_hora = TDateTime::Codificar(2024, 5, 10, 19, 31, 0);
        pagamento.id_situacao = 4;
        pagamento.code = "CREDIT";
        pagamento.valor_adicional = *Currency::DeTexto("0.99");
        pagamento.FormaVinculada = true;
    }
};

TEST_F(PedidoPagamentoTest, PaymentRowCarriesItsFields) {
    PreencherPagamento(2);
    pagamento.AdicionarPagamento();
    pagamento.GravarPagamentos();
    EXPECT_EQ(FBanco.Consultar(
                  "select id_venda, id_empresa, id_formapgto, valor, data_hora, id_situacao, code_ifood, "
                  "forma_vinculada, valor_adicional from venda_pag_antecipado"),
              (TLinhas{{"1", "1", "2", "50.00", "2024-05-10 19:31:00", "4", "CREDIT", "t", "0.99"}}));
}

TEST_F(PedidoPagamentoTest, FormZeroBecomesTheUnidentifiedFormAndStaysSo) {
    PreencherPagamento(0);
    pagamento.AdicionarPagamento();
    // AdicionarPagamento writes the form it found back into the field: 0 becomes 17, the seed's
    // 'NAO IDENTIFICADA'. Only valor changes before the second call, so that row starts from 17.
    EXPECT_EQ(pagamento.id_formapgto, 17);
    pagamento.valor = Currency::DeInteiro(8);
    pagamento.AdicionarPagamento();
    pagamento.GravarPagamentos();
    EXPECT_EQ(FBanco.Consultar("select id_formapgto, valor from venda_pag_antecipado order by id"),
              (TLinhas{{"17", "50.00"}, {"17", "8.00"}}));
}

TEST_F(PedidoPagamentoTest, WithoutAnUnidentifiedFormThePaymentGoesToFormZero) {
    FBanco.Executar("delete from formapgto where for_002 = 'NAO IDENTIFICADA'");
    EXPECT_EQ(pagamento.FormaPagamentoPadrao(), 0);
    PreencherPagamento(0);
    pagamento.AdicionarPagamento();
    pagamento.GravarPagamentos();
    EXPECT_EQ(Valor("select id_formapgto from venda_pag_antecipado"), "0");
}

TEST_F(PedidoPagamentoTest, FailedPaymentRaisesAndIsRecordedForTheChannel) {
    PreencherPagamento(1);
    pagamento.code = std::string(51, 'c');  // longer than CODE_IFOOD takes
    pagamento.AdicionarPagamento();
    EXPECT_THROW(pagamento.GravarPagamentos(), EDatabaseError);
    // The payment writer raises, yet the reason is also kept in the order's own list, where a
    // channel looks for it.
    ASSERT_TRUE(pedido.Falhou());
    EXPECT_EQ(pedido.Falhas()[0].rfind(
                  "os pagamentos não puderam ser gravados: um valor não cabe na sua coluna do banco de dados "
                  "(ERROR:  value too long",
                  0),
              0u);
}

}  // namespace
}  // namespace pedivia
