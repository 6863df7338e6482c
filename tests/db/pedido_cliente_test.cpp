// The customer resolver and its city lookup, against a fake ViaCEP service over HTTPS.
#include "db/pedido_cliente.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "db/integracao_pedido.h"
#include "db/pedido_buscar_cod_cidade.h"
#include "pedido_teste.h"

namespace pedivia {
namespace {

using teste::TLinhas;
using teste::TRequisicaoFake;
using teste::TRespostaFake;
using teste::TServidorFake;
using teste::TTestePedido;

// Exercises the customer resolver, which finds a customer by telephone, updates or inserts the row
// and looks the city up when none is given. The fixture points the postal code setting at a fake
// HTTPS server that answers from a map of bodies such as the one built here, so each test decides
// what the service knows. Tests fill the shared customer, change the fields they care about, call
// BuscarCliente() and read the row back through FBanco. Counting the requests that reach the
// server shows whether a lookup took place and whether the store's postal code was tried as well.
std::string Endereco(const std::string& cep, const std::string& ibge) {
    return R"({"cep": ")" + cep +
           R"(", "logradouro": "Praça da Sé", "bairro": "Sé", "localidade": "São Paulo",)"
           R"( "uf": "SP", "ibge": ")" +
           ibge + R"(", "gia": "1004", "ddd": "11", "siafi": "7107"})";
}

class PedidoClienteTest : public TTestePedido {
protected:
    void SetUp() override {
        TTestePedido::SetUp();
        // Sends the lookups to the fake server. The test of an unreachable service overwrites this
        // same setting later.
        FConfiguracao.Definir("postal_code", "url", FServico.Endereco("/ws/"));
        // The pattern takes exactly eight digits, so a code sent with its dash or dots would not
        // reach this answer.
        FServico.Responder("GET", std::regex("/ws/[0-9]{8}/json/"), [this](const TRequisicaoFake& r) {
            // Skips the four characters of "/ws/": from "/ws/01001000/json/" it takes "01001000",
            // the form of the map's keys.
            std::string cep = r.Caminho.substr(4, 8);
            auto resposta = FRespostas.find(cep);
            // An unknown code is answered with status 200 and an error mark in the body, so the
            // lookup has to read the body to tell it from a found address.
            return resposta == FRespostas.end() ? TRespostaFake{200, R"({"erro": true})"} : resposta->second;
        });
    }

    // The service's answers by postal code (digits); any other code is unknown to it.
    std::map<std::string, TRespostaFake> FRespostas = {
        {"01001000", {200, Endereco("01001-000", "3550308")}},  // CIDADES holds 3550308 (5)
        {"13010000", {200, Endereco("13010-000", "3509502")}},  // CIDADES holds 35.095.02 (6)
        {"11010000", {200, Endereco("11010-000", "3548500")}},  // Santos (8), the store's own
        {"22222222", {200, Endereco("22222-222", "9999999")}},  // a city the point of sale lacks
        {"33333333", {200, R"({"erro": "true"})"}},
        {"44444444", {200, "{}"}},
        {"55555555", {200, "<html>not json</html>"}},
        {"66666666", {500, "falha interna"}},
    };
    // Declared after FRespostas and therefore destroyed before it, since the handler reads that
    // map.
    TServidorFake FServico;

    TIntegracaoPedido pedido{FDM};
    // Refers to the writer's own customer, so it must be declared after pedido; a failed customer
    // write then shows in pedido.Falhou().
    TPedidoCliente& cliente = pedido.Cliente;

    // Gives a complete customer whose city is already known, so no lookup happens unless a test
    // clears id_cidade. Inicializar() comes first because the object is reused between cases and
    // fields not set here, such as Cep_Restaurante, would otherwise keep their last value. Some
    // texts are in small letters to make the upper-casing visible.
    void PreencherCliente(const std::string& telefone) {
        cliente.Inicializar();
        cliente.id_empresa = 1;
        cliente.nome_fantasia = "Maria da Silva";
        cliente.razao = "Maria da Silva";
        cliente.telefone = telefone;
        cliente.cpf = "123.456.789-09";
        cliente.complemento = "apto 12";
        cliente.logradouro = "Rua Augusta";
        cliente.id_bairro = -1;
        cliente.bairro = "Consolação";
        cliente.id_cidade = 5;
        cliente.cep = "01304-001";
        cliente.cidade_desc = "São Paulo";
        cliente.uf = "sp";
        cliente.numero = "1508b";
        cliente.referencia = "perto do metrô";
        cliente.id_ifood = 0;
    }

