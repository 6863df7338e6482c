#include "ifood/ciclo_ifood.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/configuracao.h"
#include "common/funcoes_ifood.h"
#include "common/log_diario.h"
#include "common/texto.h"
#include "db/consulta_cep.h"
#include "ifood/ifood_comum.h"
#include "ifood/merchant_ifood.h"
#include "ifood/pedidos_pendentes.h"
#include "ifood/pos_api_ifood.h"
#include "platform/pastas.h"

namespace pedivia {

using merchant::TEventoIlegivel;
using merchant::TEventosPolling;
using merchant::TItemPedidos;

namespace {

// The client's current order is the event's for as long as the event is handled, however it ends.
class TPedidoDoImportador {
public:
    explicit TPedidoDoImportador(TClienteIfood& importador) : FImportador(importador) {}
    ~TPedidoDoImportador() { FImportador.LiberarPedido(); }
    TPedidoDoImportador(const TPedidoDoImportador&) = delete;
    TPedidoDoImportador& operator=(const TPedidoDoImportador&) = delete;

private:
    TClienteIfood& FImportador;
};

// Shortens the value that starts `inicio` characters after the first occurrence of `chave` to its
// first 19 characters (the date and time without fraction or zone), everywhere it occurs.
void EncurtarValor(std::string& texto, const std::string& chave, size_t inicio) {
    const size_t posicao = texto.find(chave);
    if (posicao == std::string::npos || posicao + inicio > texto.size()) return;
    const size_t comeco = posicao + inicio;
    // The value ends at its closing quote, so a shorter stamp never takes the quote with it.
    const size_t fim = std::min(texto.find('"', comeco), comeco + 27);
    const std::string valor = texto.substr(comeco, fim - comeco);
    if (valor.size() <= 19) return;
    const std::string curto = valor.substr(0, 19);
    for (size_t p = texto.find(valor); p != std::string::npos; p = texto.find(valor, p + curto.size()))
        texto.replace(p, valor.size(), curto);
}

// Why an answer to an order's request brought no order: no answer at all or one cut off on its way
// (the request failed), an empty body, or the JSON null.
std::string MotivoSemPedido(const std::string& texto, int32_t status) {
    if (status < 0) return "a resposta do IFOOD não chegou inteira";
    if (Aparar(texto) == "null") return "o IFOOD respondeu null (status " + std::to_string(status) + ")";
    return "o IFOOD respondeu sem conteúdo (status " + std::to_string(status) + ")";
}

}  // namespace

std::unique_ptr<TClienteIfood> CriarClienteIfood(const std::string& versao, TDM& dm, IPainelLog* memo) {
    if (versao == "pos-api" || versao.empty()) return std::make_unique<TPosAPIIFood>(dm, memo);
    return std::make_unique<TMerchantIfood>(dm, memo);
}

TCicloIfood::TCicloIfood(TDM& dm, IPainelLog* memo, TEngate engate)
    : FMemo(memo),
      FEngate(std::move(engate)),
      FNegociacoes(PastaLog(AreaLogIfood)),
      FConfig(std::make_unique<TIFoodConfig>(dm)) {
    FConfig->Versao = "merchant";
    FCliente = CriarClienteIfood(FConfig->Versao, dm, memo);
    CarregarCanceladosSemVenda();
}

TCicloIfood::TCicloIfood(TDM& dm, IPainelLog* memo, TEngate engate, std::unique_ptr<TClienteIfood> cliente)
    : FMemo(memo),
      FEngate(std::move(engate)),
      FNegociacoes(PastaLog(AreaLogIfood)),
      FConfig(std::make_unique<TIFoodConfig>(dm)),
      FCliente(std::move(cliente)) {
    CarregarCanceladosSemVenda();
}

void TCicloIfood::PedidoIFoodVersaoMerchant() {
    if (!FConfig->Ativo) return;
    if (FEngate.ImportacaoLiberada && !FEngate.ImportacaoLiberada()) return;

    for (TClienteIfood::TAcompanhamento& acompanhamento : FCliente->Acompanhamentos())
        FEngate.AgendarAcompanhamento(std::move(acompanhamento));

    // A check that got no answer is no quiet day: the first failure of the cycle is told instead.
    std::string falha;
    const auto status = FCliente->StatusDaLoja();
    if (status && FCliente->UltimoStatus() == -1) falha = FCliente->FalhaUltimaRequisicao();

    // The orders' postal codes, looked up ahead while they are fetched, are asked once a cycle.
    const TConsultaCep::TRespostasGuardadas ceps;
    FNaoIntegrados.IniciarCiclo();
    FIlegiveis.IniciarBusca();
    bool listaCompleta = false;
    try {
        const std::string eventos = FCliente->Polling();
        if (falha.empty() && FCliente->UltimoStatus() == -1) falha = FCliente->FalhaUltimaRequisicao();
        MostrarAcesso(falha);
        if (status && falha.empty()) FEngate.MostrarStatus(*status);
        if (!eventos.empty()) {
            // An answer that is no event list ends the cycle; every event of it comes back next time.
            const TEventosPolling polling = LerEventosPolling(eventos);
            for (const TEventoIlegivel& ilegivel : polling.ilegiveis) TratarIlegivel(ilegivel);
            FCliente->BuscarPedidosAntes(PedidosNovos(polling));
            for (const auto& evento : polling.lidos->FItems) TratarEvento(*evento);
            // An unreadable event may belong to any order: those not seen cannot be taken as gone.
            listaCompleta = polling.ilegiveis.empty();
        } else {
            listaCompleta = FCliente->SemEventos();
        }
    } catch (...) {
        FCliente->EncerrarBuscas();
        EnviarReconhecimentos();
        MostrarNaoIntegrados(false);
        throw;
    }
    FCliente->EncerrarBuscas();
    EnviarReconhecimentos();
    MostrarNaoIntegrados(listaCompleta);

    VerificarPedido();
}

std::vector<std::string> TCicloIfood::PedidosNovos(const TEventosPolling& polling) const {
    std::vector<std::string> pedidos;
    for (const auto& evento : polling.lidos->FItems) {
        const bool novo = evento->FfullCode == "PLACED" || evento->FfullCode == "CONFIRMED";
        const bool destaLoja =
            evento->FmerchantId.empty() || evento->FmerchantId == FCliente->Configuracao().MerchantID;
        if (novo && destaLoja && !evento->ForderId.empty() && !FCanceladosSemVenda.count(evento->ForderId))
            pedidos.push_back(evento->ForderId);
    }
    return pedidos;
}

void TCicloIfood::Reconhecer(const std::string& evento) {
    FReconhecer.push_back(evento);
}

void TCicloIfood::EnviarReconhecimentos() {
    if (FReconhecer.empty()) return;
    FCliente->ACKs(std::exchange(FReconhecer, {}));
}

void TCicloIfood::MostrarAcesso(const std::string& falha) {
    if (falha.empty()) {
        if (FFalhaAcesso.empty()) return;
        FFalhaAcesso.clear();
        const std::string volta = "iFood de volta: a comunicação foi restabelecida";
        ExibirLog(FMemo, volta);
        GravarLog(volta, AreaLogIfood);
        return;
    }
    if (FFalhaAcesso.empty()) {
        FFalhaAcesso = falha;
        ExibirLog(FMemo, "iFood inacessível: " + FFalhaAcesso);
        GravarLog("A comunicação com o iFood falhou: " + FFalhaAcesso, AreaLogIfood);
    }
    FEngate.MostrarStatus("iFood inacessível: " + FFalhaAcesso);
}

void TCicloIfood::MostrarNaoIntegrados(bool listaCompleta) {
    FNaoIntegrados.ConcluirCiclo(listaCompleta);
    FIlegiveis.ConcluirBusca(listaCompleta);
    // An unreadable event waits as an order does: it may be one.
    const int quantidade = FNaoIntegrados.Quantidade() + FIlegiveis.Quantidade();
    std::string motivo = FNaoIntegrados.MotivoMaisRecente();
    if (motivo.empty()) motivo = FIlegiveis.MotivoMaisRecente();
    if ((quantidade != FQuantidadeMostrada || motivo != FMotivoMostrado) &&
        FEngate.MostrarPedidosNaoIntegrados)
        FEngate.MostrarPedidosNaoIntegrados(quantidade, motivo);
    FQuantidadeMostrada = quantidade;
    FMotivoMostrado = motivo;
    for (const std::string& aviso : FNaoIntegrados.NovosAvisos())
        if (FEngate.AvisarPedidoNaoIntegrado) FEngate.AvisarPedidoNaoIntegrado(aviso);
}

void TCicloIfood::TratarEvento(const TItemPedidos& evento) {
    TClienteIfood& importador = *FCliente;
    const std::string& tipo = evento.FfullCode;
    const bool pedidoNovo = tipo == "PLACED" || tipo == "CONFIRMED";
    const bool cancelamento = tipo == "CANCELLED";
    FNaoIntegrados.Visto(evento.ForderId);
    if (cancelamento) FNaoIntegrados.Encerrado(evento.ForderId);
    if (TratarEventoSemPedido(evento)) return;

    const std::string texto = importador.PedidoBuscado(evento.ForderId);
    TPedidoDoImportador emUso(importador);
    try {
        importador.LerPedido(texto);
    } catch (const std::exception& e) {
        GravarLog("TCicloIfood.TratarEvento: pedido " + evento.ForderId + " ilegível: " + e.what(),
                  AreaLogIfood);
        importador.ExibirLog("Pedido " + evento.ForderId +
                             " ilegível, nova tentativa no próximo ciclo: " + e.what());
        if (pedidoNovo)
            FNaoIntegrados.Falhou(evento.ForderId, evento.ForderId,
                                  std::string("o texto do pedido não pôde ser lido: ") + e.what());
        return;
    }
    if (!importador.TemPedido()) {
        const std::string motivo = MotivoSemPedido(texto, importador.UltimoStatus());
        GravarLog("TCicloIfood.TratarEvento: pedido " + evento.ForderId + " não foi obtido: " + motivo,
                  AreaLogIfood);
        importador.ExibirLog("Pedido " + evento.ForderId +
                             " ilegível, nova tentativa no próximo ciclo: " + motivo);
        if (pedidoNovo)
            FNaoIntegrados.Falhou(evento.ForderId, evento.ForderId,
                                  "o pedido não pôde ser obtido do IFOOD: " + motivo);
        return;
    }

    if (tipo == "CANCELLATION_REQUESTED" || tipo == "CANCELLATION_REQUEST_FAILED")
        return TratarSolicitacaoCancelamento(evento);

    bool venda = false;
    if (pedidoNovo) {
        venda = GarantirVenda(evento, texto);
        if (venda) Reconhecer(evento.FId);
    }
    if (cancelamento) {
        if (importador.CancelarPedidoNoBanco(evento.ForderId)) Reconhecer(evento.FId);
    } else if (!pedidoNovo || venda) {
        Reconhecer(evento.FId);
        GravarLog(evento.FCode + " " + evento.FId);
    }
}

void TCicloIfood::TratarSolicitacaoCancelamento(const TItemPedidos& evento) {
    TClienteIfood& cliente = *FCliente;
    const auto numero = cliente.NumeroDaVenda(evento.ForderId);
    const std::string pedido = "Pedido " + numero.value_or(evento.ForderId);
    if (evento.FfullCode == "CANCELLATION_REQUESTED") {
        // The order may still become a sale: the request waits for it, unacknowledged.
        if (!numero) return;
        cliente.ExibirLog(pedido + ": cancelamento solicitado");
    } else {
        const std::string motivo = evento.FMetaData ? evento.FMetaData->FCANCEL_REASON : "";
        if (numero) cliente.CancelamentoRecusado(evento.ForderId);
        const std::string recusa =
            "o IFOOD recusou o cancelamento" + (motivo.empty() ? "" : " (" + motivo + ")");
        cliente.ExibirLog(pedido + ": " + recusa + "; o pedido continua ativo");
        GravarLog("TCicloIfood.TratarSolicitacaoCancelamento: cancelamento do pedido " + evento.ForderId +
                      " falhou: " + recusa,
                  AreaLogIfood);
    }
    Reconhecer(evento.FId);
}

bool TCicloIfood::GarantirVenda(const TItemPedidos& evento, const std::string& texto) {
    TClienteIfood& importador = *FCliente;
    // An error answer reads as an order without identity: it is not the event's order.
    if (importador.IdPedido() != evento.ForderId) {
        const std::string motivo = "Pedido " + evento.ForderId +
                                   " não pôde ser obtido do IFOOD; nova tentativa no "
                                   "próximo ciclo";
        importador.ExibirLog(motivo);
        GravarLog(motivo, AreaLogIfood);
        FNaoIntegrados.Falhou(evento.ForderId, evento.ForderId, "o pedido não pôde ser obtido do IFOOD");
        return false;
    }

    if (importador.VerificarPedidoIntegrado(evento.ForderId)) {
        // A PLACED event seen again (its acknowledgement was lost) says nothing about confirmation.
        if (evento.FfullCode == "CONFIRMED") importador.ConfirmarNaBase(evento.ForderId);
        FNaoIntegrados.Integrado(evento.ForderId);
        return true;
    }

    const bool confirmado = evento.FfullCode == "CONFIRMED";
    const std::string numero = importador.NumeroPedido();
    std::string justificativa;
    // One attempt per cycle: an order that failed is tried again by the next one.
    const bool integrado = importador.IntegrarPedido(confirmado, justificativa);
    TFuncoesIFood::GravarArquivo(numero, texto, AreaLogIfood);
    if (integrado) {
        FNaoIntegrados.Integrado(evento.ForderId);
    } else {
        // Never refused on iFood: the order waits, unacknowledged, for the next cycle's attempt.
        const std::string motivo =
            "Pedido " + numero + " não integrado, nova tentativa no próximo ciclo: " + justificativa;
        importador.ExibirLog(motivo);
        GravarLog(motivo, AreaLogIfood);
        FNaoIntegrados.Falhou(evento.ForderId, numero, justificativa);
    }
    return integrado;
}

void TCicloIfood::TesteMerchant(std::string texto) {
    GravarLog("TCicloIfood.TesteMerchant: INICIALIZANDO TESTE MANUAL", AreaLogIfood);
    TClienteIfood& importador = *FCliente;
    importador.memo = FMemo;
    TPedidoDoImportador emUso(importador);
    try {
        importador.LerPedido(texto);
    } catch (const std::exception& e) {
        const std::string mensagem = e.what();
        if (mensagem.find("is not a valid date and time") != std::string::npos) texto = TratarDataTime(texto);
        GravarLog("ERRO AO SERIALIZAR JSON EM OBJETO: " + mensagem, AreaLogIfood);
        GravarLog(texto, AreaLogIfood);
        GravarLog("", AreaLogIfood);
        importador.LerPedido(texto);
    }
    if (importador.PedidoTemItens()) {
        std::string justificativa;
        importador.IntegrarPedido(false, justificativa);
    }
    GravarLog("TCicloIfood.TesteMerchant: CONCLUIDO TESTE MANUAL", AreaLogIfood);
}

std::string TCicloIfood::TratarDataTime(std::string texto) {
    EncurtarValor(texto, "createdAt", 12);
    EncurtarValor(texto, "deliveryDateTime", 19);
    return texto;
}

std::filesystem::path ArquivoTesteIfood() {
    const std::string configurado = Configuracao(TChaveConfiguracao::IfoodTestFile);
    if (configurado.empty()) return PastaPrograma() / "teste.txt";
    const std::filesystem::path arquivo(configurado);
    return arquivo.is_absolute() ? arquivo : PastaPrograma() / arquivo;
}

std::string LerArquivoTesteIfood() {
    const std::filesystem::path arquivo = ArquivoTesteIfood();
    auto texto = LerLinhasJuntas(arquivo);
    if (!texto) throw std::runtime_error("arquivo de teste do iFood não encontrado: " + arquivo.string());
    return std::move(*texto);
}

}  // namespace pedivia
