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

// "branch_manager" -> "Branch Manager", "night-shift lead" -> "Night Shift Lead": pieces split at runs of
// underscores, hyphens and white space, each piece's first character upper-cased, joined by one space.
QString humanizeRoleId(const QString& roleId);

}  // namespace velbay
