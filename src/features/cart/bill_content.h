#pragma once

// The customer's bill: the unpaid receipt of the cart being built, in the tenant's receipt language,
// without payments and without an order number. Pure: printing it, or handing it to the bill relay, is
// the caller's.
//     const ReceiptContent bill = buildBillContent(cart, config, config.defaultLanguage == "ar",
//                                                  session.cashierName, tableLabel, clock.nowMs());
#include "core/models/cart.h"
#include "core/session/tenant_config.h"
#include "features/printer/print_content.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velbay {

// "Delivery · Web · #4471", "Takeaway", "Dine-in · Table T4" (or "Dine-in" alone without a table label),
// in the bill's language.
QString billTypeLabel(OrderType type, const std::optional<QString>& tableLabel, bool billIsAr,
                      const std::optional<QString>& channelName, const std::optional<QString>& channelRef);

ReceiptContent buildBillContent(const CartState& cart, const TenantConfig& config, bool billIsAr,
                                const QString& cashierName, const std::optional<QString>& tableLabel,
                                std::int64_t nowMs);

}  // namespace velbay
