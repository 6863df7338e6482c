#pragma once
// A fresh PostgreSQL database for one test, copied from the POS schema template of the ephemeral server
// that scripts/pg starts (PEDIVIA_PG_HOST, PEDIVIA_PG_PORT, PEDIVIA_PG_TEMPLATE) and dropped again when
// the object goes away, so tests can run in parallel. Executar/Consultar talk to it through libpq
// directly, independent of the code under test, for preparing data and checking results.
#include <optional>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace pedivia::teste {

// A column value as text; NULL is an empty optional.
using TValor = std::optional<std::string>;
using TLinha = std::vector<TValor>;
using TLinhas = std::vector<TLinha>;

// What a new test database starts from.
enum class TModeloBanco {
    POS,    // the POS schema fixture
    Vazio,  // nothing (template0), for restoring a dump into
};

class TBancoTeste {
public:
    // Creates the database; throws std::runtime_error when the test server is not configured or the
    // database cannot be created.
    explicit TBancoTeste(TModeloBanco modelo = TModeloBanco::POS);
    ~TBancoTeste();
    TBancoTeste(const TBancoTeste&) = delete;
    TBancoTeste& operator=(const TBancoTeste&) = delete;

    const std::string& host() const { return FHost; }
    int porta() const { return FPorta; }
    const std::string& nome() const { return FNome; }
    // The account the test server accepts without a password.
    const std::string& usuario() const { return FUsuario; }

    // Runs SQL without looking at rows. Without parameters the text may hold several statements;
    // with parameters it is one statement with $1, $2 … bound as text. Throws on any error.
    void Executar(const std::string& sql, const std::vector<TValor>& parametros = {});
    // Runs a statement and returns its rows, every column as text.
    TLinhas Consultar(const std::string& sql, const std::vector<TValor>& parametros = {});
    // The first column of the first row; throws when the statement returns no row.
    TValor ConsultarValor(const std::string& sql, const std::vector<TValor>& parametros = {});

    // Lets new connections into the database or turns them away, as a server that is not up yet
    // would; the connections already open (this object's among them) stay. Throws on any error.
    void PermitirConexoes(bool permitir);

    // Waits until a statement on this database waits for a lock held by another transaction (a test
    // holding an uncommitted row that the code under test must wait for); false after ten seconds.
    bool EsperarBloqueio() const;

private:
    std::string FHost;
    int FPorta = 0;
    std::string FUsuario = "postgres";
    std::string FTemplate;
    std::string FNome;
    PGconn* FConexao = nullptr;
};

// Another session on a test database, as a second point-of-sale terminal: a transaction it opens
// stays open, with its locks, until it ends it.
class TSessaoBanco {
public:
    explicit TSessaoBanco(const TBancoTeste& banco);
    ~TSessaoBanco();
    TSessaoBanco(const TSessaoBanco&) = delete;
    TSessaoBanco& operator=(const TSessaoBanco&) = delete;

    // As TBancoTeste::Executar.
    void Executar(const std::string& sql);

private:
    PGconn* FConexao = nullptr;
};

// A login role of the test server that must give its password (scripts/pg makes members of
// pedivia_com_senha do so over TCP), allowed to read and write every table; dropped when the object
// goes away. For the paths where a password is right or wrong.
class TPapelComSenhaTeste {
public:
    TPapelComSenhaTeste(TBancoTeste& banco, const std::string& senha);
    ~TPapelComSenhaTeste();
    TPapelComSenhaTeste(const TPapelComSenhaTeste&) = delete;
    TPapelComSenhaTeste& operator=(const TPapelComSenhaTeste&) = delete;

    const std::string& nome() const { return FNome; }

private:
    TBancoTeste& FBanco;
    std::string FNome;
};

}  // namespace pedivia::teste
