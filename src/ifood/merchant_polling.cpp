/*
 * Parses the polling answer once as a whole, then turns each array element back into text for the
 * record reader, so a failure stays with its own event; what was read is sorted by creation time
 * at the end.
 */
#include "ifood/merchant_polling.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ifood/ifood_comum.h"

namespace pedivia::merchant {

TEventosPolling LerEventosPolling(std::string_view resposta) {
    // With exceptions off, malformed text yields a discarded value, which is no array and so
    // raises below.
    const nlohmann::json eventos = nlohmann::json::parse(resposta, nullptr, false);
    if (!eventos.is_array()) throw EJsonRegistro("The input value is not a valid Object");
    TEventosPolling lido;
    lido.lidos = std::make_unique<TMerchantPolling>();
    for (const nlohmann::json& evento : eventos) {
        if (evento.is_null()) continue;
        const std::string texto = evento.dump();
        try {
            auto item = TItemPedidos::FromJsonString(texto);
            if (!item) continue;
            // The order's id goes into request paths: one that could leave its segment is not followed.
            if (!item->ForderId.empty() && !IdSeguro(item->ForderId))
                throw EJsonRegistro("orderId inválido: " + item->ForderId);
            // Campos() leaves FTexto out, so reading the record does not fill it.
            item->FTexto = texto;
            lido.lidos->FItems.push_back(std::move(item));
        } catch (const EJsonRegistro& e) {
            // The const operator[] needs an existing key, so contains comes first; an entry such
            // as 5 gets an empty id.
            const bool temId = evento.is_object() && evento.contains("id") && evento["id"].is_string();
            lido.ilegiveis.push_back({texto, e.what(), temId ? evento["id"].get<std::string>() : ""});
        }
    }
    std::stable_sort(lido.lidos->FItems.begin(), lido.lidos->FItems.end(),
                     [](const auto& a, const auto& b) { return a->FCreatedAt < b->FCreatedAt; });
    return lido;
}

}  // namespace pedivia::merchant
