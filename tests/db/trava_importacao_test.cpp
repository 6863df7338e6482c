// The store's import lock on a real database: one session holds it, asking again keeps one hold, the
// others are told who holds it, and a new session of the holder has to take it again.
#include "db/trava_importacao.h"

#include <gtest/gtest.h>

#include "conexao_teste.h"
#include "espera_teste.h"
#include "db/conexao.h"
#include "db/query.h"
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
    EXPECT_EQ(outra.Detentor(), "Pedivia em " + banco.ConsultarValor("SELECT host(inet_client_addr())").value_or("conexão local") +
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

}  // namespace
}  // namespace pedivia