    // The columns stand in the same order as the values of MariaGravada; a change to one list must
    // be made in the other.
    TLinhas Cliente(int64_t id) {
        return FBanco.Consultar(
            "select emp_001, cli_002, cli_003, cli_012, cli_004, cli_009, cep_004, bai_001, cep_003, "
            "cid_001, "
            "cep_002, cidade_desc, uf, cli_008, cli_007, id_ifood from clientes where cli_001 = $1",
            {std::to_string(id)});
    }

    // Runs the city lookup on its own, without a customer, on a new object each time; 0 means that
    // no city was found.
    int32_t Cidade(const std::string& cep, bool ifood = false, const std::string& cepRestaurante = "") {
        TPedidoBuscarCodCidade busca(FDM);
        busca.Cep = cep;
        busca.Ifood = ifood;
        busca.Cep_Restaurante = cepRestaurante;
        busca.Executar();
        return busca.Id_Cidade;
    }
};

// The row PreencherCliente() must produce. Accented small letters stay as they are, hence
// "CONSOLAçãO", and the numbers given as text keep their punctuation.
const TLinhas MariaGravada = {{"1", "MARIA DA SILVA", "MARIA DA SILVA", "11 98765-4321", "123.456.789-09",
                               "APTO 12", "RUA AUGUSTA", "-1", "CONSOLAçãO", "5", "01304-001", "SãO PAULO",
                               "SP", "1508B", "PERTO DO METRô", "0"}};

TEST_F(PedidoClienteTest, NewTelephoneCreatesTheCustomerWithTheNextKey) {
    // The gap between 7 and 41 shows that the new key follows the highest one and neither fills a
    // gap nor counts rows.
    FBanco.Executar(
        "insert into clientes (cli_001, cli_012) values (7, '11 1111-1111'), (41, '11 2222-2222')");
    PreencherCliente("11 98765-4321");
    EXPECT_EQ(cliente.BuscarCliente(), 42);
    EXPECT_EQ(cliente.id, 42);
    EXPECT_EQ(Cliente(42), MariaGravada);
    EXPECT_FALSE(pedido.Falhou());
    EXPECT_EQ(FServico.QuantidadeRequisicoes(), 0u);  // the city was given
}

TEST_F(PedidoClienteTest, KnownTelephoneUpdatesThatCustomerInPlace) {
    // Row 9 differs from the new data in nearly all its fields, and row 10 is there to show that
    // the update touches the matching telephone alone.
    FBanco.Executar(
        "insert into clientes (cli_001, emp_001, cli_002, cli_003, cli_012, cli_004, cep_004, cid_001, "
        "id_ifood, "
        "qtde_compra) values (9, 1, 'VELHO', 'VELHO', '11 98765-4321', '000', 'RUA VELHA', 6, 77, 4), "
        "(10, 1, 'OUTRO', 'OUTRO', '11 0000-0000', '', '', 0, 0, 1)");
    PreencherCliente("11 98765-4321");
    EXPECT_EQ(cliente.BuscarCliente(), 9);
    EXPECT_EQ(Contar("clientes"), 2);
    EXPECT_EQ(Cliente(9), MariaGravada);
    // qtde_compra is not among the columns the resolver overwrites, so the old count of 4
    // survives.
    EXPECT_EQ(Valor("select qtde_compra from clientes where cli_001 = 9"), "4");
    EXPECT_EQ(Valor("select cli_002 from clientes where cli_001 = 10"), "OUTRO");
}

