#pragma once
// Fills a record from a query row: each published field is read from the column of the same name
// (without regard to case), in the record's field order, with the reading its type calls for.
#include "common/registro.h"
#include "db/query.h"

namespace pedivia {

// Booleans, integers, dates and date-times, money, floating values and texts are read; nested records,
// lists and null fields are left alone. Raises EDatabaseError when the row lacks a field's column.
void SerializarObjeto(const TQuery& lQuery, TRegistro& lObjeto);

}  // namespace pedivia
