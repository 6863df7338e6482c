#include "partner/eventos_vitrinet.h"

#include <charconv>
#include <optional>

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/dm.h"
#include "db/larguras_colunas.h"
#include "db/query.h"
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

void TEventosVitrinet::Executar() {
    // The commands' own panel lines stay out of the panel; the queue tells its own.
    TIntegracaoVitrinet cliente(FDM, FRest, nullptr);
    if (!cliente.Configurado()) return;
    // The row's texts come from the point of sale: one line each, whatever they hold.
    const auto mostrar = [this](const std::string& linha) {
        if (FMemo) FMemo->AcrescentarLinha(TextoDeUmaLinha(linha));
    };

    TQuery fila(FDM.conexao);
    TQuery marca(FDM.conexao);
    // ID after DATA: rows queued at the same moment go out in the order they were queued.
    fila.SQL("SELECT * FROM eventos_vitrinet where executou <> true order by data, id");
    fila.Open();
    for (; !fila.Eof(); fila.Next()) {
        const std::string letra = fila.FieldByName("EVENTO").AsString();
        const std::string pedido = fila.FieldByName("ID_PEDIDO").AsString();
        const std::string descricao = "\"" + letra + "\" do Pedido " + pedido;
        mostrar("Executando comando " + descricao + ".");

        bool executou = true;
        std::string obs = Executado;
        if (const auto comando = Comando(letra)) {
            const TResultadoComando resultado = cliente.EnviarComando(*comando, IdPedido(pedido));
            if (resultado.Entrega == TResultadoComando::Recusado) {
                obs = "COMANDO RECUSADO PELO PARCEIRO: STATUS " + std::to_string(resultado.Status);
                mostrar("Comando " + descricao + " recusado pelo Tavu Web (status " +
                        std::to_string(resultado.Status) + ").");
            } else if (resultado.Entrega == TResultadoComando::NaoEntregue) {
                executou = false;
                obs = "COMANDO NÃO ENTREGUE AO PARCEIRO, NOVA TENTATIVA NO PRÓXIMO CICLO: " + resultado.Erro;
                const std::string msg =
                    "Comando " + descricao +
                    " não entregue ao Tavu Web, nova tentativa em seguida: " + resultado.Erro;
                mostrar(msg);
                GravarLog(msg, AreaLogVitrinet);
            }
        } else {
            obs = "COMANDO DESCONHECIDO, NADA FOI ENVIADO AO PARCEIRO";
            mostrar("Comando " + descricao + " desconhecido: nada foi enviado ao Tavu Web.");
        }

        marca.SQL("update eventos_vitrinet set EXECUTOU = :EXECUTOU, obs = :obs where ID = :COD");
        marca.ParamByName("EXECUTOU").AsBoolean(executou);
        marca.ParamByName("obs").AsString(
            AjustarTextoAColuna(FDM.conexao, "eventos_vitrinet", "obs", obs, AreaLogVitrinet));
        marca.ParamByName("COD").AsInteger(fila.FieldByName("ID").AsInteger());
        marca.ExecSQL();
        // What could not be delivered holds back the rows behind it.
        if (!executou) break;
    }
}

}  // namespace pedivia
