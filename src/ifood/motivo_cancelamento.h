#pragma once
// The reasons iFood lets the store cancel an order with ("cancellationReasons", which change with the
// order's state), and the choice among them of the one that stands for the reason the point-of-sale's
// operator wrote.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

struct TMotivoCancelamento {
    std::string codigo;     // cancelCodeId, sent as cancellationCode
    std::string descricao;  // description
};

// The reasons of a "cancellationReasons" answer, in iFood's order; raises std::runtime_error when the
// text is not a list of {"cancelCodeId", "description"} objects.
std::vector<TMotivoCancelamento> LerMotivosCancelamento(std::string_view texto);

// The allowed reason the operator's text stands for: the one whose code the text starts with, or whose
// description the text is (without regard to case or accents); `exato` true then. Otherwise the one
// sharing the most telling words with the text (not "pedido", "cliente" and the like), the earliest on
// a tie (iFood's first when none shares any), and `exato` false. Nothing when `permitidos` is empty.
std::optional<TMotivoCancelamento> EscolherMotivoCancelamento(
    std::string_view motivoPdv, const std::vector<TMotivoCancelamento>& permitidos, bool& exato);

}  // namespace pedivia
