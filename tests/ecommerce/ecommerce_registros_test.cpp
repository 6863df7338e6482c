// Reading the site's answers into the e-commerce records.
#include <gtest/gtest.h>

#include "ecommerce/ecommerce_pedidos.h"

namespace pedivia {
namespace {

using namespace ecommerce;

// Feeds sample answers to FromJsonString and checks the records that come out, with no database or
// site involved. The tests cover a batch of orders, the dishes of one order with their
// complements, and text of the wrong shape. The result can be empty, so it is asserted before its
// items are read.
TEST(EcommerceRegistros, PedidosDoLoteComChavesEmQualquerCaixa) {
    // The sample mixes what the reader has to accept: a key in other capitals, an amount given as
    // text and an unknown key holding an array.
    auto lote = TECommercePedidos::FromJsonString(
        R"({"Items":[{"IdPedido":812,"idCliente":5,"idEndereco":9,"total":"40.5","desconto":2.25,)"
        R"("troco":0,"frete":5,"formaPagamento":2,"tipoRetirada":1,"integrado":0,"desconhecida":[1,2]}]})");
    ASSERT_TRUE(lote);
    ASSERT_EQ(lote->FItems.size(), 1u);
    const pedidos::TItems& pedido = *lote->FItems[0];
    EXPECT_EQ(pedido.FidPedido, 812);
    EXPECT_EQ(pedido.FidCliente, 5);
    EXPECT_EQ(pedido.FidEndereco, 9);
    // Raw amounts are ten-thousandths, so 40.5 becomes 405000.
    EXPECT_EQ(pedido.Ftotal, Currency::DeBruto(405000));
    EXPECT_EQ(pedido.Fdesconto, Currency::DeBruto(22500));
    EXPECT_EQ(pedido.FformaPagamento, 2);
    EXPECT_EQ(pedido.FtipoRetirada, 1);
    // The batch has no customer or dishes for the order, and these members stay empty.
    EXPECT_FALSE(pedido.Fcliente);
    EXPECT_FALSE(pedido.Fitems);
}

TEST(EcommerceRegistros, PratosComComplementosECodigosNumericos) {
    // codigoPDV comes once as a number and once as text; the record holds text, so 105 is read as
    // "105".
    auto itens = TECommercePedido::FromJsonString(
        R"({"Items":[{"nomePrato":"Pizza","qtde":2,"valor":0,"codigoPDV":105,"observacao":"sem cebola",)"
        R"("complementos":[{"nome":"1/2 Calabresa","qtde":1,"valor":20,"codigoPDV":"102"}]}]})");
    ASSERT_TRUE(itens);
    const itens::TItems& prato = *itens->FItems.at(0);
    EXPECT_EQ(prato.FnomePrato, "Pizza");
    EXPECT_EQ(prato.Fqtde, Currency::DeInteiro(2));
    EXPECT_EQ(prato.FcodigoPDV, "105");
    EXPECT_EQ(prato.Fobservacao, "sem cebola");
    ASSERT_EQ(prato.Fcomplementos.size(), 1u);
    EXPECT_EQ(prato.Fcomplementos[0]->Fnome, "1/2 Calabresa");
    EXPECT_EQ(prato.Fcomplementos[0]->Fvalor, Currency::DeInteiro(20));
}

TEST(EcommerceRegistros, TextoQueNaoEObjetoFalha) {
    EXPECT_THROW(TECommercePedidosCliente::FromJsonString("nao autorizado"), EJsonRegistro);
    // Items has to be an array; a single object in its place is an error, not a list of one.
    EXPECT_THROW(TECommercePedidos::FromJsonString(R"({"Items":{"idPedido":1}})"), EJsonRegistro);
    // An empty answer is not an error: it gives no record, which callers must tell apart from the
    // exception above.
    EXPECT_FALSE(TECommercePedidosCliente::FromJsonString(""));
}

}  // namespace
}  // namespace pedivia
