#pragma once

// What the benchmarks of screens share: a till's container on a fresh folder (its preferences, the database and
// the system clock) with a cashier who may do everything signed in at one branch, the event loop run until a
// screen is ready, and the median of the timed rounds.
#include "core/db/app_database_provider.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "shared/l10n/locale_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace velbay::bench {

// The container's own parts for a till in `folder`, the interface in English and `cashierId` signed in at
// `branchId` of `tenantId` with every permission. The cloud's clients are each benchmark's own.
inline void useBenchTill(Container& container, const QString& folder, const QString& tenantId, const QString& branchId,
                         const QString& cashierId)
{
    container.overrideProvider(preferencesProvider, [folder](Container&) {
        return std::make_unique<Preferences>(folder + QStringLiteral("/preferences.ini"));
    });
    container.overrideProvider(clockProvider,
                               [](Container&) -> std::unique_ptr<Clock> { return std::make_unique<SystemClock>(); });
    container.overrideProvider(appDatabaseProvider,
                               [folder](Container&) { return std::make_unique<AppDatabase>(folder); });
    container.read(localeProvider).setLocale(QStringLiteral("en"));
    container.read(posSessionProvider)
        .setCashier({.branchIds = {},
                     .cashierId = cashierId,
                     .cashierName = QStringLiteral("Bench Cashier"),
                     .permissions = {QStringLiteral("*")},
                     .roleId = QStringLiteral("cashier"),
                     .tenantId = tenantId});
    container.read(posSessionProvider).selectBranch(branchId, QStringLiteral("Bench"));
}

// Runs the event loop until `done` or `limitMs` passed; answers whether it is done.
inline bool waitFor(const std::function<bool()>& done, int limitMs = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace velbay::bench
