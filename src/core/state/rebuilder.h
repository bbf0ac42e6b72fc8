#pragma once

// A service whose work depends on state holders (most often the session) does that work in a build.
// Every change of a holder it depends on ends the current build - its timers, listeners and pending
// coroutines - and starts a new one, so nothing of the old session outlives the change:
//     DeviceHeartbeat::DeviceHeartbeat(PosSessionNotifier& session, Clock& clock)
//         : m_session(session), m_clock(clock), m_builds(this, [this](BuildScope& scope) { start(scope); })
//     {
//         m_builds.dependOn(session);
//         m_builds.rebuild();                       // the first build
//     }
//     void DeviceHeartbeat::start(BuildScope& scope)
//     {
//         if (!m_session.value().isSignedIn()) return;
//         scope.startTimer(m_clock, 30'000, true, [this] { beat(); });
//     }
//     QCoro::Task<> DeviceHeartbeat::beat()
//     {
//         const Guard alive = m_builds.guard();
//         co_await sleepFor(m_clock, 5'000, m_builds.lifetime());
//         if (!alive) co_return;                     // a result for an ended build is dropped
//     }
// Listeners and other helpers of one build are handed to scope.keep() or parented to the scope.
#include "core/platform/clock.h"
#include "core/state/lifetime.h"
#include "core/state/state_holder.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace velbay {

class BuildScope : public Lifetime {
    Q_OBJECT
public:
    using Lifetime::Lifetime;
    ~BuildScope() override;

    // A timer on `clock` that fires only while this build is current and stops with it.
    void startTimer(Clock& clock, std::int64_t intervalMs, bool repeating, std::function<void()> callback);

    // Keeps `thing` alive exactly as long as this build.
    template <class U>
    U* keep(std::unique_ptr<U> thing)
    {
        U* raw = thing.get();
        m_kept.push_back(std::shared_ptr<U>(std::move(thing)));
        return raw;
    }

private:
    std::vector<std::shared_ptr<void>> m_kept;
};

class Rebuilder {
public:
    using Build = std::function<void(BuildScope&)>;

    Rebuilder(QObject* owner, Build build);
    Rebuilder(const Rebuilder&) = delete;
    Rebuilder& operator=(const Rebuilder&) = delete;
    ~Rebuilder();

    // Rebuilds on every change of `holder`.
    void dependOn(StateHolderBase& holder);

    // Ends the current build at once and runs the build function for a new one.
    void rebuild();

    // True while the build current at this call is still current.
    Guard guard() const { return Guard(m_current.data()); }

    // The current build, for waits that end with it (owned_wait.h). Valid once rebuild() has run.
    const Lifetime& lifetime() const { return *m_current; }

    int buildCount() const { return m_buildCount; }

private:
    void endCurrent();

    QObject* m_owner;
    Build m_build;
    QPointer<BuildScope> m_current;
    QList<QMetaObject::Connection> m_connections;
    int m_buildCount = 0;
};

}  // namespace velbay
