#pragma once

// A per-branch configuration document (the printer settings, the kitchen stations) held for the session's
// branch: read from the cloud, cached in the device's preferences, with a fallback when neither has it.
//
// Loading, on the first read and after every session change:
//   1. when an earlier save of this branch never reached the cloud (its "unpushed" mark is set), the
//      cached copy is the value and is pushed again: the cloud's older copy must not win over it;
//   2. otherwise the cloud document; when it answers, it is cached and is the value, even when caching
//      fails (the value read is right, only the device copy is stale);
//   3. when the cloud has no document or cannot be read, the cached copy;
//   4. else the fallback, which also decides what a failing preferences store gives.
// A cloud that has not answered within kCloudWaitMs (a network that takes requests and never answers)
// lets the cached copy serve meanwhile: a sale routes and prints from it. The cloud's answer, when it
// comes, still wins, unless the value was saved since.
// Saving publishes the new value at once, caches it (waited for: a failure is thrown to the editor) and
// pushes it to the cloud in the background. Pushes of one holder run one after another in the order of
// the saves, and each runs to its real end, so an older value can never land after a newer one; a push
// that fails leaves the branch marked unpushed until a later push or load gets the value there.
//
// Edits go through editableValue(), which waits for a load in progress: an edit made before the first
// load would otherwise start from nothing and replace the stored document with a partial one.
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/device_copy.h"
#include "core/state/lifetime.h"
#include "core/state/owned_wait.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velbay {

// The list with `item` in place of the first entry with the same id, or appended when there is none: an
// edited printer or station keeps its position.
template <class Item>
QList<Item> upsertedById(QList<Item> list, const Item& item)
{
    for (Item& existing : list) {
        if (existing.id == item.id) {
            existing = item;
            return list;
        }
    }
    list.append(item);
    return list;
}

// Where the document of a branch lives in the cloud.
template <class T>
class BranchDocumentSource {
public:
    virtual ~BranchDocumentSource() = default;

    // The branch's document, or nothing when there is none; failures are thrown.
    virtual QCoro::Task<std::optional<T>> fetch(QString tenantId, QString branchId) = 0;
    // Replaces the branch's document; failures are thrown.
    virtual QCoro::Task<void> push(QString tenantId, QString branchId, T value) = 0;
};

template <class T>
struct BranchDocumentRules {
    // Prefix of the preference keys: the cache is cacheKeyPrefix + "." + branch ("_default" for none).
    QString cacheKeyPrefix;
    std::function<QString(const T&)> encode;
    // Nothing for a cached text that cannot be used (not JSON, wrong shape, wrong types).
    std::function<std::optional<T>(const QString&)> decode;
    // The value when neither the cloud nor the cache has one; `preferencesFailed` tells whether the
    // preferences store itself could not be read.
    std::function<AsyncValue<T>(bool preferencesFailed)> fallback;
};

template <class T>
class BranchDocumentHolder : public StateHolder<AsyncValue<T>> {
public:
    // A load that never settles (a cloud read held by the network) releases waiting edits after this.
    static constexpr std::int64_t kEditWaitMs = 60'000;
    // How long a load waits for the cloud before the cached copy serves.
    static constexpr std::int64_t kCloudWaitMs = DeviceCopy<T>::kCloudWaitMs;

    BranchDocumentHolder(PosSessionNotifier& session, std::unique_ptr<BranchDocumentSource<T>> source,
                         Preferences& preferences, Clock& clock, BranchDocumentRules<T> rules)
        : m_session(session),
          m_source(std::move(source)),
          m_preferences(preferences),
          m_clock(clock),
          m_rules(std::move(rules)),
          m_copy(preferences, {m_rules.cacheKeyPrefix, m_rules.encode, m_rules.decode}),
          m_builds(this, [this](BuildScope& scope) { build(scope); })
    {
        m_builds.dependOn(session);
        m_builds.rebuild();
    }

    // The loaded value, or nothing while loading or after a failed load.
    std::optional<T> current() const { return this->value().data; }

    // Publishes `next`, caches it for the session's branch and starts its push. Waits for a load in
    // progress first, so that the load cannot overwrite the saved value when it ends. Throws
    // PreferencesError when the cache cannot be written (the value stays published), LoadFailed when
    // the session changed meanwhile (nothing is saved).
    QCoro::Task<void> save(T next)
    {
        co_await editableValue();
        const QString tenantId = m_session.value().tenantId;
        const QString branchId = m_session.value().branchId;
        ++m_saves;
        this->setValue(AsyncValue<T>::ready(next));
        m_copy.write(branchId, next);
        m_preferences.setString(unpushedKey(branchId), QStringLiteral("1"));
        m_pushes.push_back({tenantId, branchId, std::move(next)});
        if (!m_pushing) {
            drainPushes();
        }
    }

