#pragma once

namespace velbay::backend {

class CallableRegistry;

// "recordDrawerTopUp": cash taken from one of the tenant's treasuries into a shift's drawer, written as
// one finance ledger entry. Needs "finance.treasury.withdraw".
void addRecordDrawerTopUp(CallableRegistry& registry);

}  // namespace velbay::backend
