#pragma once

namespace velbay::backend {

class CallableRegistry;
class SignInThrottle;

// "pinSignIn": a restaurant code and a 6-digit PIN in, a custom token and the user's claims out.
// Called without a bearer (nobody is signed in yet); wrong PINs are throttled per tenant and client.
void addPinSignIn(CallableRegistry& registry, SignInThrottle& throttle);

}  // namespace velbay::backend
