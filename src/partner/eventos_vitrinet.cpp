#include "partner/eventos_vitrinet.h"

#include <charconv>
#include <optional>

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/larguras_colunas.h"
#include "db/query.h"
#include "db/unidade_pedido.h"
#include "partner/integracao_vitrinet.h"

namespace pedivia {

namespace {

constexpr const char* Executado = "COMANDO EXECUTADO COM SUCESSO";

std::optional<TComandoVitrinet> Comando(const std::string& letra) {
    if (letra == "A") return TComandoVitrinet::Aceitar;
    if (letra == "P") return TComandoVitrinet::Pronto;
    if (letra == "C") return TComandoVitrinet::Cancelar;
    if (letra == "F") return TComandoVitrinet::Finalizar;
    return std::nullopt;
}

// The order id of the row; 0 when it is not a whole number.
int64_t IdPedido(const std::string& texto) {
    int64_t id = 0;
    const char* fim = texto.data() + texto.size();
    auto [resto, erro] = std::from_chars(texto.data(), fim, id);
    return erro == std::errc() && resto == fim ? id : 0;
}

}  // namespace

TEventosVitrinet::TEventosVitrinet(TDM& dm, TRestVitrinet& rest, IPainelLog* memo)
    : FDM(dm), FRest(rest), FMemo(memo) {}

void TEventosVitrinet::AvisarEspera(int32_t id, const std::string& descricao, int64_t segundos,
                                    const std::string& motivo) {
    if (segundos <= EsperaLongaSegundos || !FAvisados.insert(id).second) return;
    const std::string msg = "Comando " + descricao + " aguarda há " + std::to_string(segundos / 60) +
                            " min: o envio ao Tavu Web falhou (" + motivo +
                            "); os comandos seguintes esperam por ele.";
    if (FMemo) FMemo->AcrescentarLinha(TextoDeUmaLinha(msg));
    GravarLog(msg, AreaLogVitrinet);
}

void TEventosVitrinet::Executar() {
    // The commands' own panel lines stay out of the panel; the queue tells its own.
    TIntegracaoVitrinet cliente(FDM, FRest, nullptr);
    if (!cliente.Configurado()) return;
    // The row's texts come from the point of sale: one line each, whatever they hold.
    const auto mostrar = [this](const std::string& linha) {
        if (FMemo) FMemo->AcrescentarLinha(TextoDeUmaLinha(linha));
    };
    const bool aceitaAutomatico = cliente.ConfigAceitaAutomaticamenteIntegracao();
    const bool pausa = std::chrono::steady_clock::now() < FNaoAntesDe;

    TQuery fila(FDM.conexao);
    TQuery marca(FDM.conexao);
    // ID after DATA: rows queued at the same moment go out in the order they were queued.
    fila.SQL(
        "SELECT *, CAST(EXTRACT(EPOCH FROM LOCALTIMESTAMP - data) AS BIGINT) AS ESPERA_SEGUNDOS "
        "FROM eventos_vitrinet where executou <> true order by data, id");
    fila.Open();
    for (; !fila.Eof(); fila.Next()) {
        const int32_t id = fila.FieldByName("ID").AsInteger();
        const std::string letra = fila.FieldByName("EVENTO").AsString();
        const std::string pedido = fila.FieldByName("ID_PEDIDO").AsString();
        const int64_t espera = fila.FieldByName("ESPERA_SEGUNDOS").AsLargeInt();
        const std::string descricao = "\"" + letra + "\" do Pedido " + pedido;
        // The partner asked for a pause: the head of the queue waits for it.
        if (pausa) {
            AvisarEspera(id, descricao, espera, FMotivoEspera);
            break;
        }
        mostrar("Executando comando " + descricao + ".");

        bool executou = true;
        bool confirmarVenda = false;
        std::string obs = Executado;
        std::string motivo;
        if (const auto comando = Comando(letra)) {
            const TResultadoComando resultado = cliente.EnviarComando(*comando, IdPedido(pedido));
            if (resultado.Entrega == TResultadoComando::Aceito) {
                // The acceptance the import could not deliver: its sale is confirmed only now.
                confirmarVenda = aceitaAutomatico && *comando == TComandoVitrinet::Aceitar;
            } else if (resultado.Entrega == TResultadoComando::Recusado) {
                obs = "COMANDO RECUSADO PELO PARCEIRO: STATUS " + std::to_string(resultado.Status);
                mostrar("Comando " + descricao + " recusado pelo Tavu Web (status " +
                        std::to_string(resultado.Status) + ").");
            } else {
                executou = false;
                motivo = resultado.Erro;
                std::string quando = "em seguida";
                if (resultado.EsperarSegundos && *resultado.EsperarSegundos > 0) {
                    FNaoAntesDe =
                        std::chrono::steady_clock::now() + std::chrono::seconds(*resultado.EsperarSegundos);
                    FMotivoEspera = motivo;
                    quando = "em " + std::to_string(*resultado.EsperarSegundos) + " s";
                }
                obs = "COMANDO NÃO ENTREGUE AO PARCEIRO, NOVA TENTATIVA NO PRÓXIMO CICLO: " + motivo;
                const std::string msg = "Comando " + descricao +
                                        " não entregue ao Tavu Web, nova tentativa " + quando + ": " + motivo;
                mostrar(msg);
                GravarLog(msg, AreaLogVitrinet);
            }
        } else {
            obs = "COMANDO DESCONHECIDO, NADA FOI ENVIADO AO PARCEIRO";
            mostrar("Comando " + descricao + " desconhecido: nada foi enviado ao Tavu Web.");
        }

        // The sale's confirmation and the row's mark are one unit of work.
        TUnidadePedido unidade(FDM.conexao);
        if (confirmarVenda) {
            unidade.Iniciar();
            cliente.ConfirmarVenda(IdPedido(pedido));
        }
        marca.SQL("update eventos_vitrinet set EXECUTOU = :EXECUTOU, obs = :obs where ID = :COD");
        marca.ParamByName("EXECUTOU").AsBoolean(executou);
        marca.ParamByName("obs").AsString(
            AjustarTextoAColuna(FDM.conexao, "eventos_vitrinet", "obs", obs, AreaLogVitrinet));
        marca.ParamByName("COD").AsInteger(id);
        marca.ExecSQL();
        if (confirmarVenda) unidade.Confirmar();
        // What could not be delivered holds back the rows behind it.
        if (!executou) {
            AvisarEspera(id, descricao, espera, motivo);
            break;
        }
    }
}

}  // namespace pedivia
