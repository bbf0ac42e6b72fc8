#pragma once

namespace velbay::backend {

class CallableRegistry;

// "openShift": registers a shift of the caller's tenant and answers its opening time. Idempotent per
// shift id; a replay of a shift opened on a till while offline is never refused.
void addOpenShift(CallableRegistry& registry);

}  // namespace velbay::backend
