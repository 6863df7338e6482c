#pragma once
// A client of a ViaCEP-compatible postal-code web service (setting [postal_code] url): GET
// <url><eight digits>/json/ answers the address of a postal code, with the IBGE code of its city.
#include <string>
#include <string_view>
#include <vector>

namespace pedivia {

class TConsultaCep {
public:
    // The IBGE city codes of the addresses the service knows for the postal code, in its order; empty
    // when it knows none. Only the digits of `cep` count. Raises std::runtime_error when they are not
    // eight, when the service cannot be reached or answers with an error, or when its answer is not
    // an address.
    std::vector<std::string> BuscarIbge(std::string_view cep) const;

    // While one lives, the answers are kept and shared by every thread, so a code asked once is not
    // asked again (the orders of one iFood poll, looked up ahead while they are fetched); they are
    // dropped when the last one ends.
    class TRespostasGuardadas {
    public:
        TRespostasGuardadas();
        ~TRespostasGuardadas();
        TRespostasGuardadas(const TRespostasGuardadas&) = delete;
        TRespostasGuardadas& operator=(const TRespostasGuardadas&) = delete;
    };
};

}  // namespace pedivia
