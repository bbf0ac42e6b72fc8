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
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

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

// Notes each paint of a widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    int paints() const { return m_paints; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint) {
            ++m_paints;
        }
        return false;
    }

private:
    QWidget* m_widget;
    int m_paints = 0;
};

// Times `step` until the event loop has painted the widget `painted()` names after the step (asked after it,
// since a step may show another one) into the window's backing store, as the till paints it: no grab into a
// fresh image. Answers the milliseconds; a step that painted nothing shows as 2 s.
inline double timedPaint(const std::function<QWidget*()>& painted, const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    PaintWatch watch(painted());
    while (watch.paints() == 0 && timer.elapsed() < 2'000) {
        QCoreApplication::processEvents();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace velbay::bench
