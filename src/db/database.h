#pragma once
// The schema upgrade run at every start: adds to the point-of-sale database the columns and tables the
// integrations need and the indexes their lookups of every order use, and keeps the iFood payment codes
// filled. The catalogue (with its indexes) and the payment codes are read first, and only the statements
// that change something run, so an up-to-date database costs two reads (and the setting of the lock
// timeout around them) and takes no lock that the point of sale's own work would wait for. Statements go one
// by one through the data module's shared query and commit on their own; the first failure (but for the one
// noted in CriarTabela) stops the upgrade.
//
// The point of sale keeps using its tables meanwhile. A statement that needs a lock (ALTER TABLE, the
// payment codes' writes) waits TempoEsperaBloqueio at most: a terminal's open transaction on the table would
// otherwise hold the upgrade, and every later query of the terminals would queue behind it. It then fails
// with SQLSTATE 55P03, saying which table is in use, and the upgrade is tried again later.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "db/dm.h"

namespace pedivia {

// How long a statement of the upgrade (and the version stamp) waits for a lock.
inline constexpr std::chrono::milliseconds TempoEsperaBloqueio{2000};

class TDataBase {
public:
    explicit TDataBase(TDM& dm);
    ~TDataBase();
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;

    // The whole upgrade, in order; raises EDatabaseError at the first failing statement.
    void ExecutarQuerys();
    // One statement on the shared query `qry`.
    void RodaExec(const std::string& sql);

private:
    void CriarTabela();
    void CriarCamposFormasPgto();
    void InserirFormasPagamentoIFood();
    void CriarCamposTabelaEmpresas();
    void CriarCamposTabelaCaixa();
    void CriarCamposTabelaVenda();
    void CriarCampoTavelaVendaPagAntecipado();
    void CriarCamposTabelaCliente();
    void CriarCamposMateriais();
    void CriarCamposCategorias();
    void CriarTabelaEventosVitrinet();
    void CriarIndicesDeBusca();

    // What the catalogue says of a column of the public schema: its type name and declared length (0
    // for none).
    struct TColuna {
        std::string tipo;
        int tamanho = 0;
    };
    void LerCatalogo();
    const TColuna* Coluna(const std::string& tabela, const std::string& coluna);
    bool ExisteTabela(const std::string& tabela);
    // Whether a valid index of the table starts with the column, whoever made it.
    bool ExisteIndice(const std::string& tabela, const std::string& coluna);
    // The declared length of a text column; 0 when there is no such column or it has no length. Read
    // again from the catalogue when a statement of this run may have changed it.
    int TamanhoCampo(const std::string& tabela, const std::string& coluna);
    // Runs the "ADD IF NOT EXISTS" statements whose column is missing.
    void AdicionarColunas(std::initializer_list<const char*> comandos);
    // Runs a statement on `tabela`; when it could not have its lock in time, says so naming the table.
    void ComTabela(const std::function<void()>& comando, const std::string& tabela);
    // Runs a statement that changes the schema of `tabela`.
    void Alterar(const std::string& sql, const std::string& tabela);
    void EncerrarEsperaCurta() noexcept;

    TDM& FDM;
    bool FCatalogoLido = false;
    bool FDesatualizado = false;  // a statement ran since the catalogue was read
    bool FAlterou = false;
    bool FEsperaCurta = false;  // the session's lock_timeout is set for the upgrade
    std::set<std::string> FTabelas;
    std::map<std::pair<std::string, std::string>, TColuna> FColunas;
    std::set<std::pair<std::string, std::string>> FIndices;  // table, leading column
};

// The session's lock_timeout set to TempoEsperaBloqueio, and back to the session's default.
void DefinirEsperaCurta(TConexao& conexao);
void EncerrarEsperaCurta(TConexao& conexao) noexcept;

// Records in EMPRESAS the version of the program now running against the database; nothing when it is
// recorded already.
void GravarVersaoServidor(TDM& dm, std::string_view versao);

}  // namespace pedivia
