#pragma once

// The till the payment tests sell on, over an emulator container.
#include "support/emulator_container.h"

#include <QStringList>

namespace velbay::test {

// Tenant t1's receipt settings in `cloud`'s emulator (English, prices with VAT in them), the screen in
// English, the cashier u_cashier signed in at br1 ("Downtown") with `permissions`, and, once the branch's
// settings are read, shift `shiftId` open. The tenant's payment methods are the test's to put. Answers
// whether the till got there.
bool startSellingTill(EmulatorContainer& cloud, const QStringList& permissions,
                      const QString& shiftId = QStringLiteral("s1"));

}  // namespace velbay::test
