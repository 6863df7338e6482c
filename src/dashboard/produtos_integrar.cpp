#include "dashboard/produtos_integrar.h"

#include "common/configuracao.h"
#include "common/log_diario.h"
#include "dashboard/documentos_dashboard.h"
#include "dashboard/entrega_dashboard.h"
#include "db/dm.h"
#include "db/query.h"
#include "platform/pastas.h"

namespace pedivia {

using dashboard::TCategoriaDashboard;
using dashboard::TDocumentoLista;
using dashboard::TProdutoDashboard;

namespace {

void Log(const std::string& msg) {
    GravarLog(msg, AreaLogProdutos);
}

// The document of one catalogue list: every row of the query as an item filled by `preencher`, which
// answers the row's number; `total` gets the rows, `ids` the numbers, for flagging the list once the
// dashboard accepts it.
template <class TItem, class Preencher>
std::string DocumentoLista(TDM& dm, const TConfigECommerce& config, const std::string& sql, int32_t& total,
                           std::vector<TParametro>& ids, Preencher preencher) {
    TQuery q(dm.conexao);
    q.SQL(sql);
    q.Open();
    total = q.RecordCount();
    ids.clear();
    TDocumentoLista<TItem> documento;
    documento.Femail = config.FEmail;
    documento.Ftoken = config.FToken;
    for (; !q.Eof(); q.Next()) {
        TItem& item = *documento.Flist.emplace_back(std::make_unique<TItem>());
        ids.push_back(TParametro().AsLargeInt(preencher(q, item)));
    }
    return dashboard::TextoDocumento(documento);
}

}  // namespace

TProdutosIntegrar::TProdutosIntegrar(TDM& dm)
    : FDM(dm),
      FConfig(std::make_unique<TConfigECommerce>(dm)),
      FSQL(dm.conexao),
      FAPI(true),
      FBase(Configuracao(TChaveConfiguracao::DashboardUrl)) {
    FAPI.Dir_Log = AreaLogProdutos;
    dashboard::PrepararEnvio(FAPI);
    DeleteFileOld(PastaSemCaixa(PastaTrabalho(), "Logs\\PRODUTOS\\"), 10, "txt");
}

void TProdutosIntegrar::Executar() {
    FProdutosAceitos = FCategoriasAceitas = false;
    FProdutosNaoEnviados.clear();
    FCategoriasNaoEnviadas.clear();
    FNaoConfigurado = FBase.empty();
    if (FNaoConfigurado) {
        Log("Dashboard não configurado ([dashboard] url vazio): produtos e categorias não enviados");
        return;
    }
    Log("Iniciando a integração Produtos/Categoria");
    const std::string produtos = ListaProdutos();
    if (FtotalProdutos > 0) {
        FProdutosAceitos =
            Enviar(FBase + "/dashboard/_capturaProdutos.php?serialHD=" + TFuncoesIFood::NumeroSerieHD("C"),
                   produtos, FProdutosNaoEnviados);
        if (FProdutosAceitos)
            Marcar("UPDATE MATERIAIS SET INTEGRADO = TRUE WHERE MAT_001 = ANY(:IDS)", FidsProduto);
    }
    // Without an answer for the products the categories would get none either.
    if (!FProdutosNaoEnviados.empty() && FAPI.resposeCode < 0) {
        FCategoriasNaoEnviadas = FProdutosNaoEnviados;
        Log("Finalizado a integração Produtos/Categoria");
        return;
    }
    const std::string categorias = ListaCategorias();
    if (FTotalCategorias > 0) {
        FCategoriasAceitas =
            Enviar(FBase + "/dashboard/_capturaCategorias.php", categorias, FCategoriasNaoEnviadas);
        if (FCategoriasAceitas)
            Marcar("UPDATE CATEGORIA SET INTEGRADO = TRUE WHERE CAT_001 = ANY(:IDS)", FIdsCategoria);
    }
    Log("Finalizado a integração Produtos/Categoria");
}

// The lambda copies one row into one item and returns the product number, which DocumentoLista
// adds to FidsProduto. A product with two stock rows appears twice in the document and twice in
// the numbers, which an IN list tolerates.
std::string TProdutosIntegrar::ListaProdutos() {
    const std::string sql = FSQL.BuscarProdutos();
    Log("SQL Produtos");
    Log(sql);
    return DocumentoLista<TProdutoDashboard>(
        FDM, *FConfig, sql, FtotalProdutos, FidsProduto, [](TQuery& q, TProdutoDashboard& produto) {
            produto.FidLocal = q.FieldByName("ID").AsLargeInt();
            produto.FidCategoriaLocal = q.FieldByName("ID_CATEGORIA").AsString();
            produto.FnomeProduto = TFuncoesIFood::preparaString(q.FieldByName("DESCRICAO").AsString(), true);
            produto.FestoqueAtual = q.FieldByName("QUANTIDADE").AsLargeInt();
            produto.FestoqueMin = q.FieldByName("ESTOQUEMIN").AsLargeInt();
            produto.Fcusto = q.FieldByName("CUSTO").AsCurrency();
            produto.Fvalor = q.FieldByName("VALOR").AsCurrency();
            return produto.FidLocal;
        });
}

std::string TProdutosIntegrar::ListaCategorias() {
    const std::string sql = FSQL.BuscarCategorias();
    Log("SQL DAS CATEGORIAS: ");
    Log(sql);
    return DocumentoLista<TCategoriaDashboard>(
        FDM, *FConfig, sql, FTotalCategorias, FIdsCategoria, [](TQuery& q, TCategoriaDashboard& categoria) {
            categoria.FidCategoriaLocal = q.FieldByName("ID").AsLargeInt();
            categoria.FnomeCategoria =
                TFuncoesIFood::preparaString(q.FieldByName("DESCRICAO").AsString(), true);
            return categoria.FidCategoriaLocal;
        });
}

bool TProdutosIntegrar::Enviar(const std::string& url, const std::string& documento,
                               std::string& naoEnviado) {
    FAPI.URL = url;
    FAPI.Method = TMethod::POST;
    FAPI.Params = {documento};
    FAPI.Consumir();
    naoEnviado = dashboard::FalhaDeEntrega(FAPI);
    if (!naoEnviado.empty()) Log("não enviado: " + naoEnviado);
    return FAPI.resposeCode == 200 || FAPI.resposeCode == 201;
}

void TProdutosIntegrar::Marcar(const std::string& sql, const std::vector<TParametro>& ids) {
    TQuery q(FDM.conexao);
    q.SQL(sql);
    q.ParamByName("IDS").AsArray(TipoParametro::Inteiro64, ids);
    q.ExecSQL();
}

void IntegrarProdutos(TDM& dm) {
    TProdutosIntegrar produtos(dm);
    produtos.Executar();
}

}  // namespace pedivia
