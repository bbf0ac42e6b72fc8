#pragma once

// Readers of the members of one JSON object, shared by the value types of this folder. A member that
// is absent or null reads as its fallback; a member that is present with the wrong type, or a number
// that no 64-bit integer can hold (1e300, NaN, infinity), throws JsonFieldError naming the member.
// The records decide what that costs: a promotion or a menu option is dropped, a stored cart fails
// to load as a whole.
//     const auto id = json_fields::optionalText(object, "categoryId");
//     const auto count = json_fields::truncatedInteger(object, "buyQty", 0);
#include "core/cloud/value.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace velbay::json_fields {

class JsonFieldError : public std::runtime_error {
public:
    JsonFieldError(const std::string& key, const std::string& problem);

    const std::string& key() const { return m_key; }
    const std::string& problem() const { return m_problem; }

private:
    std::string m_key;
    std::string m_problem;
};

// The member, or nullptr when the object lacks it, holds null, or is not an object.
const nlohmann::json* present(const nlohmann::json& object, const char* key);

// A text member; nothing when absent or null.
std::optional<QString> optionalText(const nlohmann::json& object, const char* key);

// A text that must be there.
QString requiredText(const nlohmann::json& object, const char* key);

// A name read from `key`, or from `fallbackKey` when `key` is absent or null ("name_ar", else
// "nameAr"). Nothing when neither holds a text: the caller's record cannot be formed.
std::optional<QString> nameWithFallback(const nlohmann::json& object, const char* key, const char* fallbackKey);

// Any number, truncated toward zero (3.9 -> 3, -3.9 -> -3).
std::int64_t truncatedInteger(const nlohmann::json& object, const char* key, std::int64_t fallback);
std::optional<std::int64_t> optionalTruncatedInteger(const nlohmann::json& object, const char* key);

// An integer: a JSON integer or a real with no fraction (3.0); 3.5 throws.
std::int64_t exactInteger(const nlohmann::json& object, const char* key, std::int64_t fallback);
std::int64_t requiredExactInteger(const nlohmann::json& object, const char* key);

// True only for the boolean true; any other value, of any type, is false.
bool isTrue(const nlohmann::json& object, const char* key);

// A boolean; absent or null gives the fallback.
bool boolean(const nlohmann::json& object, const char* key, bool fallback);

// The text entries of an array member (other entries skipped); absent or null gives the empty set.
QSet<QString> textSet(const nlohmann::json& object, const char* key);

// The array member itself (nullptr when absent or null); a present non-array throws.
const nlohmann::json* optionalArray(const nlohmann::json& object, const char* key);

// The text entries of an array member in their order (other entries skipped); absent or null gives an
// empty list, a present non-array throws.
QStringList textList(const nlohmann::json& object, const char* key);
// The text entries of `value` in their order when it is an array; any other value gives an empty list.
QStringList textEntries(const nlohmann::json& value);
// The list as a JSON array of texts.
nlohmann::ordered_json textArray(const QStringList& texts);

// One array entry or other value read as a number, with `key` naming it in the error.
std::int64_t truncatedNumber(const nlohmann::json& value, const char* key);

// The records of a list: entries that are not objects are skipped, and those Record::fromJson cannot
// form are left out; the others keep their order. No list (nullptr) gives none.
template <class Record>
QList<Record> records(const nlohmann::json* array)
{
    QList<Record> read;
    if (array == nullptr) {
        return read;
    }
    for (const auto& entry : *array) {
        if (!entry.is_object()) {
            continue;
        }
        if (auto record = Record::fromJson(entry)) {
            read.append(*std::move(record));
        }
    }
    return read;
}

// Lenient readers of cloud values written outside this system (supply-chain documents): a wrong or
// missing value never refuses the record, it reads as the fallback below. nullptr is a missing member.
// Any finite number truncated toward zero; anything else (a number beyond 64 bits included) 0.
std::int64_t lenientInteger(const cloud::Value* value);
// Any finite number; anything else 0.
double lenientReal(const cloud::Value* value);
// A cloud timestamp's instant, or a number taken as epoch milliseconds (truncated); anything else the
// epoch (0).
std::int64_t lenientEpochMs(const cloud::Value* value);

nlohmann::ordered_json textOrNull(const std::optional<QString>& text);
std::string utf8(const QString& text);

}  // namespace velbay::json_fields
