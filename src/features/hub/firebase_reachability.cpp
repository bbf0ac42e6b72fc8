#include "features/hub/firebase_reachability.h"

#include "core/cloud/tenant_paths.h"
#include "core/state/first_within.h"
#include "core/state/owned_wait.h"

namespace velbay {

FirebaseReachability::FirebaseReachability(PosSessionNotifier& session, cloud::DocumentStore& store, Clock& clock)
    : StateHolder<bool>(false), m_session(session), m_store(store), m_clock(clock), m_lifetime(new Lifetime(this))
{
    run();
}

FirebaseReachability::~FirebaseReachability()
{
    m_lifetime->end();
}

QCoro::Task<void> FirebaseReachability::run()
{
    const Guard alive(m_lifetime);
    while (alive) {
        const bool reachable = co_await probe();
        if (!alive) {
            co_return;
        }
        setValue(reachable);
        co_await sleepFor(m_clock, kPauseMs, *m_lifetime);
    }
}

QCoro::Task<bool> FirebaseReachability::probe()
{
    ++m_probesStarted;
    // Read anew for every probe, so a change of cashier or tenant counts from the next one.
    const PosSession session = m_session.value();
    if (session.tenantId.isEmpty() || session.cashierId.isEmpty()) {
        co_return false;
    }
    try {
        const cloud::DocumentPath path =
            cloud::tenantDocument(session.tenantId).collection(QStringLiteral("users")).document(session.cashierId);
        // Any answer counts, a missing document too: the question is only whether the cloud replies.
        const auto answered =
            co_await firstWithin(m_clock, kProbeLimitMs, m_store.get(path, std::chrono::milliseconds(kProbeLimitMs)));
        co_return answered.has_value();
    } catch (const std::exception&) {
        // An id that cannot be a document path never reaches the cloud.
        co_return false;
    }
}

}  // namespace velbay
