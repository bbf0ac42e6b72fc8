#pragma once

// The providers of the platform services. None has a default: src/app supplies the real ones and tests
// supply theirs (tests/support/test_container.h), so no test can touch the user's real files by accident.
#include "core/platform/clipboard.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/platform/location.h"
#include "core/platform/preferences.h"
#include "core/state/container.h"

namespace velbay {

inline const Provider<Preferences> preferencesProvider{"preferencesProvider"};
inline const Provider<Clock> clockProvider{"clockProvider"};
inline const Provider<Location> locationProvider{"locationProvider"};
inline const Provider<Connectivity> connectivityProvider{"connectivityProvider"};
inline const Provider<Clipboard> clipboardProvider{"clipboardProvider"};

}  // namespace velbay
