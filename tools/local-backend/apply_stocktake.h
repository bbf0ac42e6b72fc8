#pragma once

namespace velbay::backend {

class CallableRegistry;

// "applyStocktake": a branch's ingredient count. Each counted item's level becomes the count and, where
// it differs from what the level held, a "count" stock movement records the difference; the stocktake
// itself is kept under tenants/{t}/stocktakes. Answers each line's system quantity and count.
void addApplyStocktake(CallableRegistry& registry);

}  // namespace velbay::backend
