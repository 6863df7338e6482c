#include "db/database.h"

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/erro_banco.h"
#include "db/larguras_colunas.h"

namespace pedivia {

namespace {

using TValorTexto = std::optional<std::string>;

// One row of PGTOS_IFOOD as it should stand: the code finds the row, the description and type are
// compared and written.
struct TPagamentoIFood {
    const char* code;
    const char* descricao;
    int tipo;
};

// The iFood payment codes and how the importer treats each one.
constexpr TPagamentoIFood PagamentosIFood[] = {
    {"CASH", "DINHEIRO", -1},
    {"IFOOD_CREDIT", "CARTÃO DE CRÉDITO OFFLINE", 1},
    {"IFOOD_DEBIT", "CARTÃO DE DEBITO OFFLINE", 1},
    {"IFOOD_MEAL_VOUCHER", "TICKETS OFFLINE", 1},
    {"IFOOD_FOOD_VOUCHER", "VOUCHER", 0},
    {"IFOOD_GIFT_CARD", "CARTEIRA DIGITAL IFOOD", 0},
    {"IFOOD_WALLET", "CARTEIRA DIGITAL", 0},
    {"IFOOD_OTHER", "OUTROS", 0},
};

// Entries must keep the ADD IF NOT EXISTS form that AlvoDe parses: a statement it cannot read
// yields no column name and would be sent on every run.
constexpr const char* CamposEmpresas[] = {
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_ATIVO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_LOGIN VARCHAR(50)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_SENHA VARCHAR(50)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_MERCHANTID VARCHAR(50)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_TOKEN VARCHAR(3000)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_VALIDADE TIMESTAMP",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS ifood_UserCode varchar(10)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS ifood_authorizationCodeVerifier varchar(1000)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS ifood_authorizationCode varchar(1000)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS ifood_refreshToken varchar(1000)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IFOOD_VERSAO varchar(15) DEFAULT 'pos-api'",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS TEMPO_ENVIAR_VENDA INTEGER DEFAULT 5",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS VERSAOSERVER varchar(15)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS quantidadeNaDescricao BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS DATA_BKP_FTP varchar(20)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS IntegrarProdutosJuntoComAsVendas BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS SICRONIZACAO_DADOS BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS VITRINET_TOKEN VARCHAR(100)",
    "ALTER TABLE public.empresas ADD IF NOT EXISTS vitrinet_ativo BOOLEAN DEFAULT FALSE",
};

// TOTAL_IFOOD has no default, so rows already there hold NULL in it, while the other two columns
// start at 0 and FALSE.
constexpr const char* CamposCaixa[] = {
    "ALTER TABLE public.caixa ADD IF NOT EXISTS QTDE_IFOOD  INTEGER DEFAULT 0",
    "ALTER TABLE public.caixa ADD IF NOT EXISTS TOTAL_IFOOD NUMERIC(11,2)",
    "ALTER TABLE public.caixa ADD IF NOT EXISTS INTEGRADO BOOLEAN DEFAULT FALSE",
};

constexpr const char* CamposVenda[] = {
    "ALTER TABLE public.venda ADD IF NOT EXISTS observacao_ifood VARCHAR(250)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS MENSAGEM_CANCELAMENTO_IFOOD BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.venda ADD IF NOT EXISTS IFOOD_STATUS INTEGER DEFAULT 0",
    "ALTER TABLE public.venda ADD IF NOT EXISTS confirmou_ifood BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.venda ADD IF NOT EXISTS ifood_cancelado_automatico BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.venda ADD IF NOT EXISTS id_ifood_novo VARCHAR(20)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS PEDIDO_IFOOD VARCHAR(60)",
    // Runs every time: widens a column created shorter before.
    "ALTER TABLE public.venda ALTER COLUMN pedido_ifood TYPE VARCHAR(60)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS DESCONTO_IFOOD CHAR(1)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS retirada_balcao BOOLEAN",
    "ALTER TABLE public.venda ADD IF NOT EXISTS TOTAL_DESCONTO_IFOOD NUMERIC(11,2)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS TAXA_ADICIONAL_IFOOD NUMERIC(11,2)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS TROCO_IFOOD NUMERIC(11,2)",
    "ALTER TABLE PUBLIC.VENDA ADD IF NOT EXISTS IMPRIMIR_AUTOMATICO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE PUBLIC.VENDA ADD IF NOT EXISTS DELIVERYDATETIME VARCHAR(30)",
    "ALTER TABLE PUBLIC.VENDA ADD IF NOT EXISTS NOME_LOJA VARCHAR(50)",
    "ALTER TABLE PUBLIC.VENDA ADD IF NOT EXISTS MERCHANT_ID VARCHAR(50)",
    "ALTER TABLE public.venda ADD IF NOT EXISTS IFOOD_CONFIRMACAO INTEGER DEFAULT 0",
};

constexpr const char* CamposVendaPagAntecipado[] = {
    "ALTER TABLE public.venda_pag_antecipado ADD IF NOT EXISTS FORMA_VINCULADA boolean default true",
    "ALTER TABLE public.venda_pag_antecipado ADD IF NOT EXISTS CODE_IFOOD VARCHAR(50)",
};

// None of these has a default, so customers already on file start with NULL in them.
constexpr const char* CamposClientes[] = {
    "ALTER TABLE public.clientes ADD IF NOT EXISTS ID_IFOOD BIGINT",
    "ALTER TABLE public.clientes ADD IF NOT EXISTS QTDE_COMPRA BIGINT",
    "ALTER TABLE public.clientes ADD IF NOT EXISTS ID_VITRINET BIGINT",
};

constexpr const char* CamposMateriais[] = {
    "ALTER TABLE public.materiais ADD IF NOT EXISTS INTEGRADO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.materiais ADD IF NOT EXISTS sincronizado INTEGER DEFAULT 0",
};

// The double spaces in the first entry still match in AlvoDe, whose pattern takes runs of
// whitespace there.
constexpr const char* CamposCategoria[] = {
    "ALTER TABLE public.categoria  ADD IF NOT EXISTS  INTEGRADO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.categoria ADD IF NOT EXISTS sincronizado INTEGER DEFAULT 0",
};

// Every order looks its buyer up by telephone and its products by code: without an index each lookup
// reads the whole table, a cost that grows with every customer the store ever had.
struct TIndiceDeBusca {
    const char* tabela;
    const char* coluna;
    const char* sql;
};
constexpr TIndiceDeBusca IndicesDeBusca[] = {
    {"clientes", "cli_012",
     "CREATE INDEX IF NOT EXISTS pedivia_clientes_cli_012 ON public.clientes (cli_012)"},
    {"materiais", "mat_004",
     "CREATE INDEX IF NOT EXISTS pedivia_materiais_mat_004 ON public.materiais (mat_004)"},
};

// The tables the upgrade touches, as the catalogue is read for them.
constexpr const char* TabelasDoUpgrade[] = {
    "empresa_sincronizacao", "formapgto", "empresas",  "caixa",     "venda",
    "venda_pag_antecipado",  "clientes",  "materiais", "categoria", "eventos_vitrinet"};

// "ALTER TABLE public.venda ADD IF NOT EXISTS PEDIDO_IFOOD VARCHAR(60)" names table venda and column
// pedido_ifood; an upgrade statement that adds nothing names no column.
struct TAlvo {
    std::string tabela, coluna;
};
TAlvo AlvoDe(std::string_view sql) {
    // Case is ignored, so public.venda and PUBLIC.VENDA both match. The names come back as
    // written, and Coluna folds their case at lookup.
    static const std::regex adicao(R"(ALTER TABLE\s+(?:public\.)?(\w+)\s+ADD\s+IF\s+NOT\s+EXISTS\s+(\w+))",
                                   std::regex::icase);
    std::cmatch m;
    if (!std::regex_search(sql.data(), sql.data() + sql.size(), m, adicao)) return {};
    return {m[1].str(), m[2].str()};
}

}  // namespace

TDataBase::TDataBase(TDM& dm) : FDM(dm) {}

TDataBase::~TDataBase() {
    EncerrarEsperaCurta();
}

void TDataBase::ExecutarQuerys() {
    FCatalogoLido = false;
    try {
        // The point of sale must never queue behind the upgrade: a statement that cannot have its lock
        // at once gives up after a moment, and the start-up tries the upgrade again later.
        DefinirEsperaCurta(FDM.conexao);
        FEsperaCurta = true;
        CriarTabela();
        CriarCamposFormasPgto();
        InserirFormasPagamentoIFood();
        CriarCamposTabelaEmpresas();
        CriarCamposTabelaCaixa();
        CriarCamposTabelaVenda();
        CriarCampoTavelaVendaPagAntecipado();
        CriarCamposTabelaCliente();
        CriarCamposMateriais();
        CriarCamposCategorias();
        CriarTabelaEventosVitrinet();
        CriarIndicesDeBusca();
    } catch (...) {
        EncerrarEsperaCurta();
        if (FAlterou) FDM.conexao.Larguras().Esquecer();
        throw;
    }
    EncerrarEsperaCurta();
    // Some columns have just been widened: the writers' text fitting reads the widths again.
    if (FAlterou) FDM.conexao.Larguras().Esquecer();
}

// The same FDM.qry serves the catalogue reading and the payment codes; both copy their rows and
// close it before another statement runs on it.
void TDataBase::RodaExec(const std::string& sql) {
    FDM.qry.SQL(sql);
    FDM.qry.ExecSQL();
}

void TDataBase::LerCatalogo() {
    std::vector<TParametro> tabelas;
    for (const char* tabela : TabelasDoUpgrade) tabelas.push_back(TParametro().AsString(tabela));
    TQuery& q = FDM.qry;
    q.SQL(
        "SELECT c.relname AS tabela, a.attname AS coluna, t.typname AS tipo, "
        "CASE WHEN t.typname IN ('varchar', 'bpchar') AND a.atttypmod > 4 THEN a.atttypmod - 4 END AS "
        "tamanho "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
        "WHERE n.nspname = 'public' AND c.relname = ANY(:TABELAS) "
        // The leading column of each valid index, marked with a type no column can have.
        "UNION ALL SELECT c.relname, a.attname, '#indice', NULL "
        "FROM pg_catalog.pg_index x JOIN pg_catalog.pg_class c ON c.oid = x.indrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = x.indkey[0] "
        "WHERE x.indisvalid AND n.nspname = 'public' AND c.relname = ANY(:TABELAS)");
    q.ParamByName("TABELAS").AsArray(TipoParametro::Texto, tabelas);
    q.Open();
    FTabelas.clear();
    FColunas.clear();
    FIndices.clear();
    for (; !q.Eof(); q.Next()) {
        const std::string tabela = MaiusculasAscii(q.FieldByName("tabela").AsString());
        if (q.FieldByName("tipo").AsString() == "#indice") {
            FIndices.insert({tabela, MaiusculasAscii(q.FieldByName("coluna").AsString())});
            continue;
        }
        FTabelas.insert(tabela);
        if (q.FieldByName("coluna").IsNull()) continue;
        FColunas[{tabela, MaiusculasAscii(q.FieldByName("coluna").AsString())}] = {
            q.FieldByName("tipo").AsString(), q.FieldByName("tamanho").AsInteger()};
    }
    q.Close();
    FCatalogoLido = true;
    FDesatualizado = false;
}

// Null means the column, or its table, was absent at the last reading. The pointer reaches into
// FColunas and is good only until LerCatalogo clears the map.
const TDataBase::TColuna* TDataBase::Coluna(const std::string& tabela, const std::string& coluna) {
    if (!FCatalogoLido) LerCatalogo();
    const auto it = FColunas.find({MaiusculasAscii(tabela), MaiusculasAscii(coluna)});
    return it == FColunas.end() ? nullptr : &it->second;
}

bool TDataBase::ExisteTabela(const std::string& tabela) {
    if (!FCatalogoLido) LerCatalogo();
    return FTabelas.count(MaiusculasAscii(tabela)) > 0;
}

bool TDataBase::ExisteIndice(const std::string& tabela, const std::string& coluna) {
    if (!FCatalogoLido) LerCatalogo();
    return FIndices.count({MaiusculasAscii(tabela), MaiusculasAscii(coluna)}) > 0;
}

// SQLSTATE 55P03 is PostgreSQL's lock_not_available, raised when lock_timeout expires. The new
// error names the table but keeps the state, because CriarTabela uses it to tell a busy table from
// other failures.
void TDataBase::ComTabela(const std::function<void()>& comando, const std::string& tabela) {
    try {
        comando();
    } catch (const EDatabaseError& e) {
        if (e.SqlState() != "55P03") throw;
        throw EDatabaseError("A atualização do banco de dados aguarda a tabela " + tabela +
                                 ", em uso por outro programa (" + e.what() + ")",
                             e.SqlState());
    }
}

// Both marks are set only after the statement succeeded: FAlterou makes ExecutarQuerys drop the
// cached widths, FDesatualizado makes TamanhoCampo read the catalogue again.
void TDataBase::Alterar(const std::string& sql, const std::string& tabela) {
    ComTabela([this, &sql] { RodaExec(sql); }, tabela);
    FAlterou = true;
    FDesatualizado = true;
}

void TDataBase::EncerrarEsperaCurta() noexcept {
    if (!FEsperaCurta) return;
    // Cleared before the reset, so a later call, such as the destructor's, sends nothing.
    FEsperaCurta = false;
    // The namespace is needed: unqualified, the name would find this member, which takes no
    // argument.
    pedivia::EncerrarEsperaCurta(FDM.conexao);
}

void TDataBase::AdicionarColunas(std::initializer_list<const char*> comandos) {
    for (const char* sql : comandos) {
        const TAlvo alvo = AlvoDe(sql);
        // A column that is present is skipped without asking the server, because even an ADD IF
        // NOT EXISTS with nothing to add needs an exclusive lock on the table. Only its presence
        // counts here, not its type.
        if (!alvo.coluna.empty() && Coluna(alvo.tabela, alvo.coluna)) continue;
        Alterar(sql, alvo.tabela);
    }
}

void TDataBase::CriarTabela() {
    if (!ExisteTabela("empresa_sincronizacao"))
        Alterar(
            "CREATE TABLE IF NOT EXISTS empresa_sincronizacao(  Descricao varchar(50),  IdEmpresaPai "
            "integer,  "
            "IdEmpresaFilho Integer,  pastaSaida varchar(100),  PastaEntrada varchar(100),  "
            "DataHoraUltimaSinc "
            "\"timestamp\")",
            "empresa_sincronizacao");
    // The key column came later than the table; an installation where it cannot be added still works.
    try {
        // If the table was created just above, the catalogue copy is still the old one. The id
        // column is missing from both, so the ALTER is sent either way.
        AdicionarColunas({"ALTER TABLE public.empresa_sincronizacao ADD IF NOT EXISTS id Serial"});
    } catch (const EDatabaseError& e) {
        // A busy table still ends the run, so that the upgrade is tried again; other database
        // errors are only logged.
        if (e.SqlState() == "55P03") throw;
        GravarLog(std::string("TDataBase.CriarTabela_empresa_sincronizacao: ") + e.what());
    }
}

void TDataBase::CriarCamposFormasPgto() {
    AdicionarColunas(
        {"ALTER TABLE public.formapgto ADD IF NOT EXISTS PAGAMENTO_IFOOD BOOLEAN DEFAULT FALSE"});
}

void TDataBase::InserirFormasPagamentoIFood() {
    // The rows as they are, read once; only a missing row or one whose description or type differs is
    // written.
    TQuery& qry = FDM.qry;
    qry.SQL("select CODE, DESCRICAO, TIPO from PGTOS_IFOOD");
    ComTabela([&qry] { qry.Open(); }, "PGTOS_IFOOD");
    // A multimap, since nothing here relies on CODE being unique. If one of two CASH rows differs,
    // the UPDATE by code rewrites both.
    std::multimap<std::string, std::pair<TValorTexto, TValorTexto>> atuais;
    for (; !qry.Eof(); qry.Next()) {
        // NULL stays distinct from an empty text, so a row whose description is NULL counts as
        // different and is rewritten.
        auto valor = [&qry](const char* campo) -> TValorTexto {
            const TCampoConsulta c = qry.FieldByName(campo);
            return c.IsNull() ? std::nullopt : TValorTexto(c.AsString());
        };
        atuais.emplace(qry.FieldByName("CODE").AsString(), std::pair{valor("DESCRICAO"), valor("TIPO")});
    }
    qry.Close();
    for (const TPagamentoIFood& p : PagamentosIFood) {
        const auto [inicio, fim] = atuais.equal_range(p.code);
        // Without a row for the code this starts false, the loop does not run and the insert is
        // chosen. With rows, each must match in both fields; the type is compared as text, -1 as
        // "-1".
        bool igual = inicio != fim;
        for (auto it = inicio; it != fim; ++it)
            igual = igual && it->second.first == TValorTexto(p.descricao) &&
                    it->second.second == TValorTexto(std::to_string(p.tipo));
        if (igual) continue;
        const bool existe = inicio != fim;
        if (existe)
            qry.SQL("UPDATE PGTOS_IFOOD SET DESCRICAO = :DESCRICAO, TIPO = :TIPO WHERE CODE = :CODE");
        else
            qry.SQL("insert into PGTOS_IFOOD(CODE,DESCRICAO, TIPO) values(:CODE, :DESCRICAO, :TIPO)");
        // Parameters are bound by name, so these three lines serve both statements although their
        // order differs.
        qry.ParamByName("CODE").AsString(p.code);
        qry.ParamByName("DESCRICAO").AsString(p.descricao);
        qry.ParamByName("TIPO").AsInteger(p.tipo);
        ComTabela([&qry] { qry.ExecSQL(); }, "PGTOS_IFOOD");
    }
}

void TDataBase::CriarCamposTabelaEmpresas() {
    for (const char* sql : CamposEmpresas) AdicionarColunas({sql});
}

void TDataBase::CriarCamposTabelaCaixa() {
    for (const char* sql : CamposCaixa) AdicionarColunas({sql});
}

void TDataBase::CriarCamposTabelaVenda() {
    for (const char* sql : CamposVenda) {
        // The search is case-sensitive and must match the text in CamposVenda; otherwise the
        // widening would reach AdicionarColunas and be sent on every run. The pointer used in the
        // test below is not null, since a length of 60 comes only from a column that was found.
        if (std::string_view(sql).find("ALTER COLUMN pedido_ifood") != std::string_view::npos) {
            // A column created shorter before is widened; one that is varchar(60) already is left alone.
            if (TamanhoCampo("venda", "pedido_ifood") == 60 &&
                Coluna("venda", "pedido_ifood")->tipo == "varchar")
                continue;
            Alterar(sql, "venda");
            continue;
        }
        AdicionarColunas({sql});
    }
    // The loop has already added the column if it was absent, so this concerns an older one:
    // VARCHAR(100) is widened, VARCHAR(250) left alone.
    if (TamanhoCampo("venda", "observacao_ifood") < 250)
        Alterar("ALTER TABLE public.venda ALTER COLUMN observacao_ifood TYPE VARCHAR(250)", "venda");
}

void TDataBase::CriarCampoTavelaVendaPagAntecipado() {
    for (const char* sql : CamposVendaPagAntecipado) AdicionarColunas({sql});
}

// The column cep_004 must already exist: for a missing one TamanhoCampo answers 0, and the ALTER
// then sent fails and ends the run.
void TDataBase::CriarCamposTabelaCliente() {
    // Street names from the channels are longer than the point-of-sale's column allowed.
    if (TamanhoCampo("clientes", "cep_004") < 150)
        Alterar("ALTER TABLE public.clientes ALTER COLUMN cep_004 TYPE VARCHAR(150)", "clientes");
    for (const char* sql : CamposClientes) AdicionarColunas({sql});
}

void TDataBase::CriarCamposMateriais() {
    for (const char* sql : CamposMateriais) AdicionarColunas({sql});
}

void TDataBase::CriarCamposCategorias() {
    for (const char* sql : CamposCategoria) AdicionarColunas({sql});
}

void TDataBase::CriarTabelaEventosVitrinet() {
    // Only the table's presence is checked, so a column added to this CREATE later would not reach
    // databases that already have the table.
    if (ExisteTabela("eventos_vitrinet")) return;
    Alterar(
        "CREATE TABLE IF NOT EXISTS public.eventos_vitrinet(ID SERIAL, DATA TIMESTAMP, EXECUTOU BOOLEAN, "
        "EVENTO VARCHAR(10), OBS VARCHAR(2000), ID_PEDIDO VARCHAR(50))",
        "eventos_vitrinet");
}

void TDataBase::CriarIndicesDeBusca() {
    for (const TIndiceDeBusca& indice : IndicesDeBusca)
        if (!ExisteIndice(indice.tabela, indice.coluna)) Alterar(indice.sql, indice.tabela);
}

// Answers 0 for a missing column, which callers see as too short. The fresh reading matters for
// pedido_ifood: added a moment earlier with length 60, it is seen as such and not altered again.
int TDataBase::TamanhoCampo(const std::string& tabela, const std::string& coluna) {
    // What earlier statements of this run changed is read again before a length decides.
    if (FDesatualizado) LerCatalogo();
    const TColuna* c = Coluna(tabela, coluna);
    return c ? c->tamanho : 0;
}

// The count is labelled ms, so TempoEsperaBloqueio must be in milliseconds. The setting lasts for
// the session, so each call needs its EncerrarEsperaCurta.
void DefinirEsperaCurta(TConexao& conexao) {
    conexao.Executar("SET lock_timeout = '" + std::to_string(TempoEsperaBloqueio.count()) + "ms'");
}

// Failures are swallowed because this runs in catch blocks and a destructor, where a new exception
// would replace the first error or end the program.
void EncerrarEsperaCurta(TConexao& conexao) noexcept {
    try {
        conexao.Executar("RESET lock_timeout");
    } catch (...) {
    }
}

// IS DISTINCT FROM also counts a NULL version as different, which a plain <> would not, so a
// company without a version is noticed.
void GravarVersaoServidor(TDM& dm, std::string_view versao) {
    // Only a different version is written, so a restart takes no row lock; the one that is written
    // waits a moment at most for its lock.
    dm.qry.SQL("SELECT count(*) AS diferentes FROM EMPRESAS WHERE VERSAOSERVER IS DISTINCT FROM :VERSAO");
    dm.qry.ParamByName("VERSAO").AsString(versao);
    if (dm.qry.ValorInteiro("diferentes") == 0) return;
    DefinirEsperaCurta(dm.conexao);
    try {
        // There is no WHERE: if one of two companies differs, the count is 1 and both rows are
        // written.
        dm.qry.SQL("UPDATE EMPRESAS SET VERSAOSERVER = :VERSAO");
        dm.qry.ParamByName("VERSAO").AsString(versao);
        dm.qry.ExecSQL();
    } catch (...) {
        // Without this reset, later statements on the same connection would go on giving up early
        // on their locks.
        EncerrarEsperaCurta(dm.conexao);
        throw;
    }
    EncerrarEsperaCurta(dm.conexao);
}

}  // namespace pedivia
