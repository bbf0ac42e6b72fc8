#pragma once

#include "core/cloud/cloud_settings.h"
#include "core/db/tables/shifts_table.h"
#include "core/state/container.h"

#include <QNetworkAccessManager>
#include <QStringList>

#include <cstdint>

namespace velbay::test {

// The demo restaurant's cashier (u_cashier, "Demo Cashier") at Downtown, as sign-in and the branch picker
// leave the till, in English: the container's clients talk to `settings` through `network`, signed in to
// the cloud with `customToken` (from "pinSignIn"); the session holds `permissions`. With `functionsDown` the
// back end's functions are out of reach while documents and sign-in still answer.
void startDemoCashierTill(Container& container, const cloud::CloudSettings& settings, QNetworkAccessManager& network,
                          const QString& customToken, const QStringList& permissions, bool functionsDown);

// Shift `id` of the demo cashier at Downtown, stored in the till's database open with 100.00 since
// `openedAtMs`.
ShiftRow storeDemoShift(Container& container, const QString& id, std::int64_t openedAtMs);

}  // namespace velbay::test