// Telephones are compared as written, without normalising blanks or prefixes. An empty or blank
// one matches nothing, so it yields a new customer even if such rows exist.
TEST_F(PedidoClienteTest, TelephoneMatchesItsExactTextOnly) {
    struct Caso {
        const char* nome;
        // Pasted into the SQL as it is, so a quote has to be doubled here, while telefone holds
        // the plain text.
        const char* clientes;  // rows (cli_001, cli_012)
        std::string telefone;
        // Either the matching row's key or the next free one: rows 3 and 4 with an empty telephone
        // give 5.
        int64_t esperado;
    };
    const Caso casos[] = {
        {"same text", "(3, '11 98765-4321')", "11 98765-4321", 3},
        {"other blanks", "(3, '11 98765-4321')", "1198765-4321", 4},
        {"other prefix", "(3, '11 98765-4321')", "+55 11 98765-4321", 4},
        {"empty never matches empty", "(3, NULL), (4, '')", "", 5},
        {"blank never matches blank", "(3, '  ')", "  ", 4},
        {"empty never matches NULL", "(3, NULL)", "", 4},
        {"quotes and semicolons", "(3, 'x''; --')", "x'; --", 3},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Emptying the table first keeps the expected keys valid, because a new key depends on the
        // highest one left.
        FBanco.Executar(std::string("delete from clientes; insert into clientes (cli_001, cli_012) values ") +
                        caso.clientes);
        PreencherCliente(caso.telefone);
        EXPECT_EQ(cliente.BuscarCliente(), caso.esperado);
        // The new name under the expected key proves the write itself: an update where the
        // telephone matched, an insert where it did not.
        EXPECT_EQ(Valor("select cli_002 from clientes where cli_001 = $1", {std::to_string(caso.esperado)}),
                  "MARIA DA SILVA");
    }
}

TEST_F(PedidoClienteTest, UpperCasingTouchesOnlyAToZAndOddCharactersAreStoredExactly) {
    PreencherCliente("11 98765-4321");
    cliente.nome_fantasia = "D'Ávila \\ são; DROP TABLE clientes; --";
    cliente.logradouro = "rua são joão";
    cliente.cpf = "abc'1";
    ASSERT_EQ(cliente.BuscarCliente(), 1);
    // The quote, backslash and semicolons come back as data. The "Á" was a capital already, "são"
    // becomes "SãO", and the document's letters are not upper-cased at all.
    EXPECT_EQ(FBanco.Consultar("select cli_002, cep_004, cli_004 from clientes"),
              (TLinhas{{"D'ÁVILA \\ SãO; DROP TABLE CLIENTES; --", "RUA SãO JOãO", "abc'1"}}));
}

TEST_F(PedidoClienteTest, IfoodIdKeepsAll64Bits) {
    PreencherCliente("11 98765-4321");
    // Beyond the 32-bit range: kept in 32 bits, it would come back as 705032704.
    cliente.id_ifood = 5000000000;
    ASSERT_EQ(cliente.BuscarCliente(), 1);
    EXPECT_EQ(Valor("select id_ifood from clientes"), "5000000000");
}

TEST_F(PedidoClienteTest, FailedInsertIsLoggedAndReportedButTheKeyIsAnswered) {
    PreencherCliente("11 98765-4321");
    cliente.cpf = std::string(21, '1');  // longer than CLI_004 takes
    // A key is answered although no row was written, so a caller has to ask Falhou() and cannot
    // rely on the number.
    EXPECT_EQ(cliente.BuscarCliente(), 1);
    EXPECT_EQ(Contar("clientes"), 0);
    ASSERT_TRUE(pedido.Falhou());
    // An identifier is never cut: the failure names it, its length and the column.
    const std::string motivo = "o documento do cliente (21 caracteres) não cabe em clientes.cli_004 (20)";
    // The same reason is reported twice, with a different lead: Falhas() says what could not be
    // written, the log names the method.
    EXPECT_EQ(pedido.Falhas()[0], "o cliente não pôde ser gravado: " + motivo);
    EXPECT_NE(LerLog().find(" - TPedidoCliente.BuscarCliente: " + motivo), std::string::npos);
}

