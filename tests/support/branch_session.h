#pragma once

#include "core/state/container.h"

#include <QString>

namespace velbay::test {

// Signs a cashier of `tenantId` in on the container's session and picks `branchId`, as the sign-in and
// branch picker screens leave it.
void signInAtBranch(Container& container, const QString& tenantId, const QString& branchId);

}  // namespace velbay::test
