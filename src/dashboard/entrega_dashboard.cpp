/*
 * Makes error statuses come back as answers, then judges delivery: a status of 503 gives a reason,
 * 422 gives none.
 */
#include "dashboard/entrega_dashboard.h"

namespace pedivia::dashboard {

void PrepararEnvio(TAPI& api) {
    api.IdHTTP.RetornarErrosHTTP = true;
}

std::string FalhaDeEntrega(const TAPI& api) {
    if (api.resposeCode < 0) return "o dashboard não respondeu (falha na conexão; detalhes no log)";
    if (api.resposeCode >= 500) return "o dashboard falhou ao receber (" + api.LinhaStatus + ")";
    return "";
}

}  // namespace pedivia::dashboard
