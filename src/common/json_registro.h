#pragma once
// JSON text ↔ records, on the field list of TRegistro: the one reader and the one writer every JSON
// record of the system goes through.
//
// Reading: the text must be one JSON object; empty text or `null` gives no record, anything else raises
// EJsonRegistro("The input value is not a valid Object"). A member fills the field whose published name
// equals its key without regard to case; unknown keys are ignored, missing keys and `null` members leave
// the field empty. Nested objects become records, arrays lists of records, in order. A value that cannot
// be converted to its field, or an array where an object belongs (or the reverse), fails the whole
// reading. Money is read from the number's own text, so it is exact to four places; date-times come
// from ISO 8601 text (a zone suffix converts to UTC; empty text is no date), or from day-count numbers
// within the years 1 to 9999. Booleans take true/false, the texts "true"/"false" or a number (zero is
// false); text fields take any scalar as its text.
//
// Writing: one key per field in CamposJson() order, named by the published name with its first letter
// lowered; no white space; money as a plain decimal number, date-times as "yyyy-mm-ddThh:nn:ss.zzzZ"
// of the value as it stands, dates as day counts, absent records and RefNula fields as null.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/registro.h"

namespace pedivia {

class EJsonRegistro : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the text into a newly made record. Answers false, leaving the record untouched, for empty
// text or `null`; raises EJsonRegistro otherwise when the text cannot be read, and then the record may
// hold part of the reading — use FromJsonString, which never hands such a record out.
bool LerJsonRegistro(std::string_view texto, TRegistro& registro);

// A new record of class T read from the text; nullptr for empty text or `null`; raises EJsonRegistro.
template <class T>
std::unique_ptr<T> FromJsonString(std::string_view texto) {
    auto registro = std::make_unique<T>();
    if (!LerJsonRegistro(texto, *registro)) return nullptr;
    return registro;
}

enum class FormaJson {
    Padrao,  // UTF-8 kept as it is; only the quote, the backslash and control characters escaped
    Ascii,   // plain ASCII: also "/" escaped, every other character outside 32..127 as \uXXXX (upper case)
};

std::string ToJsonString(const TRegistro& registro, FormaJson forma = FormaJson::Padrao);

// Base of a record with its JSON operations: T::FromJsonString(texto) and registro.ToJsonString().
template <class T>
class TRegistroJson : public TRegistro {
public:
    static std::unique_ptr<T> FromJsonString(std::string_view texto) {
        return pedivia::FromJsonString<T>(texto);
    }
    std::string ToJsonString(FormaJson forma = FormaJson::Padrao) const {
        return pedivia::ToJsonString(*this, forma);
    }
};

// A text as a JSON string, quotes included.
std::string TextoJson(std::string_view texto, FormaJson forma = FormaJson::Padrao);

}  // namespace pedivia
