// The data module: where the connection comes from (config.ini, CONF/SERVER.XML, pedivia.ini) and nextID.
#include "db/dm.h"

#include <gtest/gtest.h>

#include <string>

#include "conexao_teste.h"
#include "db/erro_banco.h"

namespace pedivia {
namespace {

using teste::GravarArquivo;
using teste::TBancoTeste;
using teste::TPastaTemporaria;

// Checks which server, database and password TDM ends up with, by writing settings files into a
// temporary working folder and then building a TDM there. Construction already reads the
// config.ini section and sets initial parameters; DataModuleCreate then settles the final ones and
// connects, so files must be written before the object exists. Expected failures are checked
// through the parameters left behind. The nextID tests skip the files and pass the connection in
// directly.
const char* const ServidorXml =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"SERVER\" fieldtype=\"string\" "
    "WIDTH=\"100\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW "
    "SERVER=\"127.0.0.1\"/></ROWDATA></DATAPACKET>\n";

// Every test gets a new folder, so no settings file carries over from another test, and a real
// database to connect to.
class DMTest : public ::testing::Test {
protected:
    TBancoTeste banco;
    TPastaTemporaria pasta;

    void Arquivo(const std::string& relativo, const std::string& texto) {
        GravarArquivo(pasta.Caminho() / relativo, texto);
    }
    // The two passwords differ on purpose: one belongs to the final connection and the other to
    // the initial parameters, so a test can tell which was used.
    void Settings(const std::string& extra = "") {
        Arquivo("pedivia.ini", "[database]\nport=" + std::to_string(banco.porta()) +
                                   "\npassword=senha-do-banco\ninitial_password=ini\n" + extra);
    }
    // Asks the server instead of the parameters, which proves where the connection really went.
    static std::string BancoAtual(TDM& dm) {
        dm.qry.SQL("select current_database() as nome");
        dm.qry.Open();
        return dm.qry.FieldByName("nome").AsString();
    }
};

TEST_F(DMTest, ConfigIniSectionChoosesServerAndDatabaseWhateverTheCase) {
    const char* formas[][3] = {
        {"BANCO_DADOS", "SERVER", "NOMEBD"},
        {"banco_dados", "server", "nomebd"},
        {"Banco_Dados", "Server", "NomeBd"},
    };
    Settings();
    for (const auto& f : formas) {
        SCOPED_TRACE(f[0]);
        // The SERVER=longe under another section is a decoy: a lookup that ignored sections would
        // pick it up first.
        Arquivo("config.ini", std::string("[OUTRA]\nSERVER=longe\n[") + f[0] + "]\n" + f[1] + "=" +
                                  banco.host() + "\n" + f[2] + "=" + banco.nome() + "\n");
        TDM dm;
        EXPECT_TRUE(dm.ConfigBdExiste());
        EXPECT_EQ(dm.ConfigServerBD(), banco.host());
        EXPECT_EQ(dm.ConfigNomeBD(), banco.nome());
        dm.DataModuleCreate();
        EXPECT_EQ(BancoAtual(dm), banco.nome());
        const TParametrosConexao& p = dm.conexao.Parametros();
        EXPECT_EQ(p.usuario, "postgres");
        EXPECT_EQ(p.senha, "senha-do-banco");
        EXPECT_EQ(p.porta, banco.porta());
    }
}

// The XML file is present too, yet must not be consulted: once the section exists it decides
// alone, even with the name missing.
TEST_F(DMTest, SectionWithoutNomeBdGivesAnEmptyNameNotTavu) {
    Settings();
    Arquivo("config.ini", "[BANCO_DADOS]\nSERVER=" + banco.host() + "\n");
    Arquivo("CONF/SERVER.XML", ServidorXml);
    TDM dm;
    EXPECT_TRUE(dm.ConfigBdExiste());
    EXPECT_EQ(dm.ConfigNomeBD(), "");
    EXPECT_THROW(dm.DataModuleCreate(), EDatabaseError);
    EXPECT_EQ(dm.conexao.Parametros().servidor, banco.host());
    EXPECT_EQ(dm.conexao.Parametros().banco, "");
}

// A config.ini that lacks the BANCO_DADOS section counts the same as no file, so its longe and
// outro values must be ignored.
TEST_F(DMTest, WithoutTheSectionServerXmlGivesTheServerAndTavu) {
    struct Caso {
        const char* configIni;  // nullptr: no file
        const char* xml;
    };
    const Caso casos[] = {
        {nullptr, "CONF/SERVER.XML"},
        {"[GERAL]\nSERVER=longe\nNOMEBD=outro\n", "CONF/SERVER.XML"},
        {nullptr, "conf/Server.xml"},
    };
    Settings();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.xml);
        // Both spellings are removed because on a case-sensitive file system they are two folders,
        // and a leftover one would satisfy the next case.
        std::filesystem::remove_all(pasta.Caminho() / "CONF");
        std::filesystem::remove_all(pasta.Caminho() / "conf");
        std::filesystem::remove(pasta.Caminho() / "config.ini");
        if (c.configIni) Arquivo("config.ini", c.configIni);
        Arquivo(c.xml, ServidorXml);
        TDM dm;
        EXPECT_FALSE(dm.ConfigBdExiste());
        // No TAVU database exists on the test server, so connecting has to fail, and the server's
        // message naming it shows which database was requested.
        try {
            dm.DataModuleCreate();
            FAIL() << "conectou a um banco TAVU que não existe";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("\"TAVU\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(dm.conexao.Parametros().servidor, "127.0.0.1");
        EXPECT_EQ(dm.conexao.Parametros().banco, "TAVU");
        EXPECT_EQ(dm.conexao.Parametros().porta, banco.porta());
    }
}

TEST_F(DMTest, MissingOrBrokenServerXmlRaisesAndKeepsTheInitialParameters) {
    // No file, XML cut off before its closing tags, and well-formed XML without a ROW to read the
    // server from.
    const char* conteudos[] = {nullptr, "<DATAPACKET><ROWDATA>", "<DATAPACKET><ROWDATA/></DATAPACKET>"};
    Settings();
    for (const char* conteudo : conteudos) {
        SCOPED_TRACE(conteudo ? conteudo : "sem arquivo");
        std::filesystem::remove_all(pasta.Caminho() / "CONF");
        if (conteudo) Arquivo("CONF/SERVER.XML", conteudo);
        TDM dm;
        EXPECT_ANY_THROW(dm.DataModuleCreate());
        const TParametrosConexao& p = dm.conexao.Parametros();
        // The failure comes before any parameter is replaced, so these are still the ones set at
        // construction, with initial_password.
        EXPECT_EQ(p.servidor, "localhost");
        EXPECT_EQ(p.banco, "LOJAMESTRE");
        EXPECT_EQ(p.usuario, "postgres");
        EXPECT_EQ(p.senha, "ini");
        EXPECT_FALSE(dm.conexao.Conectado());
    }
}

// The folder is empty here, so even pedivia.ini is absent.
TEST_F(DMTest, PortDefaultsTo5432WithoutTheSetting) {
    TDM dm;
    EXPECT_EQ(dm.conexao.Parametros().porta, 5432);
}

TEST_F(DMTest, NextIdWithAQuoteInTheNameIsAValidStatement) {
    TDM dm(teste::ParametrosTeste(banco));
    try {
        dm.nextID("seq'x");
        FAIL() << "uma sequência inexistente devolveu valor";
    } catch (const EDatabaseError& e) {
        // 42P01 shows that the statement was parsed and only the lookup of the sequence failed.
        EXPECT_EQ(e.SqlState(), "42P01") << e.what();  // relation does not exist, not a syntax error
        EXPECT_NE(std::string(e.what()).find("\"seq'x\""), std::string::npos) << e.what();
    }
    try {
        dm.nextID("x'); drop table venda; --");
        FAIL() << "uma sequência inexistente devolveu valor";
    } catch (const EDatabaseError& e) {
        // 42601 is a syntax error, which this name would cause if it were pasted into the
        // statement.
        EXPECT_NE(e.SqlState(), "42601") << e.what();  // the name is a value, never statement text
    }
    EXPECT_EQ(
        banco.ConsultarValor("select count(*) from information_schema.tables where table_name = 'venda'"),
        "1");
}

TEST_F(DMTest, NextIdAdvancesTheSequence) {
    TDM dm(teste::ParametrosTeste(banco));
    EXPECT_EQ(dm.nextID("seq_venda_id"), 1);
    // PostgreSQL folds an unquoted sequence name to lower case, so both spellings advance one
    // sequence, from 1 to 2.
    EXPECT_EQ(dm.nextID("SEQ_VENDA_ID"), 2);
    EXPECT_EQ(banco.ConsultarValor("select last_value from seq_venda_id"), "2");
}

}  // namespace
}  // namespace pedivia
