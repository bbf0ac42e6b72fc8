/*
 * Converts JSON members and cloud values to typed fields, at several levels of strictness. The
 * JSON readers that take a key look the member up through present(), which makes absent and null
 * the same case, and their numbers then pass through numberOf() and, for floats, fromDouble().
 * Most of them throw JsonFieldError on a wrong type, while a few treat it as no value. The cloud
 * readers never throw for a bad value but fall back to 0.
 */
#include "core/models/json_fields.h"

#include <cmath>
#include <limits>

namespace velbay::json_fields {
namespace {

// 2^63: every double below it (and at or above its negative) converts to int64 without overflow.
constexpr double kInt64Limit = 9223372036854775808.0;

// Whole-number callers reject 2.5; the others cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
std::int64_t fromDouble(double value, const char* key, bool mustBeWhole)
{
    // Must come first: NaN compares false with everything, so it would pass the range check below
    // and reach a cast that is undefined for it.
    if (!std::isfinite(value)) {
        throw JsonFieldError(key, "is not a finite number");
    }
    const double truncated = std::trunc(value);
    if (mustBeWhole && truncated != value) {
        throw JsonFieldError(key, "must be a whole number");
    }
    // The bounds are uneven because -2^63 is a valid int64 while 2^63 is one past the largest.
    if (truncated >= kInt64Limit || truncated < -kInt64Limit) {
        throw JsonFieldError(key, "is outside the 64-bit range");
    }
    return static_cast<std::int64_t>(truncated);
}

std::int64_t numberOf(const nlohmann::json& value, const char* key, bool mustBeWhole)
{
    // Unsigned comes before the integer test, which is also true for unsigned values: read
    // directly as int64, 2^63 would turn negative instead of being refused.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw JsonFieldError(key, "is outside the 64-bit range");
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    // A float without a fraction is accepted even where a whole number is required: 3.0 reads as
    // 3.
    if (value.is_number_float()) {
        return fromDouble(value.get<double>(), key, mustBeWhole);
    }
    throw JsonFieldError(key, "must be a number");
}

}  // namespace

// what() joins both parts, as in "quantity" must be a whole number, while key and problem are also
// kept apart.
JsonFieldError::JsonFieldError(const std::string& key, const std::string& problem)
    : std::runtime_error("\"" + key + "\" " + problem), m_key(key), m_problem(problem)
{
}

// Returns a pointer into the object, valid only while the object lives unchanged. A value that is
// not an object counts as having no members, so required readers report the key as missing.
const nlohmann::json* present(const nlohmann::json& object, const char* key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::optional<QString> optionalText(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw JsonFieldError(key, "must be a text");
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

QString requiredText(const nlohmann::json& object, const char* key)
{
    auto text = optionalText(object, key);
    if (!text) {
        throw JsonFieldError(key, "is missing");
    }
    return *std::move(text);
}

// The fallback key is consulted only when the first is absent or null. A first key holding a
// number gives nothing, even if the fallback holds a text.
std::optional<QString> nameWithFallback(const nlohmann::json& object, const char* key, const char* fallbackKey)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        value = present(object, fallbackKey);
    }
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get_ref<const std::string&>());
}

// The fallback covers only an absent or null member; a text or an out-of-range number still
// throws.
std::int64_t truncatedInteger(const nlohmann::json& object, const char* key, std::int64_t fallback)
{
    return optionalTruncatedInteger(object, key).value_or(fallback);
}

std::optional<std::int64_t> optionalTruncatedInteger(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return numberOf(*value, key, false);
}

std::int64_t exactInteger(const nlohmann::json& object, const char* key, std::int64_t fallback)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        return fallback;
    }
    return numberOf(*value, key, true);
}

std::int64_t requiredExactInteger(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        throw JsonFieldError(key, "is missing");
    }
    return numberOf(*value, key, true);
}

// Never throws: 1 and the text "true" both read as false, where boolean() would refuse them.
bool isTrue(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

bool boolean(const nlohmann::json& object, const char* key, bool fallback)
{
    const auto* value = present(object, key);
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_boolean()) {
        throw JsonFieldError(key, "must be true or false");
    }
    return value->get<bool>();
}

// A member that is not a list throws, but entries that are not texts are skipped and duplicates
// collapse into one.
QSet<QString> textSet(const nlohmann::json& object, const char* key)
{
    QSet<QString> texts;
    if (const auto* array = optionalArray(object, key)) {
        for (const auto& entry : *array) {
            if (entry.is_string()) {
                texts.insert(QString::fromStdString(entry.get_ref<const std::string&>()));
            }
        }
    }
    return texts;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key)
{
    const auto* value = present(object, key);
    if (value != nullptr && !value->is_array()) {
        throw JsonFieldError(key, "must be a list");
    }
    return value;
}

// Order and duplicates are kept. Unlike textList(), which throws for a non-list before calling
// this, it reads a non-list as empty.
QStringList textEntries(const nlohmann::json& value)
{
    QStringList texts;
    if (!value.is_array()) {
        return texts;
    }
    for (const auto& entry : value) {
        if (entry.is_string()) {
            texts.append(QString::fromStdString(entry.get_ref<const std::string&>()));
        }
    }
    return texts;
}

QStringList textList(const nlohmann::json& object, const char* key)
{
    const auto* array = optionalArray(object, key);
    return array == nullptr ? QStringList() : textEntries(*array);
}

nlohmann::ordered_json textArray(const QStringList& texts)
{
    // Created as an array up front so that an empty list is written as [] and not null.
    auto array = nlohmann::ordered_json::array();
    for (const QString& text : texts) {
        array.push_back(utf8(text));
    }
    return array;
}

// Takes the value itself, so null is not treated as absent here and throws; the key only names the
// value in the error.
std::int64_t truncatedNumber(const nlohmann::json& value, const char* key)
{
    return numberOf(value, key, false);
}

std::int64_t lenientInteger(const cloud::Value* value)
{
    if (value == nullptr) {
        return 0;
    }
    if (const auto whole = value->intValue()) {
        return *whole;
    }
    const double real = lenientReal(value);
    const double truncated = std::trunc(real);
    // Out of range gives 0, not the nearest limit: 1e30 reads as 0. NaN and infinity were already
    // made 0 by lenientReal(), so this check is enough to keep the cast defined.
    if (truncated >= kInt64Limit || truncated < -kInt64Limit) {
        return 0;
    }
    return static_cast<std::int64_t>(truncated);
}

double lenientReal(const cloud::Value* value)
{
    const std::optional<double> number = value != nullptr ? value->numberValue() : std::nullopt;
    return number && std::isfinite(*number) ? *number : 0.0;
}

// A timestamp is converted to milliseconds; a plain number is taken as milliseconds already, and
// anything else gives 0.
std::int64_t lenientEpochMs(const cloud::Value* value)
{
    if (value != nullptr) {
        if (const auto instant = value->timestampValue()) {
            return instant->toMs();
        }
    }
    return lenientInteger(value);
}

// An empty text is written as "", not null, so optionalText() can tell it from an absent one when
// reading back.
nlohmann::ordered_json textOrNull(const std::optional<QString>& text)
{
    if (!text) {
        return nullptr;
    }
    return utf8(*text);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace velbay::json_fields
