#include "dashboard/vendas.h"

#include <stdexcept>

#include "common/configuracao.h"
#include "common/log_diario.h"
#include "dashboard/documentos_dashboard.h"
#include "dashboard/entrega_dashboard.h"
#include "db/dm.h"
#include "db/query.h"
#include "platform/pastas.h"

namespace pedivia {

using dashboard::TDocumentoLista;
using dashboard::TDocumentoVenda;
using dashboard::TItemVendaDashboard;

namespace {

// Starts with " AND" because it is added to an existing WHERE, where V has to be the sales alias.
// NULL needs a test of its own, since in SQL a comparison of NULL with 0 is not true.
constexpr const char* CondicaoVendasNaoIntegradas =
    " AND (V.STATUS_INTEGRACAO IS NULL OR V.STATUS_INTEGRACAO = 0 )";
constexpr const char* CondicaoVendasFinalizadas = " AND (V.SIT_001 = 1)";
constexpr const char* CondicaoItensNaoIntegrados =
    " AND (STATUS_INTEGRACAO IS NULL OR STATUS_INTEGRACAO = 0)  ";

// A day of the range, "YYYY-MM-DD"; raises for anything else.
TDateTime Dia(const std::string& texto, const char* qual) {
    // The length is tested before parsing, so "2024-5-1", with 8 characters, is refused at once.
    // `qual` only tells the reader of the message which end of the range was wrong.
    const auto dia = texto.size() == 10 ? LerISO8601(texto) : std::nullopt;
    if (!dia)
        throw std::invalid_argument(std::string("data ") + qual + " inválida (AAAA-MM-DD): \"" + texto +
                                    "\"");
    return *dia;
}

}  // namespace

TVendas::TVendas(TDM& dm, IPainelLog* memo)
    : memo(memo),
      FAPI(true),
      FConfig(std::make_unique<TConfigECommerce>(dm)),
      FSQL(dm.conexao),
      FDM(dm),
      FBase(Configuracao(TChaveConfiguracao::DashboardUrl)) {
    FAPI.Dir_Log = AreaLogVendas;
    dashboard::PrepararEnvio(FAPI);
    DeleteFileOld(PastaSemCaixa(PastaTrabalho(), "Logs\\VENDAS\\"), 10, "txt");
}

void TVendas::ExibirLog(std::string_view msg) {
    // The qualification is needed: inside the class, the plain name finds this one-argument member
    // and hides the free function.
    pedivia::ExibirLog(memo, msg);
}

void TVendas::Registrar(const std::string& msg) {
    FMSG = msg;
    ExibirLog(FMSG);
    GravarLog(FMSG, AreaLogVendas);
}

std::string TVendas::Endereco(std::string_view pagina) const {
    return FBase + "/dashboard/" + std::string(pagina) + "?serialHD=" + TFuncoesIFood::NumeroSerieHD("C");
}

// Only dataIni decides. With it empty, dataFim is ignored; with dataIni given and dataFim empty,
// Preparar raises on the final date.
TPeriodo TVendas::Periodo() const {
    return dataIni.empty() ? TPeriodo::Hoje : TPeriodo::Parametros;
}

// The statement must have been built with the same Periodo(), because the two date parameters are
// bound only for a given range. The SQL text goes in first, as the parameters belong to it.
void TVendas::Preparar(TQuery& q, const std::string& sql) const {
    q.SQL(sql);
    if (Periodo() == TPeriodo::Parametros) {
        q.ParamByName("DATA_INICIAL").AsDate(Dia(dataIni, "inicial"));
        q.ParamByName("DATA_FINAL").AsDate(Dia(dataFim, "final"));
    }
}

void TVendas::Executar() {
    VendasAceitas = VendasRecusadas = ItensAceitos = ItensRecusados = 0;
    VendasNaoEnviadas = ItensNaoEnviados = 0;
    MotivoNaoEnviado.clear();
    FSemResposta = false;
    FNaoConfigurado = FBase.empty();
    if (FNaoConfigurado) {
        Registrar("Dashboard não configurado ([dashboard] url vazio): nenhuma venda enviada");
        return;
    }
    Registrar("Iniciando buscas de vendas");
    GetVendas();
    GetItens();
    Registrar("Fim");
    GravarLog("", AreaLogVendas);
    GravarLog("", AreaLogVendas);
}

// Copies the current row without moving the query, so the caller stays in charge of the loop. The
// result carries the real token, so any text for the log has to go through TextoParaLog.
TDocumentoVenda TVendas::DocumentoVenda(const TQuery& q) const {
    TDocumentoVenda d;
    d.Femail = FConfig->FEmail;
    d.Ftoken = FConfig->FToken;
    d.FidVendaLocal = q.FieldByName("IDVENDALOCAL").AsLargeInt();
    const TCampoConsulta dataHora = q.FieldByName("DATAHORA");
    // A null date becomes an empty text and not a formatted zero date. In this pattern "nn" stands
    // for the minutes, as "mm" is the month.
    d.FdataHora = dataHora.IsNull() ? "" : FormatarDataHora("yyyy-mm-dd hh:nn:ss", dataHora.AsDateTime());
    d.Fsubtotal = q.FieldByName("subtotal").AsCurrency();
    d.Fdescontos = q.FieldByName("DESCONTO").AsCurrency();
    d.Facrescimos = q.FieldByName("ACRESCIMO").AsCurrency();
    d.Ftotal = q.FieldByName("TOTAL").AsCurrency();
    d.FvalorCredito = q.FieldByName("VALORCREDITO").AsCurrency();
    d.FvalorDebito = q.FieldByName("VALORDEBITO").AsCurrency();
    d.FvalorDinheiro = q.FieldByName("VALORDINHEIRO").AsCurrency();
    d.FvalorFiado = q.FieldByName("VALORFIADO").AsCurrency();
    d.FvalorTransferencia = q.FieldByName("VALORTRANSFERENCIA").AsCurrency();
    d.FvalorOnline = q.FieldByName("VALORONLINE").AsCurrency();
    d.FvalorOutros = q.FieldByName("VALOROUTROS").AsCurrency();
    d.FvalorComissao = q.FieldByName("VALORCOMISSAO").AsCurrency();
    d.Fcanal = q.FieldByName("CANAL").AsInteger();
    // The first of the two columns of that name: the sale's own user.
    d.Foperador = q.FieldByName("OPERADOR").AsString();
    d.FtipoVenda = q.FieldByName("tipoVenda").AsString();
    d.Fidcaixa = q.FieldByName("idcaixa").AsLargeInt();
    d.Fentregador = q.FieldByName("ENTREGADOR").AsString();
    d.Fvendedor = q.FieldByName("VENDEDOR").AsString();
    d.Fgarcom = q.FieldByName("GARCOM").AsString();
    d.Fstatus = q.FieldByName("STATUS").AsString();
    const TCampoConsulta dataCaixa = q.FieldByName("DATACAIXA");
    d.FdataCaixa = dataCaixa.IsNull() ? "" : FormatarDataHora("yyyy-mm-dd", dataCaixa.AsDateTime());
    d.FnMesa = q.FieldByName("NMESA").AsString();
    d.Fjustificativa = q.FieldByName("JUSTIFICATIVA").AsString();
    return d;
}

std::string TVendas::GetVendas() {
    const std::string sql = FSQL.BuscarVenda(Periodo(), Manual ? "" : CondicaoVendasNaoIntegradas);
    GravarLog(sql, AreaLogVendas);
    TQuery q(FDM.conexao);
    Preparar(q, sql);
    q.Open();
    const int total = q.RecordCount();
    std::string ultimo;
    for (int i = 1; !q.Eof() && !Interrompido(); q.Next(), ++i) {
        Registrar(std::to_string(i) + " de " + std::to_string(total));
        const int32_t id = q.FieldByName("IDVENDALOCAL").AsInteger();
        Registrar("Iniciando integração da venda ID " + std::to_string(id));
        try {
            FIdVenda = id;
            TDocumentoVenda documento = DocumentoVenda(q);
            ultimo = dashboard::TextoDocumento(documento);
            GravarLog("Request: " + dashboard::TextoParaLog(documento), AreaLogVendas);
            const int32_t resultado = EnviarVenda(ultimo);
            if (resultado < 0) {
                ++VendasNaoEnviadas;
            } else {
                ++(resultado == 1 ? VendasAceitas : VendasRecusadas);
                AtualizarVenda(resultado);
            }
        } catch (const std::exception& e) {
            Registrar(std::string("Response: ") + e.what());
        }
        FIdVenda = -1;
        FMSG.clear();
        ExibirLog(FMSG);
        GravarLog("Response: ", AreaLogVendas);
    }
    return ultimo;
}

int32_t TVendas::EnviarVenda(const std::string& pRequest) {
    FAPI.URL = Endereco("_capturaVendas.php");
    FAPI.Method = TMethod::POST;
    FAPI.Params = {pRequest};
    FAPI.Consumir();
    return Resultado();
}

int32_t TVendas::Resultado() {
    const std::string falha = dashboard::FalhaDeEntrega(FAPI);
    if (falha.empty()) return FAPI.resposeCode == 200 ? 1 : 0;
    MotivoNaoEnviado = falha;
    FSemResposta = FAPI.resposeCode < 0;
    Registrar("não enviado: " + falha);
    return -1;
}

void TVendas::AtualizarVenda(int32_t result) {
    Registrar("Atualizando a venda na base de dados");
    try {
        // Uses the data module's shared query, because the caller's own query is still in the
        // middle of the selection. A failure is logged and swallowed, so the pass goes on; the
        // sale then keeps its old status although it has already been counted.
        TQuery& q = FDM.qry;
        q.SQL(FSQL.UpdateVenda());
        q.ParamByName("VEN_001").AsInteger(FIdVenda);
        q.ParamByName("STATUS_INTEGRACAO").AsInteger(result);
        q.ExecSQL();
    } catch (const std::exception& e) {
        ExibirLog(std::string("AtualizarVenda: ") + e.what());
        GravarLog(std::string("AtualizarVenda :") + e.what(), AreaLogVendas);
    }
}

std::string TVendas::GetItens() {
    Registrar("Iniciando Busca dos itens das vendas finalizadas");
    // The manual mode reuses the sales selection without a status filter, so sales that are not
    // finalised are included. The normal mode takes only finalised sales that still have items to
    // send.
    const std::string sql = Manual ? FSQL.BuscarVenda(Periodo(), "")
                                   : FSQL.BuscarVendaItensNaoIntegrados(Periodo(), CondicaoVendasFinalizadas);
    GravarLog(sql, AreaLogVendas);
    TQuery q(FDM.conexao);
    Preparar(q, sql);
    q.Open();
    const int total = q.RecordCount();
    for (int i = 1; !q.Eof() && !Interrompido(); q.Next(), ++i) {
        Registrar(std::to_string(i) + " de " + std::to_string(total));
        // There is no try around this call, unlike in the sales pass: a failure in reading the
        // items ends the whole pass.
        GetVendasItens(q.FieldByName("IDVENDALOCAL").AsInteger());
        FMSG.clear();
        ExibirLog(FMSG);
        GravarLog("", AreaLogVendas);
    }
    return "";
}

std::string TVendas::GetVendasItens(int32_t idVenda) {
    const std::string sql = FSQL.BuscarVendaItens(idVenda, Manual ? "" : CondicaoItensNaoIntegrados);
    GravarLog(sql, AreaLogVendas);
    TQuery q(FDM.conexao);
    q.SQL(sql);
    q.Open();
    if (q.Eof()) return "";
    TDocumentoLista<TItemVendaDashboard> documento;
    documento.Femail = FConfig->FEmail;
    documento.Ftoken = FConfig->FToken;
    for (; !q.Eof(); q.Next()) {
        auto& item = *documento.Flist.emplace_back(std::make_unique<TItemVendaDashboard>());
        item.FidVendaLocal = q.FieldByName("IDVENDALOCAL").AsLargeInt();
        item.FidItemLocal = q.FieldByName("IDITEMLOCAL").AsLargeInt();
        item.FvalorItem = q.FieldByName("VALORITEM").AsCurrency();
        item.Fqtde = q.FieldByName("QTDE").AsCurrency();
        ExibirLog("Iniciando integração do item da venda ID " + std::to_string(item.FidItemLocal));
    }
    const int32_t resultado = EnviarVEndasItens(dashboard::TextoDocumento(documento));
    FIdVenda = idVenda;
    GravarLog("Request: " + dashboard::TextoParaLog(documento), AreaLogVendas);
    if (resultado < 0) {
        ++ItensNaoEnviados;
        return "";
    }
    ++(resultado == 1 ? ItensAceitos : ItensRecusados);
    AtualizarVendaItens(resultado);
    return "";
}

int32_t TVendas::EnviarVEndasItens(const std::string& request) {
    FAPI.URL = Endereco("_capturaVendasItensMulti.php");
    FAPI.Method = TMethod::POST;
    FAPI.Params = {request};
    FAPI.Consumir();
    GravarLog("Response: " + std::to_string(FAPI.resposeCode), AreaLogVendas);
    return Resultado();
}

// One statement covers the items of the sale, with no list of numbers. A failure is logged and not
// passed on, so GetItens continues with the next sale.
void TVendas::AtualizarVendaItens(int32_t result) {
    Registrar("Atualizando status_integracao dos itens da venda " + std::to_string(FIdVenda));
    try {
        TQuery& q = FDM.qry;
        q.SQL(FSQL.UpdateVendaItens());
        q.ParamByName("VEN_001").AsInteger(FIdVenda);
        q.ParamByName("STATUS_INTEGRACAO").AsInteger(result);
        q.ExecSQL();
    } catch (const std::exception& e) {
        ExibirLog(std::string("AtualizarVendaItens: ") + e.what());
        GravarLog(std::string("AtualizarVendaItens :") + e.what(), AreaLogVendas);
    }
}

}  // namespace pedivia
