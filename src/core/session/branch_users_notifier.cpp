/*
 * Publishes the staff list of the session's branch: each build shows loading, then the cloud's
 * list, the device's copy or an error.
 */
#include "core/session/branch_users_notifier.h"

namespace velbay {

BranchUsersNotifier::BranchUsersNotifier(PosSessionNotifier& session, UsersRepository& users)
    : m_session(session), m_users(users), m_builds(this, [this](BuildScope& scope) { start(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void BranchUsersNotifier::start(BuildScope& scope)
{
    const PosSession& session = m_session.value();
    if (session.branchId.isEmpty()) {
        setValue(BranchUsers::ready({}));
        return;
    }
    setValue(BranchUsers::loading());
    load(session.branchId, session.tenantId, Guard(&scope));
}

// The ids are taken by value because the coroutine outlives the call that started it, and the
// session may change while it waits.
QCoro::Task<void> BranchUsersNotifier::load(QString branchId, QString tenantId, Guard alive)
{
    std::optional<QList<BranchUser>> fresh;
    try {
        fresh = co_await m_users.syncFromFirestore(branchId, tenantId);
    } catch (const std::exception&) {
        // No connection or a malformed document: the copy on the device stands in below.
    }
    // Checked right after the wait, so a build that has ended cannot overwrite a newer branch's
    // list.
    if (!alive) {
        co_return;
    }
    if (fresh) {
        setValue(BranchUsers::ready(std::move(*fresh)));
        co_return;
    }
    try {
        setValue(BranchUsers::ready(m_users.loadShadow(branchId, tenantId)));
    } catch (const std::exception& error) {
        setValue(BranchUsers::failed(QString::fromUtf8(error.what())));
    }
}

}  // namespace velbay
