#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

// What a role may do: its permission keys and its two limits.
struct Role {
    QStringList permissions;
    int discountLimitPercent = 0;
    std::int64_t voidLimitPiastres = 0;

    // A role document: "permissions", "discountLimitPercent" and "voidLimit_piastres" (the documents spell
    // the void limit with an underscore; "voidLimitPiastres" there reads as 0). Wrong types throw.
    static Role fromDocument(const nlohmann::json& data);

    // The roles the till knows without any role document ("owner", "platform_admin", "manager",
    // "cashier", "captain"); exact, case-sensitive ids. A role document of the same id replaces one.
    static std::optional<Role> builtIn(const QString& roleId);

    friend bool operator==(const Role&, const Role&) = default;
};

// The role of a waiter. Waiters work in their own application ("captain"); the till refuses them.
inline const QString kCaptainRoleId = QStringLiteral("captain");

// Whether `roleId` is the waiter's role (exact, case-sensitive).
inline bool isCaptainRole(const QString& roleId)
{
    return roleId == kCaptainRoleId;
}

// "branch_manager" -> "Branch Manager", "night-shift lead" -> "Night Shift Lead": pieces split at runs of
// underscores, hyphens and white space, each piece's first character upper-cased, joined by one space.
QString humanizeRoleId(const QString& roleId);

}  // namespace velbay
