/*
 * Converts between seed JSON and the store's value types, and checks a seed before it is loaded.
 * Seed::parse validates paths and trial-converts each document but keeps the raw JSON, so that
 * documents() can resolve times and placeholders later against the context it is given.
 * valueFromSeed and mapFromSeed call each other to descend through nested data, and valueToSeed
 * and mapToSeed do the same in the other direction. checkPins is a separate step that parse does
 * not run, so a caller who wants the PIN rules enforced must call it, after combining seeds if
 * they are layered.
 */
#include "local-backend/seed.h"

#include "core/cloud/cloud_error.h"
#include "core/utils/password_hash.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>

#include <limits>

namespace velbay::backend {
namespace {

const QString kUsersCollection = QStringLiteral("users");

QString substitute(QString text, const SeedContext& context)
{
    text.replace(QStringLiteral("{{backendUrl}}"), context.backendUrl);
    text.replace(QStringLiteral("{{installerSha256}}"), context.installerSha256);
    return text;
}

std::int64_t msOf(const nlohmann::ordered_json& json, const SeedContext& context)
{
    // Whole numbers of either sign are taken as they are; 1.5 is neither an integer nor a string
    // and falls through to the error.
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    if (json.is_string()) {
        const QString text = QString::fromStdString(json.get<std::string>());
        if (const auto ms = relativeTimeMs(text, context.nowMs)) {
            return *ms;
        }
    }
    throw SeedError("a time must be \"now\", \"now-<n><s|min|h|d>\" or whole milliseconds, not " + json.dump());
}

cloud::Timestamp timestampOf(const nlohmann::ordered_json& json, const SeedContext& context)
{
    // The relative form is tried first, and text it does not recognise is then read as RFC 3339.
    // Plain numbers are refused here, unlike in msOf.
    if (json.is_string()) {
        const QString text = QString::fromStdString(json.get<std::string>());
        if (const auto ms = relativeTimeMs(text, context.nowMs)) {
            return cloud::Timestamp::fromMs(*ms);
        }
        if (const auto stamp = cloud::Timestamp::parseRfc3339(text)) {
            return *stamp;
        }
    }
    throw SeedError("a timestamp must be a relative time or RFC 3339 text, not " + json.dump());
}

// An active user taking part in the PIN check: `pin` is the plain PIN to try, `pinHash` the stored
// text it is tried against.
struct SeedUser {
    QString path;
    QString tenantId;
    QString pinHash;
    QString pin;
};

}  // namespace

// With nowMs at 1700000000000, "now-1d" gives 1699913600000. The pattern allows at most nine
// digits, which also rules out overflow of the product: 999999999 days is about 8.6e16 ms, well
// within 64 bits.
std::optional<std::int64_t> relativeTimeMs(const QString& text, std::int64_t nowMs)
{
    static const QRegularExpression pattern(QStringLiteral("^now(?:([+-])(\\d{1,9})(s|min|h|d))?$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The sign, count and unit are one optional group, so an empty sign means the text was just
    // "now".
    if (match.captured(1).isEmpty()) {
        return nowMs;
    }
    static const QHash<QString, std::int64_t> unitMs = {{QStringLiteral("s"), 1'000},
                                                        {QStringLiteral("min"), 60'000},
                                                        {QStringLiteral("h"), 3'600'000},
                                                        {QStringLiteral("d"), 86'400'000}};
    const std::int64_t amount = match.captured(2).toLongLong() * unitMs.value(match.captured(3));
    return match.captured(1) == QLatin1String("-") ? nowMs - amount : nowMs + amount;
}

cloud::Value valueFromSeed(const nlohmann::ordered_json& json, const SeedContext& context)
{
    switch (json.type()) {
    case nlohmann::json::value_t::null:
        return cloud::Null{};
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return json.get<std::int64_t>();
    // The parser gives non-negative integers this unsigned type, so ordinary values like 5 arrive
    // here. 9223372036854775807 is the largest accepted; one more would not fit the signed type
    // the store value uses.
    case nlohmann::json::value_t::number_unsigned:
        if (json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw SeedError("an integer does not fit in 64 bits: " + json.dump());
        }
        return static_cast<std::int64_t>(json.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return substitute(QString::fromStdString(json.get<std::string>()), context);
    case nlohmann::json::value_t::array: {
        cloud::Array array;
        for (const auto& entry : json) {
            array.push_back(valueFromSeed(entry, context));
        }
        return array;
    }
    case nlohmann::json::value_t::object:
        // Only an object with a single member whose name starts with a dollar sign is special
        // notation. With a second member beside it, the object is stored as an ordinary map, while
        // a lone unknown name is refused so that a misspelling is noticed.
        if (json.size() == 1 && json.begin().key().starts_with('$')) {
            if (json.contains("$ms")) {
                return msOf(json["$ms"], context);
            }
            if (json.contains("$ts")) {
                return timestampOf(json["$ts"], context);
            }
            if (json.contains("$rest")) {
                // A value in the store's own REST form, for the kinds the till never writes (bytes, ...).
                return cloud::Value(cloud::Opaque{nlohmann::json(json["$rest"])});
            }
            throw SeedError("unknown special value " + json.dump());
        }
        return mapFromSeed(json, context);
    default:
        throw SeedError("a value of this kind cannot be stored: " + json.dump());
    }
}

cloud::Map mapFromSeed(const nlohmann::ordered_json& json, const SeedContext& context)
{
    if (!json.is_object()) {
        throw SeedError("document fields must be a JSON object, not " + json.dump());
    }
    cloud::Map map;
    for (const auto& [key, value] : json.items()) {
        map.emplace(QString::fromStdString(key), valueFromSeed(value, context));
    }
    return map;
}

// The result is not always the text a seed began with: a {"$ms": ...} value comes back as a plain
// integer, a relative {"$ts": ...} as an absolute time, and filled-in placeholders stay filled in.
nlohmann::ordered_json valueToSeed(const cloud::Value& value)
{
    switch (value.kind()) {
    case cloud::ValueKind::Null:
        return nullptr;
    case cloud::ValueKind::Bool:
        return *value.boolValue();
    case cloud::ValueKind::Integer:
        return *value.intValue();
    case cloud::ValueKind::Double:
        return *value.doubleValue();
    case cloud::ValueKind::String:
        return value.stringValue()->toStdString();
    case cloud::ValueKind::Timestamp:
        // The nested braces make a one-member object, as the JSON library reads a list of pairs
        // that start with a string as an object.
        return {{"$ts", value.timestampValue()->toRfc3339().toStdString()}};
    case cloud::ValueKind::Map:
        return mapToSeed(*value.mapValue());
    case cloud::ValueKind::Array: {
        auto array = nlohmann::ordered_json::array();
        for (const auto& entry : *value.arrayValue()) {
            array.push_back(valueToSeed(entry));
        }
        return array;
    }
    case cloud::ValueKind::Opaque:
        return {{"$rest", value.opaqueValue()->rest}};
    }
    // Reached only if kind() returns something outside the cases above.
    return nullptr;
}

nlohmann::ordered_json mapToSeed(const cloud::Map& map)
{
    auto object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : map) {
        object[key.toStdString()] = valueToSeed(value);
    }
    return object;
}

Seed Seed::parse(const QByteArray& text)
{
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::parse_error& error) {
        throw SeedError(std::string("the seed is not JSON: ") + error.what());
    }
    if (!json.is_object()) {
        throw SeedError("the seed must be one JSON object of document path -> fields");
    }
    Seed seed;
    seed.m_documents = nlohmann::ordered_json::object();
    const SeedContext probe{0, QStringLiteral("http://127.0.0.1"), QString()};
    for (const auto& [key, value] : json.items()) {
        // Handled before the path check, since "$pins" is not a document; the `continue` keeps it
        // out of m_documents.
        if (key == "$pins") {
            if (!value.is_object()) {
                throw SeedError("\"$pins\" must map user document paths to PINs");
            }
            for (const auto& [path, pin] : value.items()) {
                if (!pin.is_string()) {
                    throw SeedError("the PIN of " + path + " must be a text");
                }
                seed.m_pins.insert(QString::fromStdString(path), QString::fromStdString(pin.get<std::string>()));
            }
            continue;
        }
        try {
            cloud::DocumentPath::parse(QString::fromStdString(key));
        } catch (const cloud::CloudError& error) {
            throw SeedError("\"" + key + "\" is not a document path: " + error.message().toStdString());
        }
        // The error is thrown again with the document's path in front, as the inner message names
        // just the offending value.
        try {
            mapFromSeed(value, probe);
        } catch (const SeedError& error) {
            throw SeedError(key + ": " + error.what());
        }
        seed.m_documents[key] = value;
    }
    return seed;
}

// A replaced document keeps its place in the base order and new ones follow at the end.
// Replacement is of the whole document, so fields found only in the base version are lost. For a
// user path listed in both, the PIN from `extra` wins.
Seed Seed::combined(const Seed& base, const Seed& extra)
{
    Seed seed = base;
    for (const auto& [key, value] : extra.m_documents.items()) {
        seed.m_documents[key] = value;
    }
    seed.m_pins.insert(extra.m_pins);
    return seed;
}

// Conversion happens on each call, so the same seed loaded later gives later relative times.
QList<SeedDocument> Seed::documents(const SeedContext& context) const
{
    QList<SeedDocument> documents;
    for (const auto& [key, value] : m_documents.items()) {
        documents.append({cloud::DocumentPath::parse(QString::fromStdString(key)), mapFromSeed(value, context)});
    }
    return documents;
}

void Seed::checkPins() const
{
    QList<SeedUser> users;
    for (const auto& [key, value] : m_documents.items()) {
        const auto path = cloud::DocumentPath::parse(QString::fromStdString(key));
        const auto& segments = path.segments();
        // Four segments select paths of the form tenants/T/users/U; deeper documents below a user
        // are passed over.
        if (segments.size() != 4 || segments[0] != QLatin1String("tenants") || segments[2] != kUsersCollection) {
            continue;
        }
        if (value.value("active", false) != true || !value.contains("pinHash") || !value["pinHash"].is_string()) {
            continue;
        }
        SeedUser user{path.toString(), segments[1], QString::fromStdString(value["pinHash"].get<std::string>()), {}};
        // A listed PIN takes precedence. Without one, a pinHash that does not look like bcrypt is
        // itself used as the PIN, whereas a bcrypt hash leaves the PIN empty and raises the error
        // below.
        user.pin = m_pins.value(user.path, looksLikeBcrypt(user.pinHash) ? QString() : user.pinHash);
        if (user.pin.isEmpty()) {
            throw SeedError(user.path.toStdString() + ": an active user's PIN must be listed in \"$pins\"");
        }
        users.append(user);
    }

    struct Check {
        const SeedUser* owner;   // whose PIN is tried
        const SeedUser* hashOf;  // against whose hash
    };
    // The checks point into `users`, which must not grow or change from here on.
    QList<Check> checks;
    for (const auto& owner : users) {
        for (const auto& other : users) {
            // Each PIN is paired with every hash of its tenant, its own included: 3 users give 9
            // checks, 3 against their own hash and 6 against others. Users of different tenants
            // are never paired, so they may share a PIN.
            if (owner.tenantId == other.tenantId) {
                checks.append(Check{&owner, &other});
            }
        }
    }
    // Blocks until all checks are done and returns the results in the order of `checks`, which
    // lets the loop below match them by index.
    const QList<bool> matches = QtConcurrent::blockingMapped(
        checks, [](const Check& check) { return pinMatches(check.owner->pin, check.hashOf->pinHash); });
    for (qsizetype i = 0; i < checks.size(); ++i) {
        // Comparing addresses is enough, because both pointers refer to elements of the same list.
        const bool own = checks[i].owner == checks[i].hashOf;
        if (own && !matches[i]) {
            throw SeedError(checks[i].owner->path.toStdString() + ": the listed PIN does not match the user's hash");
        }
        if (!own && matches[i]) {
            throw SeedError(checks[i].owner->path.toStdString() + " and " + checks[i].hashOf->path.toStdString() +
                            " share a PIN; PINs must be unique among the active users of a tenant");
        }
    }
}

}  // namespace velbay::backend
