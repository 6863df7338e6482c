/*
 * Splits a polling answer into events and reads each from its own JSON text, so one bad event
 * fails alone.
 */
#include "ifood/merchant_polling.h"

#include <nlohmann/json.hpp>

namespace pedivia::merchant {

TEventosPolling LerEventosPolling(std::string_view resposta) {
    // With exceptions turned off, malformed text gives a discarded value, which is no array and so
    // raises the same error as a wrong shape.
    const nlohmann::json eventos = nlohmann::json::parse(resposta, nullptr, false);
    if (!eventos.is_array()) throw EJsonRegistro("The input value is not a valid Object");
    TEventosPolling lido;
    lido.lidos = std::make_unique<TMerchantPolling>();
    for (const nlohmann::json& evento : eventos) {
        if (evento.is_null()) continue;
        const std::string texto = evento.dump();
        try {
            auto item = TItemPedidos::FromJsonString(texto);
            if (item) lido.lidos->FItems.push_back(std::move(item));
        } catch (const EJsonRegistro& e) {
            lido.ilegiveis.push_back({texto, e.what()});
        }
    }
    return lido;
}

}  // namespace pedivia::merchant
