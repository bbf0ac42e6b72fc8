#pragma once

// A local query of the signed-in branch kept as a value: started again on every change of the session,
// read again after every committed change of its tables. Loading until the first read of each session
// has answered, so a caller can wait for the current value (whenReady); a session that is signed out or
// has no tenant or branch gets `outsideSession` at once. A failed read keeps the last value (the very
// first one fails the value).
//     class HeldCartsNotifier : public SessionWatchedValue<std::vector<HeldCartRow>> {
//         ... : SessionWatchedValue(session, [&db](const PosSession& s) {
//                   return HeldCartsDao::watchHeld(db, s.branchId, s.tenantId); }, {}) {}
//     };
#include "core/db/watched_query.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace velbay {

template <class T>
class SessionWatchedValue : public StateHolder<AsyncValue<T>> {
public:
    using Watch = std::function<std::unique_ptr<Watched<T>>(const PosSession& session)>;

    SessionWatchedValue(PosSessionNotifier& session, Watch watch, T outsideSession)
        : m_session(session),
          m_watch(std::move(watch)),
          m_outsideSession(std::move(outsideSession)),
          m_builds(this, [this](BuildScope& scope) { build(scope); })
    {
        m_builds.dependOn(session);
        m_builds.rebuild();
    }

private:
    using Value = AsyncValue<T>;

    void build(BuildScope& scope)
    {
        const PosSession session = m_session.value();
        if (!session.isSignedIn() || session.tenantId.isEmpty() || session.branchId.isEmpty()) {
            this->setValue(Value::ready(m_outsideSession));
            return;
        }
        this->setValue(Value::loading());
        auto* watched = scope.keep(m_watch(session));
        // An ended build is only deleted later, so its watch is silenced by the guard, not by its deletion. The
        // watch has no other reader: its result is taken, not copied (a menu's list is 20,000 products).
        QObject::connect(watched, &WatchedQuery::changed, &scope, [this, watched, alive = Guard(&scope)] {
            if (alive && watched->hasValue()) {
                retire(this->exchangeValue(Value::ready(watched->takeValue())));
            }
        });
        QObject::connect(watched, &WatchedQuery::failed, &scope, [this, alive = Guard(&scope)](const QString& message) {
            if (alive && this->value().isLoading()) {
                this->setValue(Value::failed(message));
            }
        });
    }

    // Lets the replaced value go on a pool thread: freeing a list of 20,000 products (a quarter of a million
    // strings) on the event loop would hold up a frame. Its readers were told of the new one, so none reads it.
    static void retire(std::optional<Value> replaced)
    {
        if (replaced && replaced->data) {
            auto old = std::make_shared<Value>(std::move(*replaced));
            QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
        }
    }

    PosSessionNotifier& m_session;
    Watch m_watch;
    T m_outsideSession;
    Rebuilder m_builds;
};

}  // namespace velbay
