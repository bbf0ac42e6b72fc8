#pragma once

#include "core/cloud/document_store.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace velbay::backend {

// Who a token speaks for: a staff user of one tenant, with the role, branches and permissions that the
// tills also compute from the same documents when they sign someone in offline.
struct Identity {
    QString uid;
    QString tenantId;
    QString roleId;
    QStringList branchIds;
    QStringList permissions;
    // The till the user signed in on, as that till named itself at sign-in; "" for a sign-in that named
    // none. The rules let a till's identity write that till's device document alone.
    QString deviceId;

    // {"tenantId", "roleId", "branchIds", "permissions"[, "deviceId"]}: the custom claims carried by every
    // token.
    nlohmann::ordered_json claims() const;
    static Identity fromClaims(const QString& uid, const nlohmann::json& claims);
};

// The identity of a user document of the tenant: "roleId" (the document's own, never a branch role),
// "branchIds" (texts only) and the permissions of the role document, else of the built-in role of that
// id, else none.
QCoro::Task<Identity> identityOfUser(cloud::DocumentStore& store, QString tenantId, cloud::DocumentSnapshot user);

}  // namespace velbay::backend
