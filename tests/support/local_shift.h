#pragma once

// An open shift for tests of what needs one but not the back end's shift functions.
#include "core/state/container.h"

#include <QString>

#include <cstdint>

namespace velbay::test {

// The active shift read straight from the local shifts table; call before anything reads it.
void useLocalActiveShift(Container& container);

// Stores shift `shiftId` of the session's cashier at its branch, open since `openedAtMs`, and waits until it
// is the active shift; answers whether it became so.
bool openLocalShift(Container& container, std::int64_t openedAtMs, const QString& shiftId = QStringLiteral("s1"));

}  // namespace velbay::test
