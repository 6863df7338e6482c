// The older POS API's order addresses: whatever an order reference holds, it stays one path segment of
// the order's own address, or no request is sent for it. Against an HTTPS fake of iFood that records
// the request target as it came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambiente_ifood.h"
#include "ifood/pos_api_ifood.h"
#include "servidor_https.h"

namespace pedivia {
namespace {

using teste::TRequisicaoFake;
using teste::TRespostaFake;

class PosApiEnderecos : public teste::AmbienteIfood {
protected:
    PosApiEnderecos() {
        DefinirAPI(servidor.Endereco("/"));
        servidor.ResponderPadrao([](const TRequisicaoFake&) { return TRespostaFake{202, ""}; });
    }

    // The targets of the order requests made since the last call (the token request left out).
    std::vector<std::string> Pedidos() {
        std::vector<std::string> alvos;
        for (const TRequisicaoFake& r : servidor.Requisicoes())
            if (r.Caminho.rfind("/v", 0) == 0) alvos.push_back(r.Alvo);
        servidor.LimparRequisicoes();
        return alvos;
    }

    teste::TServidorFake servidor;
    teste::TPainelTeste painel;
};

TEST_F(PosApiEnderecos, AReferenciaEhUmSoSegmento) {
    TPosAPIIFood cliente(dm, &painel);
    const struct {
        const char* referencia;
        const char* segmento;
    } casos[] = {{"ab12-cd34", "ab12-cd34"},
                 {"a/b", "a%2Fb"},
                 {"a?grant=1", "a%3Fgrant%3D1"},
                 {"a#b", "a%23b"},
                 {"a b", "a%20b"},
                 {"../../v1.0/events/acknowledgment", "..%2F..%2Fv1.0%2Fevents%2Facknowledgment"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.referencia);
        cliente.ConfimarPedido(caso.referencia);
        cliente.BuscarPedido(caso.referencia);
        EXPECT_EQ(Pedidos(), (std::vector<std::string>{
                                 std::string("/v1.0/orders/") + caso.segmento + "/statuses/confirmation",
                                 std::string("/v3.0/orders/") + caso.segmento}));
    }
}

TEST_F(PosApiEnderecos, ReferenciaQueNaoPodeSerSegmentoNaoEnviaNada) {
    TPosAPIIFood cliente(dm, &painel);
    for (const char* referencia : {"", ".", ".."}) {
        SCOPED_TRACE(referencia);
        EXPECT_EQ(cliente.BuscarPedido(referencia), "");
        EXPECT_EQ(cliente.UltimoStatus(), -1);
        EXPECT_EQ(cliente.PedidoProntoParaRetirar(referencia), -1);
        EXPECT_TRUE(Pedidos().empty());
    }
    EXPECT_NE(TextoDosLogs().find("referência de pedido inválida"), std::string::npos);
}

}  // namespace
}  // namespace pedivia
