#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/platform/preferences.h"
#include "core/session/branch_user.h"
#include "core/session/manager_override.h"
#include "core/session/role.h"
#include "core/state/lifetime.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace velbay {

// The tenant's staff as the till knows them: read from the users and role documents, cached on the
// device (one copy per branch, one per tenant) so that sign-in and manager approval work offline, and
// the device-wide count of wrong manager PINs.
//
// The caches never hold a PIN in the clear: a stored PIN that is not a bcrypt hash is replaced by one
// (cost 10) before it is written. Every PIN check runs off the UI thread. A read or a check still running
// when the repository is destroyed (its container closing) ends with an exception and touches nothing.
class UsersRepository {
public:
    UsersRepository(cloud::DocumentStore& store, Preferences& preferences, Clock& clock);

    // Reads the tenant's active users and its roles, rewrites both cached copies, and answers the
    // branch's users with the role each holds there. Throws on any read failure or malformed document.
    QCoro::Task<QList<BranchUser>> syncFromFirestore(QString branchId, QString tenantId);

    // Reads the tenant's active users and its roles and rewrites the tenant's cached copy alone: what an
    // online sign-in leaves on the device before a branch is chosen, so the same cashier can sign in
    // offline later. Throws on any read failure or malformed document.
    QCoro::Task<void> syncTenantStaff(QString tenantId);

    // Drops the user from the tenant's cached copy and from the copies of `branchIds` (those that exist):
    // the cloud has refused them since (a deactivated account, a changed PIN), so this device must not let
    // them in offline again. Throws when a copy is damaged or cannot be written.
    void forgetCachedUser(const QString& tenantId, const QString& userId, const QStringList& branchIds);

    // The cached copy of the branch's users; empty when there is none. Throws when it is damaged.
    QList<BranchUser> loadShadow(const QString& branchId, const QString& tenantId) const;

    // The first cached user of the tenant whose stored PIN matches, or nothing. Touches neither the
    // network nor the auth service. Throws when the cached list is damaged.
    QCoro::Task<std::optional<BranchUser>> offlineSignIn(QString pin, QString tenantId);

    // The first of `users` whose PIN matches and who holds `permission`. A miss counts a strike; the
    // third in a row locks approval on this device for five minutes. Throws OverrideLockedOut while
    // locked, without looking at the PIN.
    QCoro::Task<std::optional<OverrideApproval>> verifyManagerPin(QString pin, QString permission,
                                                                  QList<BranchUser> users);

    int strikes() const;
    std::int64_t lockoutEpochMs() const;

    static QString shadowKey(const QString& tenantId, const QString& branchId);
    static QString tenantShadowKey(const QString& tenantId);
    static inline const QString kStrikesKey = QStringLiteral("velbay.cached_branch_users.strikes");
    static inline const QString kLockoutKey = QStringLiteral("velbay.cached_branch_users.lockoutEpochMs");

    // Whether a user document lists the branch: a "branchRoles" entry for it, else a non-empty
    // "branchIds" holding it; with neither the user serves every branch.
    static bool userServesBranch(const nlohmann::json& userData, const QString& branchId);

private:
    struct StaffDocuments {
        QList<cloud::DocumentSnapshot> users;  // the active ones, in the query's order
        std::map<QString, Role> roles;         // by role document id
    };
    QCoro::Task<StaffDocuments> readStaff(QString tenantId);
    static QList<BranchUser> tenantUsersOf(const StaffDocuments& staff);

    void bumpStrike();
    void resetStrikes();
    std::int64_t readInt(const QString& key) const;
    QList<BranchUser> readCachedList(const QString& key) const;
    void writeCachedList(const QString& key, const QList<BranchUser>& users);

    cloud::DocumentStore& m_store;
    Preferences& m_preferences;
    Clock& m_clock;
    // Last, so that it ends first: the coroutines above check it after each wait.
    Lifetime m_lifetime;
};

inline const Provider<UsersRepository> usersRepositoryProvider{
    "usersRepositoryProvider", [](Container& c) {
        return std::make_unique<UsersRepository>(c.read(firestoreProvider), c.read(preferencesProvider),
                                                 c.read(clockProvider));
    }};

}  // namespace velbay
