#pragma once

// When the branch is due for a stocktake: the interval the back office sets for the branch (its
// configuration document's "stocktakeIntervalDays", live), the instant this device last completed one
// (a device preference shared by product and ingredient counts), and the state built from both.
#include "core/cloud/cloud_providers.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace velbay {

struct StocktakeStatus {
    std::optional<std::int64_t> intervalDays;
    std::optional<std::int64_t> lastDoneUtcMs;
    std::int64_t nowUtcMs = 0;

    // Never without a positive interval; always when never done; else once the interval has passed
    // since the last one (at exactly that instant too).
    bool isDue() const;

    bool operator==(const StocktakeStatus&) const = default;
};

// "stocktake_last_{tenant}_{branch}": no "velbay." prefix, as the tills have always stored it.
QString stocktakeLastDoneKey(const QString& tenantId, const QString& branchId);

// The branch's interval in days, or none: no tenant or branch, no document, no member, or a value that
// is not a number above 0.
class StocktakeIntervalNotifier : public StateHolder<AsyncValue<std::optional<std::int64_t>>> {
    Q_OBJECT
public:
    StocktakeIntervalNotifier(PosSessionNotifier& session, cloud::DocumentStore* store,
                              std::chrono::milliseconds pollInterval);

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    cloud::DocumentStore* m_store;
    std::chrono::milliseconds m_pollInterval;
    Rebuilder m_builds;
};

// The stored instant of the branch's last stocktake on this device, or none. refresh() reads it again.
class StocktakeLastDoneNotifier : public StateHolder<AsyncValue<std::optional<std::int64_t>>> {
    Q_OBJECT
public:
    StocktakeLastDoneNotifier(PosSessionNotifier& session, Preferences& preferences);

    void refresh() { m_builds.rebuild(); }

private:
    void build(BuildScope& scope);

    PosSessionNotifier& m_session;
    Preferences& m_preferences;
    Rebuilder m_builds;
};

// Built again whenever the interval or the last instant changes, not as time passes; a value still
// loading or failed counts as none.
class StocktakeStatusNotifier : public StateHolder<StocktakeStatus> {
    Q_OBJECT
public:
    StocktakeStatusNotifier(StocktakeIntervalNotifier& interval, StocktakeLastDoneNotifier& lastDone, Clock& clock);

private:
    void build(BuildScope& scope);

    StocktakeIntervalNotifier& m_interval;
    StocktakeLastDoneNotifier& m_lastDone;
    Clock& m_clock;
    Rebuilder m_builds;
};

inline const Provider<StocktakeIntervalNotifier> stocktakeIntervalProvider{
    "stocktakeIntervalProvider", [](Container& c) {
        return std::make_unique<StocktakeIntervalNotifier>(c.read(posSessionProvider), firestoreIfProvided(c),
                                                           c.read(cloudSettingsProvider).pollIntervals.configDocument);
    }};

inline const Provider<StocktakeLastDoneNotifier> stocktakeLastDoneProvider{
    "stocktakeLastDoneProvider", [](Container& c) {
        return std::make_unique<StocktakeLastDoneNotifier>(c.read(posSessionProvider), c.read(preferencesProvider));
    }};

inline const Provider<StocktakeStatusNotifier> stocktakeStatusProvider{
    "stocktakeStatusProvider", [](Container& c) {
        return std::make_unique<StocktakeStatusNotifier>(c.read(stocktakeIntervalProvider),
                                                         c.read(stocktakeLastDoneProvider), c.read(clockProvider));
    }};

}  // namespace velbay
