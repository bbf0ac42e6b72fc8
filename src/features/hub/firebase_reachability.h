#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/lifetime.h"
#include "core/state/shared_while_held.h"
#include "core/state/state_holder.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velbay {

// Whether the cloud answers, for the hub's status card: true while the last probe was answered. A probe
// reads the signed-in user's own document from the server (6 s at most); the next starts 12 s after the
// previous one ended, so a slow cloud is never asked twice at once. Probing starts with the object and
// ends with it; until the first answer the value is false.
class FirebaseReachability : public StateHolder<bool> {
    Q_OBJECT
public:
    static constexpr std::int64_t kProbeLimitMs = 6'000;
    static constexpr std::int64_t kPauseMs = 12'000;

    FirebaseReachability(PosSessionNotifier& session, cloud::DocumentStore& store, Clock& clock);
    ~FirebaseReachability() override;

    int probesStarted() const { return m_probesStarted; }

private:
    QCoro::Task<void> run();
    QCoro::Task<bool> probe();

    PosSessionNotifier& m_session;
    cloud::DocumentStore& m_store;
    Clock& m_clock;
    Lifetime* m_lifetime;
    int m_probesStarted = 0;
};

// Hands the one running probe to every hub on the navigation stack; the probe stops, and its value is
// forgotten, when the last hub holding it goes.
class FirebaseReachabilityWatch : public SharedWhileHeld<FirebaseReachability> {
public:
    FirebaseReachabilityWatch(PosSessionNotifier& session, cloud::DocumentStore& store, Clock& clock)
        : SharedWhileHeld(
              [&session, &store, &clock] { return std::make_shared<FirebaseReachability>(session, store, clock); })
    {
    }
};

inline const Provider<FirebaseReachabilityWatch> firebaseReachableProvider{
    "firebaseReachableProvider", [](Container& c) {
        return std::make_unique<FirebaseReachabilityWatch>(c.read(posSessionProvider), c.read(firestoreProvider),
                                                           c.read(clockProvider));
    }};

}  // namespace velbay
