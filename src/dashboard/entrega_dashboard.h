#pragma once
// Whether a post reached the dashboard. Only an answer below 500 is the dashboard's own word on the
// document (accepted or refused); no answer, or an answer of 500 and above, is a delivery that failed:
// nothing of it is marked, and the next upload sends it again.
#include <string>

#include "common/api.h"

namespace pedivia::dashboard {

// The request settings of every dashboard post: an error status comes back as an answer, so a refusal
// is told apart from a failed delivery.
void PrepararEnvio(TAPI& api);

// Empty when the dashboard answered the last post below 500; otherwise why it was not delivered.
std::string FalhaDeEntrega(const TAPI& api);

}  // namespace pedivia::dashboard
