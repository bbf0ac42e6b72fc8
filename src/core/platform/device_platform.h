#pragma once

#include <QString>

namespace velbay {

// The platform this till runs on as shift and device documents name it ("windows", "linux", "macos"):
// another till that refuses this cashier names this platform in its message.
QString devicePlatform();

}  // namespace velbay
