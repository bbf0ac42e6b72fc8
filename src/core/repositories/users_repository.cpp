/*
 * Turns the tenant's user and role documents into staff lists, keeps those lists as JSON text in
 * the preferences, and checks PINs against them. A sync runs readStaff, builds the users, hashes
 * plain PINs and only then writes, so a failure before the writes leaves the cached copies as they
 * were. offlineSignIn reads the tenant's copy back, while verifyManagerPin searches a list its
 * caller passes in and keeps its strike count and lockout end in the preferences. A coroutine that
 * uses members after a wait takes a Guard before it and checks the Guard afterwards.
 */
#include "core/repositories/users_repository.h"

#include "core/cloud/value.h"
#include "core/session/approval_lockout.h"
#include "core/session/role.h"
#include "core/utils/password_hash.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <stdexcept>

namespace velbay {
namespace {

const QString kCachePrefix = QStringLiteral("velbay.cached_branch_users");
constexpr int kCachedPinCost = 10;

// The first user whose stored PIN matches, as an index into `users`; -1 for none. Slow (bcrypt).
qsizetype firstPinMatch(const QList<BranchUser>& users, const QString& pin)
{
    // A user without a stored PIN is passed over at no cost. A miss runs pinMatches once for every
    // user who has one, so the time grows with the list.
    for (qsizetype i = 0; i < users.size(); ++i) {
        if (users[i].pinHash && pinMatches(pin, *users[i].pinHash)) {
            return i;
        }
    }
    return -1;
}

// Temporaries inside a co_await expression are not safe with every compiler, so the futures of the
// background work below are named before they are awaited.
QCoro::Task<qsizetype> firstPinMatchInBackground(QList<BranchUser> users, QString pin)
{
    // The lambda holds its own copies of the list and the PIN, so the worker thread reads nothing
    // from the coroutine's frame, which may be gone before the worker ends.
    QFuture<qsizetype> match = QtConcurrent::run([users, pin] { return firstPinMatch(users, pin); });
    co_return co_await match;
}

// Replaces every stored PIN that is not a bcrypt hash by a bcrypt hash of it, hashing each distinct
// value once, off the UI thread.
QCoro::Task<void> hashPlainPins(QList<BranchUser>& first, QList<BranchUser>& second)
{
    // The lists are changed in place through references, so the caller must keep both alive until
    // the task ends; the syncs do so by awaiting it with lists in their own frames. Gathering from
    // both lists first gives a user who appears in both the same hash in each.
    QStringList plain;
    for (const auto* list : {&first, &second}) {
        for (const auto& user : *list) {
            if (user.pinHash && !looksLikeBcrypt(*user.pinHash) && !plain.contains(*user.pinHash)) {
                plain.append(*user.pinHash);
            }
        }
    }
    if (plain.isEmpty()) {
        co_return;
    }
    QFuture<QHash<QString, QString>> hashing = QtConcurrent::run([plain] {
        QHash<QString, QString> result;
        for (const auto& value : plain) {
            result.insert(value, bcryptHash(value, kCachedPinCost));
        }
        return result;
    });
    const QHash<QString, QString> hashes = co_await hashing;
    for (auto* list : {&first, &second}) {
        for (auto& user : *list) {
            // Values that were bcrypt hashes already were never gathered, so they are not found
            // here and stay as they are.
            if (user.pinHash && hashes.contains(*user.pinHash)) {
                user.pinHash = hashes.value(*user.pinHash);
            }
        }
    }
}

// The repository is gone while its coroutine waited (bcrypt hashing takes seconds): nothing of it may
// be touched, and the caller learns it as a failure.
void throwIfEnded(const Guard& alive)
{
    if (!alive) {
        throw std::runtime_error("the staff list was closed while it was being read");
    }
}

// A missing member and a null both mean a user without a PIN. Any other non-string, such as the
// number 1234, throws, and readableUser then leaves the user out.
std::optional<QString> optionalPin(const nlohmann::json& data)
{
    const auto it = data.find("pinHash");
    if (it == data.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        throw std::invalid_argument("\"pinHash\" must be a string");
    }
    return QString::fromStdString(it->get<std::string>());
}

// A role document of the tenant wins over a built-in role with the same id; an id known to neither
// leaves a default Role. Permissions and limits are copied into the user, so a changed role
// reaches the cached copies only with the next sync.
BranchUser userFromDocument(const QString& id, const nlohmann::json& data, const QString& roleId,
                            const std::map<QString, Role>& roles)
{
    Role role;
    if (const auto found = roles.find(roleId); found != roles.end()) {
        role = found->second;
    } else if (const auto builtIn = Role::builtIn(roleId)) {
        role = *builtIn;
    }
    BranchUser user;
    user.id = id;
    // Dereferenced without a check: a caller must have made sure that the document has a name, as
    // both loops over the staff documents do.
    user.name = *json_read::optionalString(data, "name");
    user.roleId = roleId;
    user.permissions = role.permissions;
    user.discountLimitPercent = role.discountLimitPercent;
    user.voidLimitPiastres = role.voidLimitPiastres;
    user.pinHash = optionalPin(data);
    user.branchIds = json_read::stringEntries(data, "branchIds");
    return user;
}

// A user document with a member of the wrong type is left out, and the rest of the staff kept.
std::optional<BranchUser> readableUser(const QString& id, const nlohmann::json& data, const QString& roleId,
                                       const std::map<QString, Role>& roles)
{
    try {
        // Only std::invalid_argument marks the document as unreadable. Any other exception passes
        // through and ends the sync before it writes.
        return userFromDocument(id, data, roleId, roles);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// An empty result means no usable role for this branch, whether the map, the entry or a string
// value is lacking; syncFromFirestore then falls back to the user's roleId.
QString branchRoleOf(const nlohmann::json& data, const QString& branchId)
{
    const auto roles = data.find("branchRoles");
    if (roles == data.end() || !roles->is_object()) {
        return {};
    }
    const auto entry = roles->find(branchId.toStdString());
    if (entry == roles->end() || !entry->is_string()) {
        return {};
    }
    return QString::fromStdString(entry->get<std::string>());
}

}  // namespace

UsersRepository::UsersRepository(cloud::DocumentStore& store, Preferences& preferences, Clock& clock)
    : m_store(store), m_preferences(preferences), m_clock(clock)
{
}

// Tenant "t1" and branch "b2" give "velbay.cached_branch_users.t1.b2". loadShadow and
// syncFromFirestore take the two ids in the opposite order, and as both are QStrings the compiler
// does not notice a swap.
QString UsersRepository::shadowKey(const QString& tenantId, const QString& branchId)
{
    return kCachePrefix + QLatin1Char('.') + tenantId + QLatin1Char('.') + branchId;
}

QString UsersRepository::tenantShadowKey(const QString& tenantId)
{
    return kCachePrefix + QStringLiteral(".tenant.") + tenantId;
}

bool UsersRepository::userServesBranch(const nlohmann::json& userData, const QString& branchId)
{
    const auto branchRoles = userData.find("branchRoles");
    // The key alone decides; its value is not looked at. An entry that is not a string still
    // places the user in the branch, and branchRoleOf then yields no role of its own for it.
    if (branchRoles != userData.end() && branchRoles->is_object() && branchRoles->contains(branchId.toStdString())) {
        return true;
    }
    const auto branchIds = userData.find("branchIds");
    if (branchIds != userData.end() && branchIds->is_array() && !branchIds->empty()) {
        return std::any_of(branchIds->begin(), branchIds->end(), [&](const nlohmann::json& entry) {
            return entry.is_string() && entry.get<std::string>() == branchId.toStdString();
        });
    }
    return true;
}

QCoro::Task<UsersRepository::StaffDocuments> UsersRepository::readStaff(QString tenantId)
{
    const auto tenant = cloud::CollectionPath::root(QStringLiteral("tenants")).document(tenantId);
    cloud::Query activeUsers;
    activeUsers.collection = tenant.collection(QStringLiteral("users"));
    const cloud::Query activeOnly = activeUsers.where(QStringLiteral("active"), true);
    const Guard alive(&m_lifetime);
    StaffDocuments staff;
    staff.users = co_await m_store.query(activeOnly);
    // This check has to come before the second query, which uses m_store again.
    throwIfEnded(alive);
    cloud::Query allRoles;
    allRoles.collection = tenant.collection(QStringLiteral("config"))
                              .document(QStringLiteral("roles"))
                              .collection(QStringLiteral("items"));
    const auto roleDocuments = co_await m_store.query(allRoles);
    throwIfEnded(alive);
    for (const auto& document : roleDocuments) {
        // One damaged role must not keep every branch on a stale staff list; its holders get no
        // permission rather than a built-in role's.
        Role role;
        try {
            role = Role::fromDocument(cloud::valueToJson(cloud::Value(document.data)));
        } catch (const std::invalid_argument&) {
            role = Role{};
        }
        // The key is the document id, which is what users name in roleId and branchRoles. A
        // damaged role is entered too: finding its empty entry is what keeps userFromDocument from
        // going on to the built-in one.
        staff.roles.insert_or_assign(document.id(), std::move(role));
    }
    co_return staff;
}

// Each user gets the role named in roleId; branch roles and branch lists play no part here.
// Documents without a name or a roleId are skipped.
QList<BranchUser> UsersRepository::tenantUsersOf(const StaffDocuments& staff)
{
    QList<BranchUser> tenantUsers;
    for (const auto& document : staff.users) {
        const nlohmann::json data = cloud::valueToJson(cloud::Value(document.data));
        const auto name = json_read::optionalString(data, "name");
        const auto roleId = json_read::optionalString(data, "roleId");
        if (!name || !roleId) {
            continue;
        }
        if (auto user = readableUser(document.id(), data, *roleId, staff.roles)) {
            tenantUsers.append(*std::move(user));
        }
    }
    return tenantUsers;
}

QCoro::Task<QList<BranchUser>> UsersRepository::syncFromFirestore(QString branchId, QString tenantId)
{
    // Taken before the first wait. No check follows readStaff directly, because nothing up to the
    // hashing touches a member; the one that counts stands before the writes.
    const Guard alive(&m_lifetime);
    const StaffDocuments staff = co_await readStaff(tenantId);
    QList<BranchUser> branchUsers;
    for (const auto& document : staff.users) {
        const nlohmann::json data = cloud::valueToJson(cloud::Value(document.data));
        const auto name = json_read::optionalString(data, "name");
        const auto roleId = json_read::optionalString(data, "roleId");
        if (!name || !roleId || !userServesBranch(data, branchId)) {
            continue;
        }
        const QString branchRole = branchRoleOf(data, branchId);
        // With roleId "cashier" and a branchRoles entry "manager" for this branch, the user is a
        // manager in the branch's list and a cashier in the tenant's.
        if (auto user = readableUser(document.id(), data, branchRole.isEmpty() ? *roleId : branchRole, staff.roles)) {
            branchUsers.append(*std::move(user));
        }
    }
    QList<BranchUser> tenantUsers = tenantUsersOf(staff);

    // Both lists go through one call, so a PIN they share is hashed once, and neither list is
    // written before its PINs are replaced.
    co_await hashPlainPins(branchUsers, tenantUsers);
    throwIfEnded(alive);
    writeCachedList(shadowKey(tenantId, branchId), branchUsers);
    writeCachedList(tenantShadowKey(tenantId), tenantUsers);
    co_return branchUsers;
}

QCoro::Task<void> UsersRepository::syncTenantStaff(QString tenantId)
{
    const Guard alive(&m_lifetime);
    const StaffDocuments staff = co_await readStaff(tenantId);
    // hashPlainPins works on two lists; the empty one leaves only the tenant's to hash.
    QList<BranchUser> noBranchUsers;
    QList<BranchUser> tenantUsers = tenantUsersOf(staff);
    co_await hashPlainPins(noBranchUsers, tenantUsers);
    throwIfEnded(alive);
    writeCachedList(tenantShadowKey(tenantId), tenantUsers);
}

void UsersRepository::forgetCachedUser(const QString& tenantId, const QString& userId, const QStringList& branchIds)
{
    // Empty and repeated branch ids are dropped, so each copy is read and rewritten at most once.
    QStringList keys{tenantShadowKey(tenantId)};
    for (const QString& branchId : branchIds) {
        if (!branchId.isEmpty() && !keys.contains(shadowKey(tenantId, branchId))) {
            keys.append(shadowKey(tenantId, branchId));
        }
    }
    for (const QString& key : keys) {
        QList<BranchUser> users = readCachedList(key);
        // Written only when someone was removed, so a branch without a cached copy does not gain
        // an empty one.
        if (users.removeIf([&userId](const BranchUser& user) { return user.id == userId; }) > 0) {
            writeCachedList(key, users);
        }
    }
}

QList<BranchUser> UsersRepository::loadShadow(const QString& branchId, const QString& tenantId) const
{
    return readCachedList(shadowKey(tenantId, branchId));
}

QCoro::Task<std::optional<BranchUser>> UsersRepository::offlineSignIn(QString pin, QString tenantId)
{
    const QList<BranchUser> users = readCachedList(tenantShadowKey(tenantId));
    if (users.isEmpty()) {
        co_return std::nullopt;
    }
    // After this wait only the local list is read and no member, so no Guard is taken. The index
    // stays valid because the list is const.
    const qsizetype match = co_await firstPinMatchInBackground(users, pin);
    co_return match < 0 ? std::nullopt : std::optional<BranchUser>(users[match]);
}

QCoro::Task<std::optional<OverrideApproval>> UsersRepository::verifyManagerPin(QString pin, QString permission,
                                                                               QList<BranchUser> users)
{
    if (const auto seconds = approval_lockout::secondsLeft(lockoutEpochMs(), m_clock.nowMs())) {
        throw OverrideLockedOut(*seconds);
    }
    // Only users who hold the permission can approve, so only their PINs are worth the bcrypt time;
    // the first of them whose PIN matches is the first user meeting both conditions.
    QList<BranchUser> candidates;
    for (const auto& user : users) {
        if (user.pinHash && user.hasPermission(permission)) {
            candidates.append(user);
        }
    }
    const Guard alive(&m_lifetime);
    const qsizetype match = co_await firstPinMatchInBackground(candidates, pin);
    throwIfEnded(alive);
    // The sign is tested first, as -1 must not be used as an index. A match on a user with an
    // empty id approves nothing and counts as a strike, and so does a permission that no listed
    // user holds.
    if (match >= 0 && !candidates[match].id.isEmpty()) {
        resetStrikes();
        co_return OverrideApproval{candidates[match].id};
    }
    bumpStrike();
    co_return std::nullopt;
}

int UsersRepository::strikes() const
{
    // The clamp comes before the narrowing to int: a stored 99999999999 reads as 1000 and a stored
    // -5 as 0.
    return static_cast<int>(std::clamp<std::int64_t>(readInt(kStrikesKey), 0, 1000));
}

std::int64_t UsersRepository::lockoutEpochMs() const
{
    return readInt(kLockoutKey);
}

void UsersRepository::bumpStrike()
{
    // The lockout end is stored before the count goes back to 0, so a failure of the second write
    // does not lose the lock. An end that has passed may stay stored, since secondsLeft ignores
    // it.
    const auto after = approval_lockout::strike(strikes(), m_clock.nowMs());
    if (after.lockoutEndMs) {
        m_preferences.setString(kLockoutKey, QString::number(*after.lockoutEndMs));
    }
    m_preferences.setString(kStrikesKey, QString::number(after.strikes));
}

void UsersRepository::resetStrikes()
{
    m_preferences.remove(kStrikesKey);
    m_preferences.remove(kLockoutKey);
}

// A missing key and text that is not a whole 64-bit number both read as 0: no strikes, and a
// lockout end already in the past.
std::int64_t UsersRepository::readInt(const QString& key) const
{
    const auto text = m_preferences.string(key);
    bool ok = false;
    const std::int64_t value = text ? text->toLongLong(&ok) : 0;
    return ok ? value : 0;
}

QList<BranchUser> UsersRepository::readCachedList(const QString& key) const
{
    const auto text = m_preferences.string(key);
    if (!text) {
        return {};
    }
    return branchUsersFromCache(text->toUtf8());
}

// Replaces the whole copy, and an empty list is stored as "[]" rather than removed. Nothing is
// hashed here, so a new caller must run its list through hashPlainPins first unless it came from
// the cache.
void UsersRepository::writeCachedList(const QString& key, const QList<BranchUser>& users)
{
    auto array = nlohmann::ordered_json::array();
    for (const auto& user : users) {
        array.push_back(user.toJson());
    }
    m_preferences.setString(key, QString::fromStdString(array.dump()));
}

}  // namespace velbay
