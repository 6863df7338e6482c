#pragma once
// Fills a record of the record mapper from the current row of a query: every published field from the
// column of the same name (db/serializar_objeto.h). Without a current row every field reads as empty
// (0, empty text, false, no date), as the fields of an empty selection do.
#include "common/registro.h"
#include "db/query.h"

namespace pedivia {

// Sets every published field of the record to its empty value.
void LimparRegistro(TRegistro& registro);
// The record from the current row, or emptied when there is none. Raises EDatabaseError when the row
// lacks a field's column.
void PreencherRegistro(const TQuery& lQuery, TRegistro& lClasse);

template <class T>
class TORMRTTI {
public:
    static T& SerializarObjeto(const TQuery& lQuery, T& lClasse) {
        PreencherRegistro(lQuery, lClasse);
        return lClasse;
    }
};

}  // namespace pedivia
