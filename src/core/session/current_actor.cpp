/*
 * Derives the acting user from the session and the branch's staff list, and derives it afresh
 * whenever either one changes. The staff list may still be missing, so each field has its own
 * fallback.
 */
#include "core/session/current_actor.h"

namespace velbay {

BranchUser currentActorFor(const PosSession& session, const std::optional<QList<BranchUser>>& branchUsers)
{
    const BranchUser* cached = nullptr;
    if (branchUsers) {
        for (const auto& user : *branchUsers) {
            if (user.id == session.cashierId) {
                cached = &user;
                break;
            }
        }
    }
    // pinHash and branchIds are not filled in, so the actor carries neither.
    BranchUser actor;
    actor.id = session.cashierId;
    actor.name = session.cashierName;
    if (!session.roleId.isEmpty()) {
        actor.roleId = session.roleId;
    } else {
        actor.roleId = cached ? cached->roleId : QStringLiteral("cashier");
    }
    // An empty list in the session counts as "not given" and falls through to the cached entry,
    // whose list is taken even when empty.
    if (!session.permissions.isEmpty()) {
        actor.permissions = session.permissions;
    } else if (cached) {
        actor.permissions = cached->permissions;
    } else {
        actor.permissions = {QStringLiteral("pos.access"), QStringLiteral("pos.order.create")};
    }
    // The session carries no limits, so without a cached entry the actor gets 10 percent and 5000
    // piastres.
    actor.discountLimitPercent = cached ? cached->discountLimitPercent : 10;
    actor.voidLimitPiastres = cached ? cached->voidLimitPiastres : 5000;
    return actor;
}

CurrentActorNotifier::CurrentActorNotifier(PosSessionNotifier& session, BranchUsersNotifier& branchUsers)
    : StateHolder<BranchUser>(currentActorFor(session.value(), branchUsers.value().data)),
      m_session(session),
      m_branchUsers(branchUsers)
{
    connect(&session, &StateHolderBase::changed, this, &CurrentActorNotifier::refresh);
    connect(&branchUsers, &StateHolderBase::changed, this, &CurrentActorNotifier::refresh);
}

void CurrentActorNotifier::refresh()
{
    setValue(currentActorFor(m_session.value(), m_branchUsers.value().data));
}

}  // namespace velbay
