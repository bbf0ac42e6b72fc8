#pragma once

#include "core/session/pos_session.h"
#include "core/state/container.h"
#include "core/state/state_holder.h"

namespace velbay {

// The session of this till. Every change is announced at once, and everything that follows the session
// (branch users, current actor, presence, device registration, tenant configuration, token keep-alive)
// rebuilds on it.
class PosSessionNotifier : public StateHolder<PosSession> {
    Q_OBJECT
public:
    PosSessionNotifier() : StateHolder<PosSession>(PosSession::signedOut()) {}

    // The device's restaurant code, trimmed; nothing else changes.
    void setTenant(const QString& tenantId);

    struct Cashier {
        QStringList branchIds;
        QString cashierId;
        QString cashierName;
        QStringList permissions;
        QString roleId;
        QString tenantId;
    };
    // The signed-in cashier, taken as given; an earlier branch choice stays until selectBranch.
    void setCashier(const Cashier& cashier);

    void selectBranch(const QString& branchId, const QString& branchName);

    // Back to the signed-out record, keeping the tenant so that the next cashier can sign in at once.
    void signOut();
};

inline const Provider<PosSessionNotifier> posSessionProvider{
    "posSessionProvider", [](Container&) { return std::make_unique<PosSessionNotifier>(); }};

}  // namespace velbay
