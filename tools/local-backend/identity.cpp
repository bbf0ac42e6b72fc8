/*
 * Builds an Identity in two ways: from a user document, whose role is resolved to permissions, or
 * from a token's claims. claims() and fromClaims() are a pair and must agree on names and shapes;
 * the uid is not among the claims and is passed in separately. fromClaims() takes the permissions
 * as the token lists them and does not look at the role again.
 */
#include "local-backend/identity.h"

#include "core/cloud/cloud_error.h"
#include "core/session/branch_user.h"
#include "local-backend/built_in_roles.h"

namespace velbay::backend {
namespace {

// A missing field or one that is not an array gives an empty list, and entries that are not
// strings are dropped.
QStringList textsOf(const cloud::Value* value)
{
    QStringList texts;
    const cloud::Array* array = value ? value->arrayValue() : nullptr;
    if (array == nullptr) {
        return texts;
    }
    for (const auto& entry : *array) {
        if (const auto text = entry.stringValue()) {
            texts.append(*text);
        }
    }
    return texts;
}

nlohmann::ordered_json jsonOf(const QStringList& texts)
{
    // Made an array from the start, so an empty list is written as [] and not as null.
    auto array = nlohmann::ordered_json::array();
    for (const auto& text : texts) {
        array.push_back(text.toStdString());
    }
    return array;
}

}  // namespace

nlohmann::ordered_json Identity::claims() const
{
    nlohmann::ordered_json claims = {{"tenantId", tenantId.toStdString()},
                                     {"roleId", roleId.toStdString()},
                                     {"branchIds", jsonOf(branchIds)},
                                     {"permissions", jsonOf(permissions)}};
    if (!deviceId.isEmpty()) {
        claims["deviceId"] = deviceId.toStdString();
    }
    return claims;
}

Identity Identity::fromClaims(const QString& uid, const nlohmann::json& claims)
{
    Identity identity;
    identity.uid = uid;
    // Only the uid is set then; value() below would throw on anything but an object.
    if (!claims.is_object()) {
        return identity;
    }
    identity.tenantId = QString::fromStdString(claims.value("tenantId", ""));
    identity.roleId = QString::fromStdString(claims.value("roleId", ""));
    // Claims of our own signed tokens: the lists are always lists.
    identity.branchIds = json_read::stringEntries(claims, "branchIds");
    identity.permissions = json_read::stringEntries(claims, "permissions");
    const auto device = claims.find("deviceId");
    if (device != claims.end() && device->is_string()) {
        identity.deviceId = QString::fromStdString(device->get<std::string>());
    }
    return identity;
}

// tenantId and user are taken by value so that they live in the coroutine's frame across the wait;
// the store is a reference and must outlive it.
QCoro::Task<Identity> identityOfUser(cloud::DocumentStore& store, QString tenantId, cloud::DocumentSnapshot user)
{
    Identity identity;
    identity.uid = user.id();
    identity.tenantId = tenantId;
    if (const auto* role = user.field(QStringLiteral("roleId"))) {
        identity.roleId = role->stringValue().value_or(QString());
    }
    identity.branchIds = textsOf(user.field(QStringLiteral("branchIds")));

    // Carries the path out of the try block, so that the catch covers only building it and an
    // error from store.get still reaches the caller.
    std::optional<cloud::DocumentPath> rolePath;
    try {
        rolePath = cloud::CollectionPath::root(QStringLiteral("tenants"))
                       .document(tenantId)
                       .collection(QStringLiteral("config"))
                       .document(QStringLiteral("roles"))
                       .collection(QStringLiteral("items"))
                       .document(identity.roleId);
    } catch (const cloud::CloudError&) {
        // A role id that cannot be a document id has no role document.
    }
    if (rolePath) {
        const auto role = co_await store.get(*rolePath);
        // A stored role wins over a built-in one of the same id, even when its permissions are
        // missing or empty.
        if (role.exists) {
            identity.permissions = textsOf(role.field(QStringLiteral("permissions")));
            co_return identity;
        }
    }
    // A role that is neither stored nor built in leaves the permissions empty.
    if (const auto permissions = builtInRolePermissions(identity.roleId)) {
        identity.permissions = *permissions;
    }
    co_return identity;
}

}  // namespace velbay::backend
