/*
 * Picks the platform name at compile time; anything but Windows and macOS reads as "linux".
 */
#include "core/platform/device_platform.h"

namespace velbay {

QString devicePlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

}  // namespace velbay
