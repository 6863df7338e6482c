/*
 * Turns iFood orders into point-of-sale sales and tells iFood what became of them, while derived
 * clients supply the requests and order fields that differ between API generations. Requests go
 * through Requisitar, which renews the token when needed and leaves status, status line and
 * failure in FAPI; callers read those before the next request overwrites them. An import runs from
 * ImportarPedido to GravarVenda, which hands callbacks to FPedidoInsert and, once the sale is
 * committed, moves on to telling iFood and filing the order. FDM.venda and FFormas are shared
 * queries, so a row or result left open in one lasts only until its next use.
 */
#include "ifood/cliente_ifood.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <exception>

#include "common/configuracao.h"
#include "common/formato_regional.h"
#include "common/formulario_url.h"
#include "common/log_diario.h"
#include "db/consulta_cep.h"
#include "db/erro_banco.h"
#include "db/query.h"
#include "db/unidade_pedido.h"
#include "ifood/ifood_comum.h"
#include "ifood/pedidos_pendentes.h"
#include "platform/pastas.h"

namespace pedivia {

namespace {

// NotificarVendas and VerificarSolicitacaoCancelamento compare with exactly this status: even a
// 200 counts as not accepted, so nothing is stored or deleted for it.
constexpr int32_t Aceito = 202;
constexpr const char* FormaNaoIdentificada = "NAO IDENTIFICADA";
// Where refused and cancelled orders' files go; not the "Cancelados" of orders left waiting.
constexpr const char* Canceledos = "Canceledos";

// Joins with CRLF between the lines and none at the end. The separator depends on the text
// gathered so far, so leading empty lines vanish: {"", "a"} gives "a", while {"a", "", "b"} keeps
// its blank line.
std::string Linhas(const std::vector<std::string>& linhas) {
    std::string texto;
    for (const std::string& linha : linhas) texto += (texto.empty() ? "" : "\r\n") + linha;
    return texto;
}

// Writes the signal file's one line. The file the previous order left is overwritten in place: cut to
// nothing first, its block would be freed and the disk asked to discard it at every order.
bool GravarSinal(const std::filesystem::path& arquivo) {
    constexpr std::string_view Linha = "Orvalhis\r\n";
    // O_TRUNC is left out on purpose, as the overwrite in place depends on it. O_CREAT covers the
    // first order, when there is no file yet, and O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    const int descritor = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descritor < 0) return false;
    // Writes at offset 0 whatever the file holds; a short write counts as a failure just as an
    // error does.
    bool gravou = ::pwrite(descritor, Linha.data(), Linha.size(), 0) == static_cast<ssize_t>(Linha.size());
    struct stat estado {};
    // The line is 10 bytes long. A file that held 14 would keep 4 old bytes after it, so only a
    // longer file is cut; one of equal size is left alone.
    if (gravou && ::fstat(descritor, &estado) == 0 && estado.st_size > static_cast<off_t>(Linha.size()))
        gravou = ::ftruncate(descritor, static_cast<off_t>(Linha.size())) == 0;
    // The close comes first in the expression so that the descriptor is released even when the
    // write failed; the other way round, && would skip it.
    return ::close(descritor) == 0 && gravou;
}

// The headers of every request to iFood but the token's.
TRequisicaoHTTP CabecalhosJson() {
    // Shared by Cabecalho and CabecalhosRequisicao, so orders fetched ahead go out with the same
    // base headers as direct requests. The bearer token is added by the callers, because it
    // changes with each renewal.
    TRequisicaoHTTP requisicao;
    requisicao.ContentType = "application/json";
    requisicao.CharSet = "UTF-8";
    requisicao.CabecalhosExtras = {
        {"cache-control", "no-cache"},
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
    };
    requisicao.Accept = "Application/json";
    return requisicao;
}

}  // namespace

int64_t NumeroInteiro(const std::string& texto) {
    int64_t numero = 0;
    const char* fim = texto.data() + texto.size();
    // The whole text must be consumed, and from_chars takes neither leading blanks nor a plus
    // sign: "12" gives 12 and "-5" gives -5, but "12a", " 12", "+12" and a number beyond 64 bits
    // give 0. Callers therefore cannot tell a real 0 from an unreadable text.
    auto [resto, erro] = std::from_chars(texto.data(), fim, numero);
    return erro == std::errc() && resto == fim && !texto.empty() ? numero : 0;
}

TClienteIfood::TClienteIfood(TDM& dm, IPainelLog* memo, std::string areaLog)
    : memo(memo), FDM(dm), FAreaLog(std::move(areaLog)), FConfiguracao(dm) {
    // The parameter areaLog was moved from in the initializer list, so the body must use the
    // member FAreaLog.
    FAPI.Dir_Log = FAreaLog;
    FPedidoInsert.DefinirDir(FAreaLog);
}

TDateTime TClienteIfood::GetTimeInDate(TDateTime Data) {
    return Data.SoData();
}

// For 10:15:30.250 the remainder is 250 ms, which leaves 10:15:30.000 of the same day.
TDateTime TClienteIfood::GetTimeInDateTime(TDateTime Data) {
    // The date stays with the time: a time of day alone would be empty at midnight, read as no time.
    return TDateTime::DeMilissegundos(Data.Milissegundos() - Data.Milissegundos() % 1000);
}

void TClienteIfood::ExibirLog(std::string_view msg) {
    // The namespace is spelled out because this member hides the free function of the same name.
    pedivia::ExibirLog(memo, msg);
}

void TClienteIfood::GerarToken() {
    // Copied before the flag is cleared below, since the log text and the final panel line still
    // need to know whether this renewal follows a refusal.
    const bool recusado = FTokenRecusado;
    // A refusal overrides the clock: a token with an hour left is still replaced after a 401.
    // After a failed renewal of an expired token, `validade` stays in the past, so the next call
    // tries again.
    if (!recusado && !TokenVencido(FConfiguracao.validade, TDateTime::Agora())) return;
    // One attempt per refusal: a renewal that fails is tried again when the next answer is a 401.
    FTokenRecusado = false;
    std::string falha;
    try {
        GravarLog(recusado ? "O IFOOD recusou o token (401): iniciando geração do Token"
                           : "Iniciando geração do Token",
                  FAreaLog);
        // Failure arrives in two ways, a returned reason or an exception, and both end in `falha`;
        // an empty text means that a token was stored.
        falha = SolicitarToken();
    } catch (const std::exception& e) {
        GravarLog(std::string(NomeClasse()) + ".GerarToken: " + e.what(), FAreaLog);
        falha = e.what();
    }
    if (recusado && !falha.empty())
        ExibirLog("O IFOOD recusou o token e não foi possível renová-lo: " + falha);
}

void TClienteIfood::GuardarToken(const std::string& token, int32_t expiraEm) {
    FConfiguracao.TOKEN = token;
    // The ten minutes keep a token from expiring between this check and its use: 3600 seconds are
    // stored as 3000. With 600 or less the validity is already reached or past, so the token is
    // soon renewed again. The sum is done in 64 bits so that the subtraction cannot overflow.
    FConfiguracao.validade = TDateTime::Agora().SomarSegundos(int64_t{expiraEm} - 600);
    FConfiguracao.GravarConfig();
    ExibirLog("Token gerado com sucesso, validade: " + regional::DataHora(FConfiguracao.validade));
}

void TClienteIfood::RegistrarRecusaToken(const std::string& url, const TResultadoHTTP& resposta) {
    GravarLog(url, FAreaLog);
    // Without a WWW-Authenticate header an empty line is logged, so that the address is still
    // followed by a line of its own.
    if (resposta.WWWAuthenticate.empty()) GravarLog("", FAreaLog);
    for (const std::string& linha : resposta.WWWAuthenticate) GravarLog(linha, FAreaLog);
    ExibirLog("Gerar Token: " + resposta.LinhaStatus + " - " + Linhas(resposta.WWWAuthenticate));
}

// Replaces the whole request, which drops the body and the Authorization and extra headers of the
// previous one. It must therefore run before Requisitar adds its own, or they would be lost.
void TClienteIfood::Cabecalho() {
    FAPI.Params.clear();
    FAPI.IdHTTP.Requisicao = CabecalhosJson();
    // With error statuses handed back as answers, Requisitar can see a 401 in resposeCode.
    FAPI.IdHTTP.RetornarErrosHTTP = true;
}

TRequisicaoHTTP TClienteIfood::CabecalhosRequisicao() const {
    TRequisicaoHTTP requisicao = CabecalhosJson();
    // The token is copied as it stands now, so GerarToken has to run before this, as
    // BuscarPedidosAntes does.
    requisicao.DefinirCabecalho("Authorization", "Bearer " + FConfiguracao.TOKEN);
    return requisicao;
}

void TClienteIfood::ACKs(const std::vector<std::string>& references) {
    for (const std::string& reference : references) ACK(reference);
}

void TClienteIfood::BuscarPedidosAntes(const std::vector<std::string>& references) {
    // The old batch goes first: its places in FBuscados would otherwise be read against the new
    // list of addresses.
    EncerrarBuscas();
    std::vector<std::string> urls;
    for (const std::string& reference : references) {
        const auto caminho = CaminhoPedido(reference);
        // A reference without a path or named twice gets no fetch of its own. PedidoBuscado finds
        // no entry for the former and asks for it directly.
        if (!caminho || FBuscados.count(reference)) continue;
        // The size before the push is the place the address is about to take. For A, B, A the list
        // holds two addresses, with A at 0 and B at 1.
        FBuscados.emplace(reference, urls.size());
        urls.push_back(FConfiguracao.API + *caminho);
    }
    // With nothing to fetch, neither a token renewal nor the fetcher is set up.
    if (urls.empty()) return;
    GerarToken();
    // The fetcher is built once and reused, so the concurrency setting is read at the first batch
    // and a later change does not reach this client.
    if (!FBusca) {
        // A value that is no positive number is taken as the default; more than 32 as 32.
        const TChaveConfiguracao chave = TChaveConfiguracao::IfoodConcurrentFetches;
        int64_t simultaneas = NumeroInteiro(pedivia::Configuracao(chave));
        if (simultaneas < 1) simultaneas = NumeroInteiro(std::string(DefinicaoConfiguracao(chave).padrao));
        const TCepDoPedido cepDoPedido = CepDoPedido();
        FBusca =
            std::make_unique<TBuscaPedidos>(static_cast<size_t>(std::min<int64_t>(simultaneas, 32)), FAreaLog,
                                            [cepDoPedido](const std::string& texto) {
                                                // Runs on the fetching threads. The function pointer
                                                // is captured by value and `this` is not captured,
                                                // so the callback does not touch the client, which
                                                // belongs to the engine thread.
                                                if (!cepDoPedido) return;
                                                if (const std::string cep = cepDoPedido(texto); !cep.empty())
                                                    TConsultaCep().BuscarIbge(cep);
                                            });
    }
    // The addresses are handed over in the order they were gathered, because PedidoBuscado asks
    // for a result by its place in that list.
    FBusca->Iniciar(std::move(urls), CabecalhosRequisicao());
}

std::string TClienteIfood::PedidoBuscado(const std::string& reference) {
    const auto buscado = FBuscados.find(reference);
    if (buscado == FBuscados.end()) return BuscarPedido(reference);
    const TBuscaPedidos::TResultado resultado = FBusca->Resultado(buscado->second);
    // A token revoked meanwhile: renewed, and the order fetched again with it.
    if (resultado.status == 401) {
        // Makes the next GerarToken ask for a new token although `validade` may still lie ahead;
        // the answer fetched ahead is dropped.
        FTokenRecusado = true;
        return BuscarPedido(reference);
    }
    // The fetch ran outside FAPI, so its outcome is copied in; otherwise UltimoStatus would still
    // tell of an earlier request.
    FAPI.resposeCode = resultado.status;
    FAPI.Falha = resultado.falha;
    return resultado.texto;
}

void TClienteIfood::EncerrarBuscas() {
    // Once the map is empty, PedidoBuscado goes back to direct requests. FBusca is kept for the
    // next batch and is null until the first one.
    FBuscados.clear();
    if (FBusca) FBusca->Encerrar();
}

std::string TClienteIfood::Requisitar(TMethod metodo, const std::string& caminho,
                                      std::vector<std::string> corpo,
                                      const std::vector<std::pair<std::string, std::string>>& cabecalhos) {
    // The order matters here: the token may be replaced by this call and must be read afterwards,
    // and Cabecalho clears the headers and Params that the following lines fill.
    GerarToken();
    FAPI.URL = FConfiguracao.API + caminho;
    Cabecalho();
    FAPI.IdHTTP.Requisicao.DefinirCabecalho("Authorization", "Bearer " + FConfiguracao.TOKEN);
    for (const auto& [nome, valor] : cabecalhos) FAPI.IdHTTP.Requisicao.DefinirCabecalho(nome, valor);
    FAPI.Method = metodo;
    FAPI.Params = std::move(corpo);
    std::string resposta = FAPI.Consumir();
    // A token iFood revoked before its time: the next request renews it instead of waiting for its
    // validity to run out.
    if (FAPI.resposeCode == 401) FTokenRecusado = true;
    return resposta;
}

std::optional<std::string> TClienteIfood::SegmentoPedido(const std::string& reference) {
    // Dots are unreserved in URLs, so encoding leaves "." and ".." unchanged, and they would be
    // resolved as steps in the path, addressing something other than an order.
    if (reference.empty() || reference == "." || reference == "..") return std::nullopt;
    return CodificarURL(reference);
}

std::string TClienteIfood::RequisitarPedido(TMethod metodo, std::string_view antes,
                                            const std::string& reference, std::string_view depois,
                                            std::vector<std::string> corpo) {
    const auto segmento = SegmentoPedido(reference);
    if (!segmento) {
        // No request runs, so the outcome is set by hand. Otherwise a caller would read the
        // previous request's status, perhaps a 202, as the answer for this order.
        FAPI.resposeCode = -1;
        FAPI.Falha = "referência de pedido inválida: \"" + reference + "\"";
        GravarLog(std::string(NomeClasse()) + ".RequisitarPedido: " + FAPI.Falha + "; nada foi enviado",
                  FAreaLog);
        return "";
    }
    return Requisitar(metodo, std::string(antes) + *segmento + std::string(depois), std::move(corpo));
}

bool TClienteIfood::ConfigAceitaAutomaticamenteIntegracao() const {
    return pedivia::ConfigAceitaAutomaticamenteIntegracao();
}

void TClienteIfood::NotificarVendas(const std::string& selecao,
                                    const std::function<int32_t(const std::string&)>& notificar) {
    TQuery vendas(FDM.conexao);
    vendas.SQL(selecao);
    vendas.Open();
    // The update has its own query because `vendas` is still open and being walked; its SQL is set
    // once and only the parameters change per sale.
    TQuery retorno(FDM.conexao);
    retorno.SQL(FSQL.AtualizarBuscarDespacho());
    for (; !vendas.Eof(); vendas.Next()) {
        const std::string pedido = vendas.FieldByName("pedido_ifood").AsString();
        if (pedido.empty()) continue;
        // `notificar` must have made its request through FAPI, since the status line stored below
        // is taken from there. A sale that was not accepted is passed over without stopping the
        // others.
        if (notificar(pedido) != Aceito) continue;
        retorno.ParamByName("RETORNO").AsString(FAPI.LinhaStatus);
        retorno.ParamByName("REFERENCE").AsString(pedido);
        retorno.ExecSQL();
    }
}

void TClienteIfood::BuscarDespacho() {
    NotificarVendas(FSQL.BuscarDespacho(), [this](const std::string& pedido) {
        // The answer's text is not needed; ConfirmarDispacho leaves the status in FAPI, and that
        // is what decides.
        ConfirmarDispacho(pedido);
        return FAPI.resposeCode;
    });
}

// Leaves FDM.venda open on the sale found, which NumeroDaVenda reads from. Any other use of
// FDM.venda replaces that row.
bool TClienteIfood::VerificarPedidoIntegrado(const std::string& reference) {
    TQuery& venda = FDM.venda;
    venda.SQL(FSQL.BuscarPedido());
    venda.ParamByName("PEDIDO_IFOOD").AsString(reference);
    venda.Open();
    return !venda.Eof();
}

bool TClienteIfood::ConfirmarNaBase(const std::string& reference) {
    if (!VerificarPedidoIntegrado(reference)) return false;
    // The same query object that found the sale now runs the update, so the sale's fields can no
    // longer be read from it.
    TQuery& q = FDM.venda;
    q.SQL(FSQL.UpdatePedidoConnfirmado());
    q.ParamByName("PEDIDO_IFOOD").AsString(reference);
    q.ExecSQL();
    return true;
}

bool TClienteIfood::CancelarPedidoNoBanco(const std::string& reference) {
    if (!VerificarPedidoIntegrado(reference)) return false;
    // The cancellation and the end of the operator's request are one change of the sale.
    TUnidadePedido unidade(FDM.conexao);
    unidade.Iniciar();
    TQuery cancelar(FDM.conexao);
    cancelar.SQL(FSQL.UpdateCancelamentoPedido());
    cancelar.ParamByName("PEDIDO_IFOOD").AsString(reference);
    cancelar.ExecSQL();
    TQuery concluir(FDM.conexao);
    concluir.SQL(FSQL.AtualizarVendaIFoodCanceladoOperador());
    concluir.ParamByName("pedido_ifood").AsString(reference);
    concluir.ExecSQL();
    // Reached only when both updates ran; an exception in either one skips the commit.
    unidade.Confirmar();
    return true;
}

std::optional<std::string> TClienteIfood::NumeroDaVenda(const std::string& reference) {
    if (!VerificarPedidoIntegrado(reference)) return std::nullopt;
    const std::string numero = FDM.venda.FieldByName("id_ifood_novo").AsString();
    // A sale without a short number answers with the full reference, so an empty optional means
    // only that there is no sale.
    return numero.empty() ? reference : numero;
}

void TClienteIfood::CancelamentoRecusado(const std::string& reference) {
    TQuery recusado(FDM.conexao);
    recusado.SQL(FSQL.AtualizarVendaIFoodCancelamentoRecusado());
    recusado.ParamByName("pedido_ifood").AsString(reference);
    recusado.ExecSQL();
}

bool TClienteIfood::VerificarSolicitacaoCancelamento(const std::string& reference,
                                                     const std::string& ShortReference) {
    // With an order loaded, the file takes that order's number: one waiting as "1234" is filed as
    // "5678" when the current order is 5678. Without one it keeps its name.
    const std::string destino = TemPedido() ? NumeroPedido() : ShortReference;
    // Both names must pass NomeArquivoSimples before a path is made of them. When the move
    // succeeds the order was still waiting, so neither iFood nor the database is asked.
    if (NomeArquivoSimples(ShortReference) && NomeArquivoSimples(destino) &&
        MoverArquivoPedido(ShortReference, Canceledos, TDateTime::Agora(), destino))
        return true;
    if (VerificarPedidoIntegrado(reference)) {
        ConfirmarCancelamento(reference);
        // The status is the one ConfirmarCancelamento has just left in FAPI. With anything but 202
        // the sale stays in the database.
        if (FAPI.resposeCode == Aceito) ExcluirVendaDB(reference);
    }
    return true;
}

void TClienteIfood::ExcluirVendaDB(const std::string& reference) {
    TQuery venda(FDM.conexao);
    venda.SQL(FSQL.BuscarPedido());
    venda.ParamByName("PEDIDO_IFOOD").AsString(reference);
    venda.Open();
    if (venda.Eof()) return;
    const int64_t id = venda.FieldByName("VEN_001").AsLargeInt();

    // A sale is never left without its lines or payments: the three deletes go together.
    TUnidadePedido unidade(FDM.conexao);
    unidade.Iniciar();
    // The rows that point to the sale by its key go first and the sale itself last.
    for (const char* exclusao :
         {"DELETE FROM VENDA_PAG_ANTECIPADO WHERE ID_VENDA = :ID",
          "DELETE FROM VENDAITEM WHERE VEN_001 = :ID", "DELETE FROM VENDA WHERE VEN_001 = :ID"}) {
        TQuery excluir(FDM.conexao);
        excluir.SQL(exclusao);
        excluir.ParamByName("ID").AsLargeInt(id);
        excluir.ExecSQL();
    }
    unidade.Confirmar();
}

void TClienteIfood::PrepararFormas(const std::vector<std::string>& codigos) {
    // A code with a PGTOS_IFOOD row takes its form (none: 0); a code without one takes the form described
    // NAO IDENTIFICADA. When that gives no form, the code NAO IDENTIFICADA is looked up the same way:
    // it goes last in the list.
    std::vector<TParametro> lista;
    // The list is one longer than the codes: two codes give three entries, the last being the
    // fallback. FormasPagamentoIfood counts on this.
    for (const std::string& codigo : codigos) lista.push_back(TParametro().AsString(codigo));
    lista.push_back(TParametro().AsString(FormaNaoIdentificada));
    TQuery& q = FFormas;
    FCodigosFormas = codigos;
    // WITH ORDINALITY numbers the entries and ORDER BY keeps that order, so a repeated code still
    // gets a row in each of its places. The inner COALESCE turns an empty ID_FORMA into 0; as a
    // null it would fall through to the FORMAPGTO lookup instead.
    q.SQL(
        "SELECT k.ORDEM, COALESCE((SELECT COALESCE(ID_FORMA, 0) FROM PGTOS_IFOOD WHERE CODE = k.CODIGO LIMIT "
        "1), (SELECT FOR_001 FROM FORMAPGTO WHERE FOR_002 = :FORMA LIMIT 1), 0) AS FORMA "
        "FROM unnest(:CODIGOS) WITH ORDINALITY AS k(CODIGO, ORDEM) ORDER BY k.ORDEM");
    q.PrepararUmaVez();
    q.ParamByName("FORMA").AsString(FormaNaoIdentificada);
    q.ParamByName("CODIGOS").AsArray(TipoParametro::Texto, lista);
}

std::vector<int32_t> TClienteIfood::FormasPagamentoIfood(const std::vector<std::string>& codigos) {
    TQuery& q = FFormas;
    // Read with the customer of this order only for the same codes; else now.
    if (!q.Active() || codigos != FCodigosFormas) {
        PrepararFormas(codigos);
        q.Open();
    }
    std::vector<int32_t> formas;
    for (; !q.Eof(); q.Next()) formas.push_back(q.FieldByName("FORMA").AsInteger());
    // The result serves one order. Closing it and forgetting the codes keeps a later order with
    // the same codes from reading a spent result.
    q.Close();
    FCodigosFormas.clear();
    // Forms are matched to payments by position alone, so a missing row would shift the rest onto
    // the wrong payments; raising stops the import instead.
    if (formas.size() != codigos.size() + 1)
        throw EDatabaseError("A busca das formas de pagamento não respondeu por todas");
    // The last row is the fallback. Rows 5, 0, 9 for two codes give 5 and 9; if the fallback is
    // itself 0, the form stays 0.
    const int32_t padrao = formas.back();
    formas.pop_back();
    for (int32_t& forma : formas)
        if (forma <= 0) forma = padrao;
    return formas;
}

bool TClienteIfood::PreencherVenda(TIntegracaoPedido& venda) {
    // Comes first, so that the values set below are not reset.
    venda.Inicializar();
    venda.id_empresa = 1;
    venda.id_usuario = 3;
    const TCabecalhoPedido cabecalho = CabecalhoPedido();
    venda.entrega = cabecalho.entrega;
    venda.total = cabecalho.total;
    venda.b_taxa_entrega = cabecalho.taxaEntrega;
    venda.RETIRADA_BALCAO = cabecalho.retiradaBalcao;
    venda.DeliveryDateTime = cabecalho.DeliveryDateTime;
    venda.tipo = "D";
    venda.data_hora = TDateTime::Agora();
    // Copied rather than read from the clock again, so both fields hold the same instant.
    venda.data_hora2 = venda.data_hora;
    venda.ven_023 = "N";
    venda.cpf_cliente = cabecalho.cpfCliente;
    // This is the key VerificarPedidoIntegrado searches by, so it must be the full identifier; the
    // short number goes to id_ifood_novo, where NumeroDaVenda finds it.
    venda.pedido_ifood = IdPedido();
    venda.desconto = cabecalho.desconto;
    venda.desconto_total = cabecalho.descontoTotal;
    venda.desconto_ifood = cabecalho.descontoIfood;
    venda.total_desconto_ifood = cabecalho.totalDescontoIfood;
    venda.TAXA_ADICIONAL_IFOOD = cabecalho.taxasAdicionais;
    venda.observacao_ifood = cabecalho.observacao;
    venda.ifood_status = 0;
    venda.canal = 1;
    venda.id_ifood_novo = NumeroPedido();
    venda.confirmou_ifood = cabecalho.confirmado;
    if (cabecalho.agendamento) {
        // Converted before it is split, because the day can change: for a store three hours behind
        // UTC, 01:30 on the 10th is 22:30 on the 9th.
        const TDateTime inicio = HoraDaLoja(*cabecalho.agendamento);
        venda.data_agendamento = GetTimeInDate(inicio);
        venda.hora_agendamento = GetTimeInDateTime(inicio);
    }
    venda.Nome_loja = cabecalho.nomeLoja;
    venda.Merchant_id = cabecalho.merchantId;
    venda.status = 8;
    return true;
}

bool TClienteIfood::PedidoSemItensSelecionados(const std::vector<TProdutoPedido>& produtos) {
    // The first product is the first line's.
    return !produtos.empty() && produtos.front().descricao == SemItensSelecionados;
}

std::vector<TLinhaVenda> TClienteIfood::LinhasVenda(const std::vector<TProdutoPedido>& produtos) const {
    std::vector<TLinhaVenda> linhas;
    auto adicionar = [&](const TItemPedido& dados, int32_t tipo, Currency desconto, std::string obs) {
        TLinhaVenda& linha = linhas.emplace_back();
        // Each new row takes the product at its own index, so lines and options must be added in
        // the order of ProdutosPedido. A line with two options followed by another line uses
        // products 0, 1, 2 and 3. A product list that is too short makes at() throw.
        linha.item_nao_vinculado = produtos.at(linhas.size() - 1).criado;
        linha.ExternalCode = dados.produto.ExternalCode;
        linha.ExternalId = dados.produto.ExternalId;
        linha.descricao = dados.produto.descricao;
        linha.quantidade = dados.quantidade;
        linha.valor_unitario = dados.valor_unitario;
        linha.desconto = desconto;
        linha.obs = std::move(obs);
        linha.touch_pai = tipo == 0 ? -1 : 0;
        linha.Tipo_produto = tipo;
        linha.painel = {"venda item gravado : " + dados.produto.descricao};
    };
    for (const TLinhaPedido& linha : LinhasPedido()) {
        // The line's note, then the free options (no price, no product code) the kitchen must see.
        std::string nota = linha.obs.empty() ? "" : linha.obs + ",";
        // The note "sem sal" with a free option "Bem passado" becomes "sem sal,Bem passado". An
        // option with a price or a code is left out of the note.
        for (const TItemPedido& opcao : linha.opcoes)
            if (!(opcao.produto.valor_unitario > Currency()) && opcao.produto.ExternalCode.empty())
                nota += opcao.produto.descricao + ",";
        // Drops the trailing comma; the check is needed because pop_back on an empty string is
        // undefined.
        if (!nota.empty()) nota.pop_back();
        adicionar(linha, 0, linha.desconto, nota);
        // Free options are written as rows too, besides appearing in the note. Options carry no
        // discount, since the line's row already bears the whole share.
        for (const TItemPedido& opcao : linha.opcoes) adicionar(opcao, 1, Currency(), opcao.obs);
    }
    return linhas;
}

std::vector<TPagamentoVenda> TClienteIfood::PagamentosComFormas(
    const std::vector<TPagamentoPedido>& pagamentos, Currency taxasAdicionais) {
    std::vector<std::string> codigos;
    for (const TPagamentoPedido& dados : pagamentos) codigos.push_back(dados.codigo);
    // formas[i] belongs to pagamentos[i], so the codes are gathered without skipping or merging
    // duplicates. An order without payments runs no lookup.
    const std::vector<int32_t> formas =
        codigos.empty() ? std::vector<int32_t>() : FormasPagamentoIfood(codigos);
    std::vector<TPagamentoVenda> venda;
    for (size_t i = 0; i < pagamentos.size(); ++i) {
        const TPagamentoPedido& dados = pagamentos[i];
        TPagamentoVenda& pagamento = venda.emplace_back();
        pagamento.id_formapgto = formas[i];
        pagamento.valor = dados.valor;
        // The fees belong to the order, so they are counted once: 2.00 over two payments is stored
        // as 2.00 and 0. Without payments no row carries them.
        pagamento.valor_adicional = i == 0 ? taxasAdicionais : Currency();
        pagamento.code = dados.code;
        pagamento.FormaVinculada = true;
        pagamento.troco = dados.troco;
        pagamento.painel = "Gravando pagamento: " + dados.descricao + " - " + regional::Numero(dados.valor);
    }
    return venda;
}

TResultadoPedido TClienteIfood::GravarVenda(bool aceitaAutomatico) {
    TPedidoVenda pedido;
    pedido.painel = [this](const std::string& msg) { ExibirLog(msg); };
    pedido.produtos = ProdutosPedido();
    for (const TProdutoPedido& produto : pedido.produtos)
        pedido.painelProdutos.push_back("Consistindo produto " + produto.descricao + " código " +
                                        produto.ExternalCode);
    pedido.semVenda = PedidoSemItensSelecionados(pedido.produtos);
    const std::vector<std::string> codigos = CodigosPagamento();
    // Lets the writer read the payment forms together with the customer. When no codes are known
    // beforehand, FFormas stays closed and FormasPagamentoIfood runs the lookup itself.
    if (!codigos.empty()) pedido.leituraComOCliente = &FFormas;
    pedido.cliente = [this, codigos](TPedidoCliente& cliente) {
        // An earlier import may have stopped before its forms were read, so any result still open
        // is discarded before this order's lookup is prepared.
        FFormas.Close();
        if (!codigos.empty()) PrepararFormas(codigos);
        PreencherCliente(cliente);
    };
    // The acceptance switch read once for the order: the sale and what iFood is told agree.
    pedido.cabecalho = [this, aceitaAutomatico](TIntegracaoPedido& venda) {
        if (!PreencherVenda(venda)) return false;
        // Only ever raises the flag: an order that iFood already reports as confirmed stays so
        // when automatic acceptance is off.
        if (aceitaAutomatico) venda.confirmou_ifood = true;
        return true;
    };
    // A header that was not written has no key to show: the failure says why.
    pedido.aoGravarCabecalho = [this](int64_t id) {
        if (id > 0) ExibirLog("venda gravado ID: " + std::to_string(id));
    };
    // The product list comes back from the writer because `criado`, which LinhasVenda reads, is
    // settled while the products are being written.
    pedido.linhas = [this](int64_t, const std::vector<TProdutoPedido>& produtos) {
        return LinhasVenda(produtos);
    };
    pedido.pagamentos = [this](int64_t) { return PagamentosVenda(); };
    pedido.marcarFinalizada = true;
    pedido.aceite = {aceitaAutomatico, aceitaAutomatico};
    // The callbacks read the client's current order, so it must not be released or replaced until
    // this returns.
    return FPedidoInsert.IntegrarPedido(pedido);
}

bool TClienteIfood::ImportarPedido() {
    const std::string numero = NumeroPedido();
    ExibirLog("Pedido encontrado referencia " + numero);
    // `memo` is a public member that can be changed after construction, so FAPI is given the
    // current panel at each import.
    FAPI.memo = memo;
    if (!PedidoTemItens()) {
        ExibirLog("Pedido " + numero + " sem itens: nenhuma venda gerada");
        // True although no sale exists: the order needs none, and false would mean a failed
        // import.
        return true;
    }

    const bool aceitaAutomatico = ConfigAceitaAutomaticamenteIntegracao();
    const TResultadoPedido venda = GravarVenda(aceitaAutomatico);
    if (!venda.Gravado()) {
        FalharIntegracao(venda.motivo, venda.id);
        return false;
    }
    // Key 0 marks an order that needed no sale: iFood is told nothing here, the file is not moved
    // and the signal is not written.
    if (venda.id == 0) return true;

    // The sale is kept from here on: what follows cannot undo it, so its failures are only logged.
    VendaIntegrada(aceitaAutomatico);
    ArquivarPedidoIntegrado(numero);
    ExibirLog("");
    return true;
}

void TClienteIfood::RegistrarImportacaoDesfeita(const std::string& justificativa, int64_t idVenda,
                                                const std::string& numero, bool noPainel) {
    // The panel said "venda gravado ID: N" a moment ago: its last word on the order is that the sale was
    // undone.
    if (noPainel)
        ExibirLog(idVenda > 0 ? "venda ID: " + std::to_string(idVenda) + " desfeita, " + justificativa
                              : justificativa);
    // Written even when the panel is left out, and it names the order's number, which the panel
    // line does not.
    GravarLog(std::string(NomeClasse()) + ".Integrar: pedido " + numero + " desfeito, " + justificativa,
              FAreaLog);
}

void TClienteIfood::ArquivarPedidoIntegrado(const std::string& numero) {
    // The exception is caught here, around the move alone, so that a file that cannot be moved
    // does not keep the signal from being written.
    try {
        MoverArquivoPedido(numero, "Integrados");
    } catch (const std::exception& e) {
        GravarLog(std::string(NomeClasse()) + ".Integrar: " + e.what(), FAreaLog);
    }
    const std::filesystem::path sinal = PastaSemCaixa(PastaPrograma(), "Ifood.txt");
    if (!GravarSinal(sinal))
        GravarLog(std::string(NomeClasse()) + ".Integrar: Não foi possível gravar " + sinal.string(),
                  FAreaLog);
}

void TClienteIfood::ArquivarPedidoRecusado(const std::string& numero) {
    try {
        // Unlike ArquivarPedidoIntegrado, no signal file follows, as there is no new sale to
        // announce.
        MoverArquivoPedido(numero, Canceledos);
    } catch (const std::exception& e) {
        // The refusal is sent; a file that cannot be moved stays where it is.
        GravarLog(std::string(NomeClasse()) + ".Rejeitar: " + e.what(), FAreaLog);
    }
}

}  // namespace pedivia
