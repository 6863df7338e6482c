/*
 * Walks the record's fields and lets the pointer type held in each field's variant choose, at
 * compile time, the typed read of the matching column.
 */
#include "db/serializar_objeto.h"

#include <type_traits>
#include <variant>

namespace pedivia {

void SerializarObjeto(const TQuery& lQuery, TRegistro& lObjeto) {
    // Fields are written one at a time, so a missing column leaves the earlier fields already
    // filled from the row.
    for (const Campo& c : lObjeto.Campos()) {
        std::visit(
            [&](auto ref) {
                using T = decltype(ref);
                // The types are compared exactly. An alternative without a branch compiles to
                // nothing, so its column is not even looked up and may be absent.
                if constexpr (std::is_same_v<T, bool*>) {
                    *ref = lQuery.FieldByName(c.nome).AsBoolean();
                } else if constexpr (std::is_same_v<T, int32_t*>) {
                    *ref = lQuery.FieldByName(c.nome).AsInteger();
                } else if constexpr (std::is_same_v<T, int64_t*>) {
                    *ref = lQuery.FieldByName(c.nome).AsLargeInt();
                } else if constexpr (std::is_same_v<T, TDate*>) {
                    *ref = TDate(lQuery.FieldByName(c.nome).AsDateTime());
                } else if constexpr (std::is_same_v<T, TDateTime*>) {
                    *ref = lQuery.FieldByName(c.nome).AsDateTime();
                } else if constexpr (std::is_same_v<T, Currency*>) {
                    *ref = lQuery.FieldByName(c.nome).AsCurrency();
                } else if constexpr (std::is_same_v<T, double*>) {
                    *ref = lQuery.FieldByName(c.nome).AsFloat();
                } else if constexpr (std::is_same_v<T, std::string*>) {
                    *ref = lQuery.FieldByName(c.nome).AsString();
                }
            },
            c.ref);
    }
}

}  // namespace pedivia
