// Filling a record from the current row of a query.
#include "db/serializar_objeto.h"

#include <gtest/gtest.h>

#include "conexao_teste.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

// Runs one-row queries on a test database and copies the current row into a record, guided by the
// list its Campos() returns. The fixture supplies the connection and query; a test sets the SQL,
// opens it and only then calls SerializarObjeto, since there must be a current row to read. The
// cases cover matching columns, NULL columns and a column that is absent.
struct TEndereco : TRegistro {
    std::string FRua;
    std::vector<Campo> Campos() override { return {CAMPO(FRua)}; }
};

struct TProdutoTeste : TRegistro {
    // The plain fields start with values that none of the tests expects back, so a field that was
    // skipped cannot pass for one that was filled.
    int32_t FCodigo = -1;
    int64_t FIdGrande = -1;
    std::string FDescricao = "x";
    Currency FPreco = Currency::DeInteiro(9);
    bool FAtivo = true;
    double FPeso = -1;
    TDate FValidade;
    TDateTime FAlterado;
    std::unique_ptr<TEndereco> FEndereco;
    std::vector<std::unique_ptr<TEndereco>> FEnderecos;

    // This order is also the order of filling. The missing-column test relies on it: FCodigo comes
    // first, and FPreco is the first field its query has no column for.
    std::vector<Campo> Campos() override {
        return {CAMPO(FCodigo),   CAMPO(FIdGrande),  CAMPO(FDescricao),   CAMPO(FPreco),
                CAMPO(FAtivo),    CAMPO(FPeso),      CAMPO(FValidade),    CAMPO(FAlterado),
                CAMPO(FEndereco), CAMPO(FEnderecos), campoNulo("Servico")};
    }
};

class SerializarObjetoTest : public ::testing::Test {
protected:
    teste::TBancoTeste banco;
    // Members are built in the order declared and destroyed in reverse, so the query goes before
    // its connection and the connection before the database.
    TConexao conexao{teste::ParametrosTeste(banco)};
    TQuery qry{conexao};
};

TEST_F(SerializarObjetoTest, ReadsEachFieldFromTheColumnOfItsName) {
    // Column names in another case; nested record, list and null field have no column and are not read.
    qry.SQL(
        "select 'Pizza' as DESCRICAO, 42 as codigo, 9000000000 as idgrande, 12.34::numeric(11,2) as preco, "
        "false as Ativo, 1.25::float8 as peso, date '2024-05-10' as validade, "
        "timestamp '2024-05-10 13:45:30.5' as alterado, 'extra' as nao_publicado");
    qry.Open();
    TProdutoTeste p;
    SerializarObjeto(qry, p);
    EXPECT_EQ(p.FCodigo, 42);
    // Nine billion does not fit in 32 bits, so a detour through a 32-bit integer would show here.
    EXPECT_EQ(p.FIdGrande, 9000000000LL);
    EXPECT_EQ(p.FDescricao, "Pizza");
    // DeBruto takes ten-thousandths: 123400 stands for 12.34.
    EXPECT_EQ(p.FPreco, Currency::DeBruto(123400));
    EXPECT_FALSE(p.FAtivo);
    EXPECT_DOUBLE_EQ(p.FPeso, 1.25);
    EXPECT_EQ(p.FValidade, TDateTime::Codificar(2024, 5, 10));
    EXPECT_EQ(p.FAlterado, TDateTime::Codificar(2024, 5, 10, 13, 45, 30, 500));
    EXPECT_EQ(p.FEndereco, nullptr);
    EXPECT_TRUE(p.FEnderecos.empty());
}

TEST_F(SerializarObjetoTest, NullColumnsGiveEmptyValues) {
    qry.SQL(
        "select null::int as codigo, null::bigint as idgrande, null::varchar as descricao, null::numeric as "
        "preco, "
        "null::boolean as ativo, null::float8 as peso, null::date as validade, null::timestamp as alterado");
    qry.Open();
    TProdutoTeste p;
    SerializarObjeto(qry, p);
    EXPECT_EQ(p.FCodigo, 0);
    EXPECT_EQ(p.FIdGrande, 0);
    EXPECT_EQ(p.FDescricao, "");
    EXPECT_EQ(p.FPreco, Currency());
    EXPECT_FALSE(p.FAtivo);
    EXPECT_EQ(p.FPeso, 0.0);
    EXPECT_TRUE(p.FValidade.Vazio());
    EXPECT_TRUE(p.FAlterado.Vazio());
}

TEST_F(SerializarObjetoTest, MissingColumnRaises) {
    qry.SQL("select 1 as codigo, 2 as idgrande, 'a' as descricao");
    qry.Open();
    TProdutoTeste p;
    EXPECT_THROW(SerializarObjeto(qry, p), EDatabaseError);
    EXPECT_EQ(p.FCodigo, 1);  // fields before the missing one were filled in order
}

}  // namespace
}  // namespace pedivia
