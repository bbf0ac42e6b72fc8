#pragma once

namespace velbay::backend {

class CallableRegistry;
class SignInThrottle;

// "applyStocktake": a branch's ingredient count. Each counted item's level becomes the count and, where
// it differs from what the level held, a "count" stock movement records the difference; the stocktake
// itself is kept under tenants/{t}/stocktakes. Answers each line's system quantity and count. It asks
// what the till's screen asks: the approval ("approval": {"userId", "pin"}) of a user of the branch who
// holds "inventory.adjust", whose wrong PINs count in `throttle` as sign-in PINs do. A repeat of the same
// count ("requestId") is answered by its first answer.
void addApplyStocktake(CallableRegistry& registry, SignInThrottle& throttle);

}  // namespace velbay::backend
