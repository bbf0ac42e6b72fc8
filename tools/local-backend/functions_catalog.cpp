#include "local-backend/functions_catalog.h"

#include "local-backend/open_shift.h"
#include "local-backend/pin_sign_in.h"

namespace velbay::backend {

void registerFunctions(CallableRegistry& registry, SignInThrottle& throttle)
{
    addPinSignIn(registry, throttle);
    addOpenShift(registry);
}

}  // namespace velbay::backend
