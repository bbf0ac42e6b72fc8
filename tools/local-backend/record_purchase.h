#pragma once

namespace velbay::backend {

class CallableRegistry;

// "recordPurchase": stock bought with drawer cash. Raises the branch's stock of the item, records the
// stock movement and the drawer expense, and keeps the item's cost when it follows the last purchase.
// Needs "finance.purchases.create".
void addRecordPurchase(CallableRegistry& registry);

}  // namespace velbay::backend