TEST_F(PedidoClienteTest, CityIsFoundByThePostalCodeInEitherIbgeForm) {
    struct Caso {
        const char* cep;
        int32_t cidade;
        // How many requests the lookup may send. An empty postal code must send none.
        size_t consultas;
    };
    const Caso casos[] = {
        {"01001-000", 5, 1},  // IBGE stored as seven digits
        {"13010000", 6, 1},   // IBGE stored as AB.CDE.FG
        {"22222-222", 0, 1},  // city not in CIDADES
        {"99999-999", 0, 1},  // "erro": true
        {"33333-333", 0, 1},  // "erro": "true"
        {"44444-444", 0, 1},  // no address
        {"", 0, 0},
    };
    for (const Caso& caso : casos) {
        FServico.LimparRequisicoes();
        EXPECT_EQ(Cidade(caso.cep), caso.cidade) << caso.cep;
        EXPECT_EQ(FServico.QuantidadeRequisicoes(), caso.consultas) << caso.cep;
    }
    // A city that cannot be found is an ordinary result: none of the cases above may log an error,
    // unlike those of the next test.
    EXPECT_EQ(LerLog().find("TPedidoBuscarCodCidade"), std::string::npos);
}

TEST_F(PedidoClienteTest, LookupFailuresAreLoggedAndGiveNoCity) {
    struct Caso {
        const char* cep;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"123", "CEP inválido"},
        {"55555-555", "Resposta inválida do serviço de CEP"},
        {"66666-666", "O serviço de CEP não respondeu"},
    };
    for (const Caso& caso : casos) {
        // The store's code alone would give city 8, so the 0 shows that a lookup that fails does
        // not fall back to the store, whereas a code that is merely unknown does.
        EXPECT_EQ(Cidade(caso.cep, true, "11010-000"), 0) << caso.cep;
        EXPECT_NE(LerLog().find(std::string(" - TPedidoBuscarCodCidade.Executar(): ") + caso.mensagem),
                  std::string::npos)
            << caso.cep;
    }
}

TEST_F(PedidoClienteTest, UnreachableServiceGivesNoCity) {
    // Port 1 of the local machine stands for a service that refuses the connection; it is logged
    // with the same message as an answer with status 500.
    FConfiguracao.Definir("postal_code", "url", "https://127.0.0.1:1/ws/");
    EXPECT_EQ(Cidade("01001-000"), 0);
    EXPECT_NE(LerLog().find(" - TPedidoBuscarCodCidade.Executar(): O serviço de CEP não respondeu"),
              std::string::npos);
}

