#include "db/database.h"

#include <exception>

#include "common/log_diario.h"
#include "db/larguras_colunas.h"

namespace pedivia {

namespace {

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
};

constexpr const char* CamposVendaPagAntecipado[] = {
    "ALTER TABLE public.venda_pag_antecipado ADD IF NOT EXISTS FORMA_VINCULADA boolean default true",
    "ALTER TABLE public.venda_pag_antecipado ADD IF NOT EXISTS CODE_IFOOD VARCHAR(50)",
};

constexpr const char* CamposClientes[] = {
    "ALTER TABLE public.clientes ADD IF NOT EXISTS ID_IFOOD BIGINT",
    "ALTER TABLE public.clientes ADD IF NOT EXISTS QTDE_COMPRA BIGINT",
    "ALTER TABLE public.clientes ADD IF NOT EXISTS ID_VITRINET BIGINT",
};

constexpr const char* CamposMateriais[] = {
    "ALTER TABLE public.materiais ADD IF NOT EXISTS INTEGRADO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.materiais ADD IF NOT EXISTS sincronizado INTEGER DEFAULT 0",
};

constexpr const char* CamposCategoria[] = {
    "ALTER TABLE public.categoria  ADD IF NOT EXISTS  INTEGRADO BOOLEAN DEFAULT FALSE",
    "ALTER TABLE public.categoria ADD IF NOT EXISTS sincronizado INTEGER DEFAULT 0",
};

}  // namespace

void TDataBase::ExecutarQuerys() {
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
    // Some columns have just been widened: the writers' text fitting reads the widths again.
    FDM.conexao.Larguras().Esquecer();
}

void TDataBase::RodaExec(const std::string& sql) {
    FDM.qry.SQL(sql);
    FDM.qry.ExecSQL();
}

void TDataBase::CriarTabela() {
    RodaExec(
        "CREATE TABLE IF NOT EXISTS empresa_sincronizacao(  Descricao varchar(50),  IdEmpresaPai integer,  "
        "IdEmpresaFilho Integer,  pastaSaida varchar(100),  PastaEntrada varchar(100),  DataHoraUltimaSinc "
        "\"timestamp\")");
    // The key column came later than the table; an installation where it cannot be added still works.
    try {
        RodaExec("ALTER TABLE public.empresa_sincronizacao ADD IF NOT EXISTS id Serial");
    } catch (const std::exception& e) {
        GravarLog(std::string("TDataBase.CriarTabela_empresa_sincronizacao: ") + e.what());
    }
}

void TDataBase::CriarCamposFormasPgto() {
    RodaExec("ALTER TABLE public.formapgto ADD IF NOT EXISTS PAGAMENTO_IFOOD BOOLEAN DEFAULT FALSE");
}

void TDataBase::InserirFormasPagamentoIFood() {
    TQuery& qry = FDM.qry;
    for (const TPagamentoIFood& p : PagamentosIFood) {
        qry.SQL("select * from PGTOS_IFOOD where CODE = :CODE");
        qry.ParamByName("CODE").AsString(p.code);
        qry.Open();
        bool existe = !qry.IsEmpty();
        qry.Close();
        if (existe)
            qry.SQL("UPDATE PGTOS_IFOOD SET DESCRICAO = :DESCRICAO, TIPO = :TIPO WHERE CODE = :CODE");
        else
            qry.SQL("insert into PGTOS_IFOOD(CODE,DESCRICAO, TIPO) values(:CODE, :DESCRICAO, :TIPO)");
        qry.ParamByName("CODE").AsString(p.code);
        qry.ParamByName("DESCRICAO").AsString(p.descricao);
        qry.ParamByName("TIPO").AsInteger(p.tipo);
        qry.ExecSQL();
    }
}

void TDataBase::CriarCamposTabelaEmpresas() {
    for (const char* sql : CamposEmpresas) RodaExec(sql);
}

void TDataBase::CriarCamposTabelaCaixa() {
    for (const char* sql : CamposCaixa) RodaExec(sql);
}

void TDataBase::CriarCamposTabelaVenda() {
    for (const char* sql : CamposVenda) RodaExec(sql);
    if (TamanhoCampo("venda", "observacao_ifood") < 250)
        RodaExec("ALTER TABLE public.venda ALTER COLUMN observacao_ifood TYPE VARCHAR(250)");
}

void TDataBase::CriarCampoTavelaVendaPagAntecipado() {
    for (const char* sql : CamposVendaPagAntecipado) RodaExec(sql);
}

void TDataBase::CriarCamposTabelaCliente() {
    // Street names from the channels are longer than the point-of-sale's column allowed.
    if (TamanhoCampo("clientes", "cep_004") < 150)
        RodaExec("ALTER TABLE public.clientes ALTER COLUMN cep_004 TYPE VARCHAR(150)");
    for (const char* sql : CamposClientes) RodaExec(sql);
}

void TDataBase::CriarCamposMateriais() {
    for (const char* sql : CamposMateriais) RodaExec(sql);
}

void TDataBase::CriarCamposCategorias() {
    for (const char* sql : CamposCategoria) RodaExec(sql);
}

void TDataBase::CriarTabelaEventosVitrinet() {
    RodaExec(
        "CREATE TABLE IF NOT EXISTS public.eventos_vitrinet(ID SERIAL, DATA TIMESTAMP, EXECUTOU BOOLEAN, "
        "EVENTO VARCHAR(10), OBS VARCHAR(2000), ID_PEDIDO VARCHAR(50))");
}

int TDataBase::TamanhoCampo(std::string_view tabela, std::string_view coluna) {
    TQuery& qry = FDM.qry;
    qry.SQL(
        "select character_maximum_length as tamanho_campo from information_schema.columns "
        "where table_name = :TABELA and column_name = :COLUNA");
    qry.ParamByName("TABELA").AsString(tabela);
    qry.ParamByName("COLUNA").AsString(coluna);
    return static_cast<int>(qry.ValorInteiro("tamanho_campo"));
}

void GravarVersaoServidor(TDM& dm, std::string_view versao) {
    dm.qry.SQL("UPDATE EMPRESAS SET VERSAOSERVER = :VERSAO");
    dm.qry.ParamByName("VERSAO").AsString(versao);
    dm.qry.ExecSQL();
}

}  // namespace pedivia
