#pragma once

// The paper ticket of a call-centre order, printed as it arrives so that the kitchen and the driver have
// it before anyone accepts it: an ordinary receipt of the order's lines, its delivery fee as a row of the
// totals under their subtotal, the area, address and call-centre reference in the header, in the tenant's language.
// Every text from the document is cleaned of control characters: it comes from outside and goes to a printer.
#include "core/cloud/value.h"
#include "core/session/tenant_config.h"
#include "features/printer/print_content.h"

#include <QDateTime>

namespace velbay {

// `now` is shown in its own time zone as "2026-12-16 09:05".
ReceiptContent buildIncomingTicket(const cloud::Map& order, const TenantConfig& config, const QDateTime& now);

}  // namespace velbay