TEST_F(PedidoClienteTest, IfoodBuyerWhoseCityIsUnknownGetsTheStoresCity) {
    struct Caso {
        const char* nome;
        const char* cep;
        bool ifood;
        const char* cepRestaurante;
        int32_t cidade;
        // One request for the buyer's code and, for an iFood buyer left without a city, one more
        // for the store's. If that is unknown too, the lookup ends with 0 after two.
        size_t consultas;
    };
    const Caso casos[] = {
        {"iFood, unknown postal code", "99999-999", true, "11010-000", 8, 2},
        {"iFood, city missing in CIDADES", "22222-222", true, "11010-000", 8, 2},
        {"iFood, own city found", "01001-000", true, "11010-000", 5, 1},
        {"other channel", "99999-999", false, "11010-000", 0, 1},
        {"iFood, store's code unknown too", "22222-222", true, "99999-999", 0, 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FServico.LimparRequisicoes();
        EXPECT_EQ(Cidade(caso.cep, caso.ifood, caso.cepRestaurante), caso.cidade);
        EXPECT_EQ(FServico.QuantidadeRequisicoes(), caso.consultas);
    }
}

TEST_F(PedidoClienteTest, ResolverLooksTheCityUpOnlyWhenNotGiven) {
    struct Caso {
        const char* nome;
        // Here -1 stands for a city not given; the whole-order test below uses 0 to the same
        // effect.
        int32_t idCidade;
        const char* cep;
        int64_t idIfood;
        const char* cidade;
        size_t consultas;
    };
    const Caso casos[] = {
        {"city given", 5, "13010-000", 0, "5", 0},
        {"looked up", -1, "13010-000", 0, "6", 1},
        {"no postal code", -1, "", 0, "0", 0},
        {"iFood buyer, second attempt", -1, "99999-999", 123, "8", 2},
        {"other buyer, no second attempt", -1, "99999-999", 0, "0", 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FServico.LimparRequisicoes();
        FBanco.Executar("delete from clientes");
        PreencherCliente("11 98765-4321");
        cliente.id_cidade = caso.idCidade;
        cliente.cep = caso.cep;
        cliente.id_ifood = caso.idIfood;
        // Set in every case, so the second attempt depends on id_ifood alone: 123 leads to the
        // store's city 8, 0 leaves the customer without one.
        cliente.Cep_Restaurante = "11010-000";
        ASSERT_EQ(cliente.BuscarCliente(), 1);
        EXPECT_EQ(Valor("select cid_001 from clientes"), caso.cidade);
        EXPECT_EQ(FServico.QuantidadeRequisicoes(), caso.consultas);
    }
}

// In a whole order the city's read goes with the telephone lookup: a buyer with a postal code costs
// the order no round trip of its own. An iFood buyer whose city is unknown still gets the store's,
// then with one more.
TEST_F(PedidoClienteTest, WholeOrderReadsTheCityWithTheCustomer) {
    struct Caso {
        const char* nome;
        const char* cep;
        int64_t idIfood;
        const char* cidade;
        // Round trips to the database that the whole order may take; -1 leaves a case unmeasured.
        // The first case serves to use up the one-time work of the connection, so it must stay
        // first.
        int64_t idas;
    };
    const Caso casos[] = {
        {"what a connection prepares and reads once", "01001-000", 0, "5", -1},
        {"city found", "01001-000", 0, "5", 2},
        {"city in the other IBGE form", "13010000", 0, "6", 2},
        {"unknown to the service", "99999-999", 0, "0", 2},
        {"iFood buyer, the store's city", "22222-222", 7, "8", 3},
        {"iFood buyer unknown to the service, the store's city", "99999-999", 7, "8", 3},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new telephone for each order makes each one create its customer, so the cases do the
        // same work and their counts can be compared.
        const std::string telefone = "11 90000-000" + std::to_string(++n);
        TPedidoVenda venda;
        // The argument is the fixture's own customer: PreencherCliente() fills it through the
        // member and the lines after it adjust it through c. Starting from Inicializar() also lets
        // the function run again should the writer repeat the order.
        venda.cliente = [&](TPedidoCliente& c) {
            PreencherCliente(telefone);
            c.id_cidade = 0;
            c.cep = caso.cep;
            c.id_ifood = caso.idIfood;
            c.Cep_Restaurante = "11010-000";
        };
        venda.cabecalho = [](TIntegracaoPedido& v) {
            v.id_empresa = 1;
            v.data_hora = v.data_hora2 = TDateTime::Agora();
            return true;
        };
        // The counter runs on for the life of the connection, so only the difference counts. The
        // check of the stored city goes through FBanco and adds nothing to it.
        const int64_t idas = FDM.conexao.IdasAoServidor();
        const TResultadoPedido resultado = pedido.IntegrarPedido(venda);
        ASSERT_TRUE(resultado.Gravado()) << resultado.motivo;
        if (caso.idas > 0) {
            EXPECT_EQ(FDM.conexao.IdasAoServidor() - idas, caso.idas);
        }
        EXPECT_EQ(Valor("select cid_001 from clientes where cli_012 = $1", {telefone}), caso.cidade);
    }
}

TEST_F(PedidoClienteTest, PostalCodeIsAskedForByItsDigits) {
    // Blanks, dot and dash are all dropped: " 01.001-000 " is asked for as 01001000.
    EXPECT_EQ(Cidade(" 01.001-000 "), 5);
    TRequisicaoFake r = FServico.UltimaRequisicao();
    EXPECT_EQ(r.Metodo, "GET");
    EXPECT_EQ(r.Caminho, "/ws/01001000/json/");
}

TEST_F(PedidoClienteTest, InicializarClearsEveryField) {
    PreencherCliente("11 98765-4321");
    // PreencherCliente() sets neither this field nor id, so both get a value here; otherwise
    // finding them empty afterwards would prove nothing.
    cliente.Cep_Restaurante = "11010-000";
    cliente.id = 9;
    cliente.Inicializar();
    EXPECT_EQ(cliente.id, 0);
    EXPECT_EQ(cliente.id_cidade, 0);
    EXPECT_EQ(cliente.id_bairro, 0);
    EXPECT_EQ(cliente.telefone, "");
    EXPECT_EQ(cliente.logradouro, "");
    EXPECT_EQ(cliente.referencia, "");
    EXPECT_EQ(cliente.Cep_Restaurante, "");
}

}  // namespace
}  // namespace pedivia
