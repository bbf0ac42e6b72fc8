#pragma once

// What the benchmarks of a till share, screens or not: a till's container on a fresh folder (its preferences,
// the database and the system clock) with a cashier who may do everything signed in at one branch, and the
// event loop run until something is ready.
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

#include <functional>
#include <memory>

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

}  // namespace velbay::bench