    // True while a push has not ended; for tests and for a clean shutdown.
    bool isPushing() const { return m_pushing; }

protected:
    // The value an edit starts from: the loaded value, once a load in progress has ended. Throws
    // LoadFailed when the load failed or the session changed meanwhile, LoadTimeout when it hangs.
    QCoro::Task<T> editableValue()
    {
        auto ready = whenReady<T>(*this, m_clock, kEditWaitMs, m_builds.lifetime());
        co_return co_await std::move(ready);
    }

private:
    struct PendingPush {
        QString tenantId;
        QString branchId;
        T value;
    };

    static QString branchKey(const QString& branchId)
    {
        return branchId.isEmpty() ? QStringLiteral("_default") : branchId;
    }
    // A prefix of its own, so that no branch id can make a mark collide with a cache key.
    QString unpushedKey(const QString& branchId) const
    {
        return m_rules.cacheKeyPrefix + QStringLiteral("_unpushed.") + branchKey(branchId);
    }

    void build(BuildScope& scope)
    {
        const PosSession session = m_session.value();
        this->setValue(AsyncValue<T>::loading());
        m_cacheTimer.reset();
        load(Guard(&scope), session.tenantId, session.branchId);
    }

    QCoro::Task<void> load(Guard alive, QString tenantId, QString branchId)
    {
        try {
            if (m_preferences.contains(unpushedKey(branchId))) {
                if (std::optional<T> cached = readCache(branchId)) {
                    this->setValue(AsyncValue<T>::ready(*cached));
                    m_pushes.push_back({tenantId, branchId, std::move(*cached)});
                    if (!m_pushing) {
                        drainPushes();
                    }
                    co_return;
                }
                m_preferences.remove(unpushedKey(branchId));
            }
            const std::uint64_t savesBefore = m_saves;
            m_cacheTimer = m_copy.serveAfterCloudWait(
                m_clock, branchId, [this] { return this->value().isLoading(); },
                [this](T cached) { this->setValue(AsyncValue<T>::ready(std::move(cached))); });
            std::optional<T> fromCloud;
            try {
                auto fetching = m_source->fetch(tenantId, branchId);
                fromCloud = co_await std::move(fetching);
            } catch (const std::exception&) {
                fromCloud.reset();  // no cloud, offline, refused or malformed: the device's copy serves
            }
            if (!alive) {
                co_return;
            }
            m_cacheTimer.reset();
            if (m_saves != savesBefore) {
                co_return;  // saved while the cloud was slow: the saved value stands and is being pushed
            }
            if (fromCloud) {
                try {
                    m_copy.write(branchId, *fromCloud);
                } catch (const std::exception&) {
                    // The value read is right; only the device copy stays behind.
                }
                this->setValue(AsyncValue<T>::ready(std::move(*fromCloud)));
                co_return;
            }
            std::optional<T> cached = readCache(branchId);
            this->setValue(cached ? AsyncValue<T>::ready(std::move(*cached)) : m_rules.fallback(false));
        } catch (const std::exception&) {
            if (alive) {
                this->setValue(m_rules.fallback(true));
            }
        }
    }

    // Throws PreferencesError when the store cannot be read; an unusable text is nothing.
    std::optional<T> readCache(const QString& branchId) const { return m_copy.read(branchId); }

    QCoro::Task<void> drainPushes()
    {
        m_pushing = true;
        const Guard alive(&m_alive);
        while (alive && !m_pushes.empty()) {
            PendingPush next = std::move(m_pushes.front());
            m_pushes.pop_front();
            // A later save of the same branch supersedes this one: only the newest value needs to land.
            if (supersededLater(next)) {
                continue;
            }
            bool pushed = false;
            try {
                auto pushing = m_source->push(next.tenantId, next.branchId, next.value);
                co_await std::move(pushing);
                pushed = true;
            } catch (const std::exception&) {
                pushed = false;
            }
            if (!alive) {
                co_return;
            }
            if (pushed && !supersededLater(next)) {
                try {
                    m_preferences.remove(unpushedKey(next.branchId));
                } catch (const std::exception&) {
                    // The mark stays: the next load pushes the cached copy once more, which is harmless.
                }
            }
        }
        if (alive) {
            m_pushing = false;
        }
    }

    bool supersededLater(const PendingPush& push) const
    {
        for (const PendingPush& later : m_pushes) {
            if (later.branchId == push.branchId && later.tenantId == push.tenantId) {
                return true;
            }
        }
        return false;
    }

    PosSessionNotifier& m_session;
    std::unique_ptr<BranchDocumentSource<T>> m_source;
    Preferences& m_preferences;
    Clock& m_clock;
    BranchDocumentRules<T> m_rules;
    DeviceCopy<T> m_copy;
    std::deque<PendingPush> m_pushes;
    bool m_pushing = false;
    std::uint64_t m_saves = 0;
    std::unique_ptr<ClockTimer> m_cacheTimer;
    Lifetime m_alive;  // ends with the holder, before the members the pushes touch
    Rebuilder m_builds;
};

}  // namespace velbay
