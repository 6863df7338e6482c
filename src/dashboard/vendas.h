#pragma once
// TVendas: one upload of the store's sales, and then of the items of those sales, to the reporting
// dashboard ([dashboard] url). Normally only what the dashboard has not accepted yet goes (STATUS_INTEGRACAO
// NULL or 0); in the manual mode every sale and item of the range goes again. One JSON document per sale
// and one per sale's item list; the dashboard's word on each post (1 accepted with 200, 0 refused with
// any other answer below 500) is written into STATUS_INTEGRACAO of the sale or of all its items. A post
// that did not reach the dashboard (no answer, or 500 and above) writes nothing, so the next run sends
// it again; without an answer at all the run stops there, since nothing else would get through. Every step
// goes to the "VENDAS" daily log and, with a panel, to the panel. Runs on the calling thread with the data
// module it is given.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/api.h"
#include "common/funcoes_ifood.h"
#include "common/painel_log.h"
#include "db/config_ecommerce.h"
#include "db/sql.h"

namespace pedivia {

class TDM;
class TQuery;

namespace dashboard {
struct TDocumentoVenda;
}

// The daily log area of the sales upload ("LOGS/VENDAS").
inline constexpr const char* AreaLogVendas = "VENDAS\\";

class TVendas {
public:
    // Loads the e-commerce settings (raises when they cannot be read) and prunes the "VENDAS" logs older
    // than ten days.
    explicit TVendas(TDM& dm, IPainelLog* memo = nullptr);
    TVendas(const TVendas&) = delete;
    TVendas& operator=(const TVendas&) = delete;

    // One complete run: the sales pass, then the items pass. A failure of a selection statement, an
    // invalid range and any failure of the items pass other than a post or a status update end it
    // and reach the caller.
    void Executar();

    // The sales pass; answers the last sale document built (empty when there was none).
    std::string GetVendas();
    // The items pass.
    std::string GetItens();
    // Builds, posts and marks the items of one sale.
    std::string GetVendasItens(int32_t idVenda);
    // Posts a document; 1 when the dashboard answered 200, 0 when it refused it, −1 when it was not
    // delivered (the reason in MotivoNaoEnviado).
    int32_t EnviarVenda(const std::string& pRequest);
    int32_t EnviarVEndasItens(const std::string& request);
    // Writes the outcome into the status of the sale FIdVenda, or of all its items.
    void AtualizarVenda(int32_t result);
    void AtualizarVendaItens(int32_t result);
    void ExibirLog(std::string_view msg);

    // false: only sales and items not accepted yet; true: every one of the range.
    bool Manual = false;
    IPainelLog* memo;
    // The range, "YYYY-MM-DD" each; an empty dataIni means the database's today.
    std::string dataIni;
    std::string dataFim;
    // Asked from another thread to stop: the run ends before its next post.
    const std::atomic<bool>* Interromper = nullptr;

    // What the last run posted: sales and sales' item lists, accepted, refused or not delivered.
    int VendasAceitas = 0, VendasRecusadas = 0, ItensAceitos = 0, ItensRecusados = 0;
    int VendasNaoEnviadas = 0, ItensNaoEnviados = 0;
    // Why the last post that was not delivered did not reach the dashboard.
    std::string MotivoNaoEnviado;
    bool NaoEnviado() const { return VendasNaoEnviadas + ItensNaoEnviados > 0; }
    // Whether the last run did nothing because the dashboard is not configured.
    bool NaoConfigurado() const { return FNaoConfigurado; }

private:
    // Shows the message (when there is a panel) and writes it to the daily log.
    void Registrar(const std::string& msg);
    bool Interrompido() const { return FSemResposta || (Interromper && Interromper->load()); }
    // The outcome of the post just made (1, 0 or −1, as EnviarVenda answers); a post not delivered is
    // shown and logged.
    int32_t Resultado();
    // The dashboard's address of a page, with the installation identifier.
    std::string Endereco(std::string_view pagina) const;
    // Puts the statement into the query and binds the range when one was given.
    void Preparar(TQuery& q, const std::string& sql) const;
    TPeriodo Periodo() const;
    dashboard::TDocumentoVenda DocumentoVenda(const TQuery& q) const;

    std::string FMSG;
    TAPI FAPI;
    int32_t FIdVenda = -1;
    std::unique_ptr<TConfigECommerce> FConfig;
    TSQL FSQL;
    TDM& FDM;
    std::string FBase;  // [dashboard] url
    bool FNaoConfigurado = false;
    bool FSemResposta = false;  // a post of this run got no answer: the run ends
};

}  // namespace pedivia
