#pragma once

// How much of each ingredient a branch used over a window, from its stock movements (documents of
// tenants/{t}/stock_movements). Recipe consumption is what sales took out; actual consumption is what
// arrived by transfer less the net change of the stock, i.e. every outflow net of every inflow other
// than transfers in. Both bounds of the window are inclusive.
//     const auto used = branchConsumption(movements, periodStartMs, periodEndMs);
#include "core/cloud/document_store.h"
#include "features/supply/order_request_model.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>

namespace velbay {

// A movement without a text "itemId" (product movements carry "productId") is not an ingredient's and
// is skipped; one without a numeric "createdAt" counts as made at the epoch.
std::map<QString, ConsumptionResult> branchConsumption(const QList<cloud::DocumentSnapshot>& movements,
                                                       std::int64_t fromMs, std::int64_t toMs);

}  // namespace velbay
