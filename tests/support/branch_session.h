#pragma once

#include "core/state/container.h"

#include <QString>
#include <QStringList>

namespace velbay::test {

// Signs a cashier of `tenantId` in on the container's session with `permissions` and picks `branchId`
// (shown as `branchName`, else as its id), as the sign-in and branch picker screens leave it.
void signInAtBranch(Container& container, const QString& tenantId, const QString& branchId,
                    const QStringList& permissions = {}, const QString& branchName = {});

}  // namespace velbay::test
