// The store's import lock on a real database: one session holds it, asking again keeps one hold, the
// others are told who holds it, and a new session of the holder has to take it again.
#include "db/trava_importacao.h"

#include <gtest/gtest.h>

#include "conexao_teste.h"
#include "db/conexao.h"
#include "db/query.h"
#include "db/unidade_pedido.h"
#include "espera_teste.h"
#include "pg_database.h"

namespace pedivia {
namespace {

TEST(TravaImportacao, UmaSessaoPorLojaEAsOutrasSabemQuem) {
    teste::TBancoTeste banco;
    TConexao primeira(teste::ParametrosTeste(banco));
    TConexao segunda(teste::ParametrosTeste(banco));
    TTravaImportacao dela(primeira), outra(segunda);

    ASSERT_TRUE(dela.Tomar());
    EXPECT_TRUE(dela.Tomar());
    EXPECT_FALSE(outra.Tomar());
    TQuery pid(primeira);
    pid.SQL("SELECT pg_backend_pid() AS pid");
    pid.Open();
    EXPECT_EQ(outra.Detentor(),
              "Pedivia em " +
                  banco.ConsultarValor("SELECT host(inet_client_addr())").value_or("conexão local") +
                  " (sessão " + pid.FieldByName("pid").AsString() + ")");

    // Taken twice, given up once: free for the other.
    dela.Liberar();
    EXPECT_TRUE(outra.Tomar());
    EXPECT_FALSE(dela.Tomar());
    EXPECT_EQ(dela.Detentor().rfind("Pedivia em ", 0), 0u);

    // The holder's session ends (a connection opened again): the lock goes with it.
    segunda.Fechar();
    EXPECT_TRUE(teste::EsperarQue([&] { return dela.Tomar(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(outra.Tomar());
}

// The holder's connection is cut and opened again by the next statement: the new session has not the
// lock, so no order begins on it until the lock is taken again.
TEST(TravaImportacao, ConexaoReabertaNaoComecaPedidoSemATrava) {
    teste::TBancoTeste banco;
    TConexao conexao(teste::ParametrosTeste(banco));
    TTravaImportacao trava(conexao);
    ASSERT_TRUE(trava.Tomar());
    TUnidadePedido unidade(conexao);
    EXPECT_NO_THROW(unidade.Iniciar());
    unidade.Desfazer();

    banco.Executar(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1 AND pid <> "
        "pg_backend_pid()",
        {banco.nome()});
    EXPECT_TRUE(teste::EsperarQue(
        [&] {
            try {
                TQuery q(conexao);
                q.SQL("SELECT 1 AS um");
                q.Open();
                return true;
            } catch (const EDatabaseError&) {
                return false;
            }
        },
        std::chrono::seconds(30)));
    EXPECT_THROW(unidade.Iniciar(), std::runtime_error);
    EXPECT_FALSE(unidade.EmTransacao());
    ASSERT_TRUE(trava.Tomar());
    EXPECT_NO_THROW(unidade.Iniciar());
    unidade.Desfazer();
}

}  // namespace
}  // namespace pedivia
