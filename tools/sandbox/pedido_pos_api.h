#pragma once
// The same order as iFood's older POS API shows it ("v3.0/orders/{reference}"): made from the Merchant
// API document of the order, so both generations serve one order with the same lines, buyer, totals and
// payments. Its reference is the Merchant order's id, its short reference the display number; it has
// an id of its own. The amount to pay (totalPrice) is the Merchant order's orderAmount.
#include "servidor_sandbox.h"

namespace pedivia::sandbox {

Json DocumentoPosApi(const Json& merchant);

}  // namespace pedivia::sandbox
