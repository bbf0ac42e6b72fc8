#include "features/auth/staff_cache_keeper.h"

#include <QPointer>

namespace velbay {

StaffCacheKeeper::StaffCacheKeeper(PosSessionNotifier& session, cloud::AuthClient& identity, UsersRepository& users)
    : m_session(session),
      m_identity(identity),
      m_users(users),
      m_builds(this, [this](BuildScope& scope) { start(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void StaffCacheKeeper::start(BuildScope& scope)
{
    const PosSession& session = m_session.value();
    if (!session.isSignedIn() || session.tenantId.isEmpty() || !session.branchId.isEmpty() ||
        !m_identity.currentUid()) {
        return;
    }
    refresh(session.tenantId, Guard(&scope));
}

QCoro::Task<void> StaffCacheKeeper::refresh(QString tenantId, Guard alive)
{
    const QPointer<StaffCacheKeeper> self(this);
    ++m_refreshes;
    bool written = false;
    try {
        co_await m_users.syncTenantStaff(tenantId);
        written = true;
    } catch (const std::exception&) {
        // The cloud went away again or a document is malformed: the copy stays as it was.
    }
    if (!self) {
        co_return;
    }
    --m_refreshes;
    // A refresh for a session that has changed since still wrote a true copy, but says nothing.
    if (alive) {
        emit refreshed(written);
    }
}

}  // namespace velbay
