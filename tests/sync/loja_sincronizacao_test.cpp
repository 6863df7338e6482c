// The stored synchronisation settings on a real POS database: the switch of the company row and the
// related stores, written as typed and read back.
#include "sync/loja_sincronizacao.h"

#include <gtest/gtest.h>

#include "conexao_teste.h"
#include "db/database.h"
#include "db/dm.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::TLinhas;

class LojaSincronizacaoTest : public ::testing::Test {
protected:
    // Brings the new database's schema up to date before each test touches its tables.
    void SetUp() override { TDataBase(dm).ExecutarQuerys(); }

    TLinhas Lojas() {
        return banco.Consultar(
            "select descricao, idempresapai, idempresafilho, pastasaida, pastaentrada from "
            "empresa_sincronizacao order by id");
    }

    // Declared before dm because dm's parameters come from it; members are destroyed in reverse,
    // so dm goes away while the database object still exists.
    teste::TBancoTeste banco;
    TDM dm{teste::ParametrosTeste(banco)};
};

// Without a company row the switch reads as off instead of failing.
TEST_F(LojaSincronizacaoTest, ChaveDesligadaSemEmpresaEGravadaNaEmpresa) {
    EXPECT_FALSE(SincronizacaoLigada(dm.conexao));
    banco.Executar("insert into empresas (emp_001, emp_002, sicronizacao_dados) values (1, 'LOJA', false)");
    banco.Executar("insert into empresas (emp_001, emp_002, sicronizacao_dados) values (2, 'OUTRA', true)");
    // Company 2 is on and the answer is still off, so the value comes from company 1's row.
    EXPECT_FALSE(SincronizacaoLigada(dm.conexao));
    GravarSincronizacaoLigada(dm.conexao, true);
    EXPECT_TRUE(SincronizacaoLigada(dm.conexao));
    GravarSincronizacaoLigada(dm.conexao, false);
    EXPECT_FALSE(SincronizacaoLigada(dm.conexao));
    // The last write was off, yet company 2 keeps its "t": writing must not touch the other
    // company.
    EXPECT_EQ(banco.Consultar("select emp_001, sicronizacao_dados from empresas order by emp_001"),
              (TLinhas{{"1", "f"}, {"2", "t"}}));
}

TEST_F(LojaSincronizacaoTest, IncluirAlterarERemoverLojas) {
    EXPECT_TRUE(LojasSincronizacao(dm.conexao).empty());
    // Quotes and blanks at the ends are kept as typed.
    IncluirLojaSincronizacao(dm.conexao, {99, "Loja D'Ávila", "/saida ", " /entrada"});
    IncluirLojaSincronizacao(dm.conexao, {0, "Loja 2", "/b", "/a"});
    // Both company columns are filled with 1 although the caller passes neither.
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "/saida ", " /entrada"},
                                {"Loja 2", "1", "1", "/b", "/a"}}));

    std::vector<TLojaSincronizacao> lojas = LojasSincronizacao(dm.conexao);
    ASSERT_EQ(lojas.size(), 2u);
    // Picks the store by description, so the test does not depend on the order in which the list
    // is returned.
    TLojaSincronizacao segunda = lojas[0].descricao == "Loja 2" ? lojas[0] : lojas[1];
    // The id read back must be the row's own, because the update and the removal below find the
    // row by it; the 0 given on insertion was not kept.
    EXPECT_EQ(std::to_string(segunda.id),
              *banco.ConsultarValor("select id from empresa_sincronizacao where descricao = 'Loja 2'"));
    EXPECT_EQ(segunda.pastaSaida, "/b");
    EXPECT_EQ(segunda.pastaEntrada, "/a");

    segunda.descricao = "Loja 2 - Centro";
    segunda.pastaEntrada = "/c";
    AlterarLojaSincronizacao(dm.conexao, segunda);
    // An id that no row has changes nothing.
    AlterarLojaSincronizacao(dm.conexao, {0, "Nenhuma", "/x", "/y"});
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "/saida ", " /entrada"},
                                {"Loja 2 - Centro", "1", "1", "/b", "/c"}}));

    RemoverLojaSincronizacao(dm.conexao, segunda.id);
    // Removing an id that no row has neither throws nor removes anything, as the remaining row
    // shows.
    RemoverLojaSincronizacao(dm.conexao, 0);
    EXPECT_EQ(Lojas(), (TLinhas{{"Loja D'Ávila", "1", "1", "/saida ", " /entrada"}}));
}

// With the table gone, a read must throw as well; an empty list would look like a store with no
// relations.
TEST_F(LojaSincronizacaoTest, FalhaDoBancoLevantaErro) {
    banco.Executar("drop table empresa_sincronizacao");
    EXPECT_THROW(LojasSincronizacao(dm.conexao), EDatabaseError);
    EXPECT_THROW(IncluirLojaSincronizacao(dm.conexao, {0, "Loja", "/b", "/a"}), EDatabaseError);
    EXPECT_THROW(RemoverLojaSincronizacao(dm.conexao, 1), EDatabaseError);
}

}  // namespace
}  // namespace pedivia
