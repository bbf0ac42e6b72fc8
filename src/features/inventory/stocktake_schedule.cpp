/*
 * Decides whether a branch is due for a stocktake by joining three state holders. One listens to
 * the branch's document for the interval, one reads the last instant from the device's
 * preferences, and the third combines both with the clock into a StocktakeStatus. Each constructor
 * registers its sources with the Rebuilder first and then runs the first build, so a change of
 * session passes through the two readers to the status. Missing or unusable input becomes "none"
 * instead of an error, while trouble with the cloud store becomes a failed state.
 */
#include "features/inventory/stocktake_schedule.h"

#include "core/cloud/tenant_paths.h"

#include <cmath>

namespace velbay {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::optional<std::int64_t> intervalDaysOf(const cloud::DocumentSnapshot& branch)
{
    const cloud::Value* value = branch.exists ? branch.field(QStringLiteral("stocktakeIntervalDays")) : nullptr;
    // Zero, negative numbers and NaN all fail the "> 0" test. A fraction is cut, not rounded: 7.9
    // gives 7, and 0.5 passes the test but becomes 0, which isDue() treats as no interval.
    const std::optional<double> days = value ? value->numberValue() : std::nullopt;
    // Beyond a million years the schedule means nothing; such a value counts as none.
    if (!days || !(*days > 0) || *days > 4.0e8) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*days));
}

}  // namespace

bool StocktakeStatus::isDue() const
{
    if (!intervalDays || *intervalDays <= 0) {
        return false;
    }
    if (!lastDoneUtcMs) {
        return true;
    }
    // The upper limit in intervalDaysOf() keeps the product within 64 bits: 4.0e8 days come to
    // about 3.5e16 ms. With 7 days and a last instant of 1,000 the branch is due from 604,801,000.
    return nowUtcMs >= *lastDoneUtcMs + *intervalDays * kDayMs;
}

QString stocktakeLastDoneKey(const QString& tenantId, const QString& branchId)
{
    // Changing any piece of this key leaves stored instants unread, and a branch with an interval
    // would then show as due at once.
    return QStringLiteral("stocktake_last_") + tenantId + QLatin1Char('_') + branchId;
}

StocktakeIntervalNotifier::StocktakeIntervalNotifier(PosSessionNotifier& session, cloud::DocumentStore* store,
                                                     std::chrono::milliseconds pollInterval)
    : StateHolder(AsyncValue<std::optional<std::int64_t>>::loading()),
      m_session(session),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void StocktakeIntervalNotifier::build(BuildScope& scope)
{
    using Value = AsyncValue<std::optional<std::int64_t>>;
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        // Without a branch there is nothing to wait for, so the answer is a ready "none", not
        // loading.
        setValue(Value::ready(std::nullopt));
        return;
    }
    if (m_store == nullptr) {
        setValue(Value::failed(QStringLiteral("no cloud store")));
        return;
    }
    // Clears the interval of the previous session's branch, which would otherwise stay visible
    // until the new document arrives.
    setValue(Value::loading());
    cloud::DocumentPath branch;
    try {
        branch = cloud::tenantConfigItems(session.tenantId, QStringLiteral("branches")).document(session.branchId);
    } catch (const cloud::CloudError& error) {
        setValue(Value::failed(QString::fromUtf8(error.what())));
        return;
    }
    // Both callbacks test this guard before they write, so an answer that comes after its build
    // has ended cannot replace the state of a later one.
    const Guard alive(&scope);
    scope.keep(std::make_unique<cloud::ListenerHandle>(m_store->listenDocument(
        branch, m_pollInterval,
        [this, alive](const cloud::DocumentSnapshot& snapshot) {
            if (alive) {
                setValue(Value::ready(intervalDaysOf(snapshot)));
            }
        },
        [this, alive](const cloud::CloudError& error) {
            if (alive) {
                setValue(Value::failed(QString::fromUtf8(error.what())));
            }
        })));
}

StocktakeLastDoneNotifier::StocktakeLastDoneNotifier(PosSessionNotifier& session, Preferences& preferences)
    : StateHolder(AsyncValue<std::optional<std::int64_t>>::loading()),
      m_session(session),
      m_preferences(preferences),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void StocktakeLastDoneNotifier::build(BuildScope&)
{
    using Value = AsyncValue<std::optional<std::int64_t>>;
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.branchId.isEmpty()) {
        setValue(Value::ready(std::nullopt));
        return;
    }
    const std::optional<QString> stored =
        m_preferences.string(stocktakeLastDoneKey(session.tenantId, session.branchId));
    // Stays false when nothing is stored and when the text is not a whole number, so both give
    // none, while a stored "0" is a real instant.
    bool isNumber = false;
    const qlonglong ms = stored ? stored->toLongLong(&isNumber) : 0;
    setValue(Value::ready(isNumber ? std::optional<std::int64_t>(ms) : std::nullopt));
}

StocktakeStatusNotifier::StocktakeStatusNotifier(StocktakeIntervalNotifier& interval,
                                                 StocktakeLastDoneNotifier& lastDone, Clock& clock)
    : m_interval(interval),
      m_lastDone(lastDone),
      m_clock(clock),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(interval);
    m_builds.dependOn(lastDone);
    m_builds.rebuild();
}

void StocktakeStatusNotifier::build(BuildScope&)
{
    const auto& interval = m_interval.value();
    const auto& lastDone = m_lastDone.value();
    // The data is itself an optional, so a ready value can still be none. While the interval
    // loads, isDue() is false and no reminder shows too early.
    setValue({.intervalDays = interval.isReady() ? *interval.data : std::nullopt,
              .lastDoneUtcMs = lastDone.isReady() ? *lastDone.data : std::nullopt,
              .nowUtcMs = m_clock.nowMs()});
}

}  // namespace velbay
