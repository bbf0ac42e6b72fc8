#pragma once

namespace velbay {

// A light haptic signal, where the machine has a way to give one (a touch till, a tablet). Desktop tills
// have none, so here it does nothing; callers signal regardless.
inline void lightHapticFeedback() {}

}  // namespace velbay
