#pragma once

namespace velbay::backend {

class CallableRegistry;

// "recordShiftDeliveries": the drawer cash a cashier handed over to treasuries and custodies when the
// shift closed, one finance ledger entry per delivery. The same list for the same shift again within
// 10 minutes is answered without being written twice. Needs "finance.deliveries.create".
void addRecordShiftDeliveries(CallableRegistry& registry);

}  // namespace velbay::backend
