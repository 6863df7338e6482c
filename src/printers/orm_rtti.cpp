/*
 * Fills a record from a query's current row, or empties it when the query is closed or past its
 * last row, so no values of an earlier record remain.
 */
#include "printers/orm_rtti.h"

#include <type_traits>
#include <variant>

#include "db/serializar_objeto.h"

namespace pedivia {

void LimparRegistro(TRegistro& registro) {
    for (const Campo& c : registro.Campos()) {
        std::visit(
            [](auto ref) {
                using R = decltype(ref);
                // Nested records and lists clear themselves; a plain field is overwritten through
                // its pointer with its type's empty value, such as 0 or "".
                if constexpr (std::is_same_v<R, RefRegistro> || std::is_same_v<R, RefLista>)
                    ref.limpar();
                else if constexpr (std::is_pointer_v<R>)
                    *ref = std::remove_pointer_t<R>{};
            },
            c.ref);
    }
}

void PreencherRegistro(const TQuery& lQuery, TRegistro& lClasse) {
    if (!lQuery.Active() || lQuery.Eof())
        LimparRegistro(lClasse);
    else
        SerializarObjeto(lQuery, lClasse);
}

}  // namespace pedivia
