/*
 * Reads staff members from JSON, writes them back and answers permission questions about them. The
 * json_read helpers carry the shared rule for members: absent and null mean the same, and numbers
 * and lists of the wrong type throw. BranchUser::fromJson builds one user from them, and toJson
 * writes the same keys back. branchUsersFromCache sits on top and turns a user's exception into a
 * skipped entry, while text that is no JSON list still fails as a whole.
 */
#include "core/session/branch_user.h"

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace velbay {
namespace json_read {
namespace {

// Folds "not an object", "absent" and "null" into one nullptr, so the readers below need a single
// test. The pointer leads into the caller's object and is valid only as long as that object is.
const nlohmann::json* presentMember(const nlohmann::json& object, const char* member)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(member);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

}  // namespace

QStringList stringEntries(const nlohmann::json& object, const char* member)
{
    QStringList entries;
    const auto* value = presentMember(object, member);
    if (value == nullptr) {
        return entries;
    }
    if (!value->is_array()) {
        throw std::invalid_argument(std::string("\"") + member + "\" must be a list");
    }
    for (const auto& entry : *value) {
        // Entries of another type are dropped without an error, unlike a member that is no list:
        // ["a", 5, "b"] gives a and b.
        if (entry.is_string()) {
            entries.append(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return entries;
}

std::int64_t truncatedNumber(const nlohmann::json& object, const char* member)
{
    const auto* value = presentMember(object, member);
    if (value == nullptr) {
        return 0;
    }
    // is_number_integer() is also true for unsigned values, hence the second test. The parser
    // stores 5 as unsigned and -5 as signed, so only negative parsed integers leave here.
    if (value->is_number_integer() && !value->is_number_unsigned()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // Clamped before the cast, as a value above the signed maximum would otherwise come out
        // negative.
        return static_cast<std::int64_t>(std::min(unsignedValue, max));
    }
    if (value->is_number_float()) {
        // Drops the fraction on both sides of zero: 12.9 gives 12 and -12.9 gives -12. The range
        // tests must come before the cast, because converting a double outside the 64-bit range is
        // undefined.
        const double truncated = std::trunc(value->get<double>());
        // 2^63 is exactly representable; every double below it converts without overflow.
        if (truncated >= 9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (truncated <= -9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(truncated);
    }
    throw std::invalid_argument(std::string("\"") + member + "\" must be a number");
}

std::optional<QString> optionalString(const nlohmann::json& object, const char* member)
{
    const auto* value = presentMember(object, member);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

}  // namespace json_read

bool BranchUser::hasPermission(const QString& key) const
{
    if (permissions.contains(QStringLiteral("*")) || permissions.contains(key)) {
        return true;
    }
    // Tries each wildcard from the shortest prefix on: "pos.order.void" looks for "pos.*", then
    // "pos.order.*". The loop ends when indexOf finds no further dot and returns -1.
    for (qsizetype dot = key.indexOf(QLatin1Char('.')); dot > 0; dot = key.indexOf(QLatin1Char('.'), dot + 1)) {
        if (permissions.contains(key.left(dot) + QStringLiteral(".*"))) {
            return true;
        }
    }
    return false;
}

namespace {

nlohmann::ordered_json toJsonList(const QStringList& list)
{
    auto array = nlohmann::ordered_json::array();
    for (const auto& entry : list) {
        array.push_back(entry.toStdString());
    }
    return array;
}

}  // namespace

nlohmann::ordered_json BranchUser::toJson() const
{
    // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them by name.
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["roleId"] = roleId.toStdString();
    json["permissions"] = toJsonList(permissions);
    json["discountLimitPercent"] = discountLimitPercent;
    json["voidLimitPiastres"] = voidLimitPiastres;
    json["pinHash"] = pinHash ? nlohmann::ordered_json(pinHash->toStdString()) : nlohmann::ordered_json(nullptr);
    json["branchIds"] = toJsonList(branchIds);
    return json;
}

std::optional<BranchUser> BranchUser::fromJson(const nlohmann::json& json)
{
    const auto id = json_read::optionalString(json, "id");
    const auto name = json_read::optionalString(json, "name");
    const auto roleId = json_read::optionalString(json, "roleId");
    // Tested before the other members are read, so an entry without an id is left out quietly even
    // if its lists are damaged as well.
    if (!id || !name || !roleId) {
        return std::nullopt;
    }
    BranchUser user;
    user.id = *id;
    user.name = *name;
    user.roleId = *roleId;
    user.permissions = json_read::stringEntries(json, "permissions");
    const auto discount = json_read::truncatedNumber(json, "discountLimitPercent");
    // Clamped to the int range before narrowing, so 3000000000 becomes 2147483647 instead of
    // wrapping.
    user.discountLimitPercent = static_cast<int>(
        std::clamp<std::int64_t>(discount, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    user.voidLimitPiastres = json_read::truncatedNumber(json, "voidLimitPiastres");
    // Not read through optionalString, which would turn a PIN of the wrong type into "no PIN"
    // instead of an error.
    if (json.contains("pinHash") && !json.at("pinHash").is_null()) {
        if (!json.at("pinHash").is_string()) {
            throw std::invalid_argument("\"pinHash\" must be a string");
        }
        user.pinHash = QString::fromStdString(json.at("pinHash").get<std::string>());
    }
    user.branchIds = json_read::stringEntries(json, "branchIds");
    return user;
}

QList<BranchUser> branchUsersFromCache(const QByteArray& utf8)
{
    // The last argument turns parse exceptions off; bad text gives a discarded value, tested next.
    const auto json = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (json.is_discarded()) {
        throw std::runtime_error("the cached staff list is not JSON");
    }
    if (!json.is_array()) {
        throw std::runtime_error("the cached staff list is not a JSON list");
    }
    QList<BranchUser> users;
    for (std::size_t index = 0; index < json.size(); ++index) {
        const auto& element = json[index];
        if (!element.is_object()) {
            continue;
        }
        try {
            // An entry without its three required strings yields nothing and is skipped without a
            // log line; only the exception path below logs, with the entry's position in the list.
            if (auto user = BranchUser::fromJson(element)) {
                users.append(std::move(*user));
            }
        } catch (const std::invalid_argument& error) {
            qWarning("Cached staff entry %zu was left out: %s", index, error.what());
        }
    }
    return users;
}

}  // namespace velbay
