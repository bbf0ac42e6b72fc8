#pragma once

namespace velbay::backend {

class CallableRegistry;
class SignInThrottle;

// Every callable function of the local cloud is registered here, so this is the one place to add one
// ("openShift", the finance functions, "applyStocktake", ...). Each lives in its own file.
void registerFunctions(CallableRegistry& registry, SignInThrottle& throttle);

}  // namespace velbay::backend
