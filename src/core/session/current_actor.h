#pragma once

#include "core/session/branch_user.h"
#include "core/session/branch_users_notifier.h"
#include "core/session/pos_session.h"
#include "core/session/pos_session_notifier.h"

#include <QList>

#include <optional>

namespace velbay {

// The branch user that stands for the signed-in cashier: role and permissions from the sign-in, the two
// limits from the cashier's entry among the branch users, with fallbacks for whatever is missing.
BranchUser currentActorFor(const PosSession& session, const std::optional<QList<BranchUser>>& branchUsers);

class CurrentActorNotifier : public StateHolder<BranchUser> {
    Q_OBJECT
public:
    CurrentActorNotifier(PosSessionNotifier& session, BranchUsersNotifier& branchUsers);

private:
    void refresh();

    PosSessionNotifier& m_session;
    BranchUsersNotifier& m_branchUsers;
};

inline const Provider<CurrentActorNotifier> currentActorProvider{
    "currentActorProvider", [](Container& c) {
        return std::make_unique<CurrentActorNotifier>(c.read(posSessionProvider), c.read(branchUsersProvider));
    }};

}  // namespace velbay
