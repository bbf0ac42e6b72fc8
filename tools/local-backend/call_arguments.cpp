/*
 * Each reader fetches its member through present(), checks the JSON type and converts it, or
 * leaves through refuse().
 */
#include "local-backend/call_arguments.h"

#include "local-backend/callable_functions.h"

#include "core/cloud/cloud_error.h"
#include "core/cloud/document_path.h"

#include <cmath>
#include <limits>

namespace velbay::backend::args {
namespace {

// Being noreturn, it lets the readers use `value` right after their check. A bad "categoryId"
// reads "categoryId must be a document id."
[[noreturn]] void refuse(const char* key, const char* shape)
{
    throw CallableError(QStringLiteral("invalid-argument"),
                        QStringLiteral("%1 must be %2.").arg(QString::fromLatin1(key), QString::fromLatin1(shape)));
}

// Absent, null and a `data` that is no object all give nullptr. The pointer leads into `data` and
// lives no longer than it.
const nlohmann::json* present(const nlohmann::json& data, const char* key)
{
    if (!data.is_object()) {
        return nullptr;
    }
    const auto found = data.find(key);
    return found == data.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

QString documentId(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = present(data, key);
    if (value == nullptr || !value->is_string()) {
        refuse(key, "a document id");
    }
    const QString id = QString::fromStdString(value->get<std::string>());
    // A CloudError let through would be answered as "internal"; here it becomes the caller's
    // "invalid-argument".
    try {
        cloud::checkPathSegment(id);
    } catch (const cloud::CloudError&) {
        refuse(key, "a document id");
    }
    return id;
}

QString optionalText(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = present(data, key);
    if (value == nullptr) {
        return {};
    }
    if (!value->is_string()) {
        refuse(key, "a text");
    }
    return QString::fromStdString(value->get<std::string>());
}

std::int64_t wholeNumber(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = present(data, key);
    // The library holds large positive integers as unsigned. 9223372036854775808, one above the
    // signed maximum, would turn negative in the conversion below, so it is refused first.
    if (value == nullptr || !value->is_number_integer() ||
        (value->is_number_unsigned() &&
         value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        refuse(key, "a whole number");
    }
    return value->get<std::int64_t>();
}

double number(const nlohmann::json& data, const char* key)
{
    const nlohmann::json* value = present(data, key);
    if (value == nullptr || !value->is_number() || !std::isfinite(value->get<double>())) {
        refuse(key, "a number");
    }
    return value->get<double>();
}

}  // namespace velbay::backend::args
