#pragma once

#include "core/repositories/users_repository.h"
#include "core/session/branch_user.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"

#include <QList>

namespace velbay {

using BranchUsers = AsyncValue<QList<BranchUser>>;

// The users of the session's branch: refreshed from the cloud on every change of the session, or the
// copy cached on the device when the cloud cannot be read. Signed out of a branch, the list is empty.
class BranchUsersNotifier : public StateHolder<BranchUsers> {
    Q_OBJECT
public:
    BranchUsersNotifier(PosSessionNotifier& session, UsersRepository& users);

private:
    void start(BuildScope& scope);
    QCoro::Task<void> load(QString branchId, QString tenantId, Guard alive);

    PosSessionNotifier& m_session;
    UsersRepository& m_users;
    Rebuilder m_builds;
};

inline const Provider<BranchUsersNotifier> branchUsersProvider{
    "branchUsersProvider", [](Container& c) {
        return std::make_unique<BranchUsersNotifier>(c.read(posSessionProvider), c.read(usersRepositoryProvider));
    }};

}  // namespace velbay
