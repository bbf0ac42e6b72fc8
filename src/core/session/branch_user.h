#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

// One staff member as seen from a branch: the role they hold there, that role's permission keys and
// limits, and their stored PIN (a bcrypt hash, or plain digits as some user documents still hold it).
struct BranchUser {
    QString id;  // the users document id = the cloud user id = the session's cashier id
    QString name;
    QString roleId;
    QStringList permissions;
    int discountLimitPercent = 0;
    std::int64_t voidLimitPiastres = 0;  // carried and cached; nothing compares against it
    std::optional<QString> pinHash;
    QStringList branchIds;

    // True for "*", for the key itself, or for a held "<prefix>.*" where the key starts with "<prefix>.".
    // A key that starts with a dot is only covered by "*" or by itself.
    bool hasPermission(const QString& key) const;

    // The cached form: exactly the eight field names as keys, in field order; a missing PIN is null.
    nlohmann::ordered_json toJson() const;

    // Nothing unless "id", "name" and "roleId" are strings. Absent (or null) lists, limits and PIN read as
    // empty, 0 and none; a present value of the wrong type throws std::invalid_argument, so a damaged
    // cache is an error rather than a silently different user.
    static std::optional<BranchUser> fromJson(const nlohmann::json& json);

    friend bool operator==(const BranchUser&, const BranchUser&) = default;
};

// The cached staff list: a JSON list of toJson() forms. Entries that are not objects or lack an id, a name
// or a role are left out; so is an entry with a member of the wrong type (logged), so that one damaged
// entry never costs everyone else their offline sign-in. Throws std::runtime_error when the text is not a
// JSON list at all.
QList<BranchUser> branchUsersFromCache(const QByteArray& utf8);

namespace json_read {

// The string entries of an array member, in order; absent or null gives an empty list, any other
// non-array value throws std::invalid_argument naming the member.
QStringList stringEntries(const nlohmann::json& object, const char* member);

// A number member truncated toward zero (clamped to the 64-bit range); absent or null gives 0, a value
// that is not a number throws std::invalid_argument naming the member.
std::int64_t truncatedNumber(const nlohmann::json& object, const char* member);

// A string member, or nothing when it is absent, null or of another type.
std::optional<QString> optionalString(const nlohmann::json& object, const char* member);

}  // namespace json_read

}  // namespace velbay
