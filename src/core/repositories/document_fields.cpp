/*
 * Reads single members out of a cloud document with differing strictness. The lenient readers fold
 * a wrong type into an empty or false result, while optionalText and optionalArray go through
 * present() first, so that only a value that is there and not null can raise DocumentTypeError.
 */
#include "core/repositories/document_fields.h"

#include "core/models/json_fields.h"

namespace velbay {

// Key "sortOrder" with expected "a number" reads: type error: "sortOrder" of <path> is not a
// number. The three-argument arg() fills all places in one pass, so a "%2" inside the key stays as
// it is.
DocumentTypeError::DocumentTypeError(const cloud::DocumentSnapshot& document, const QString& key, const char* expected)
    : std::runtime_error(QStringLiteral("type error: \"%1\" of %2 is not %3")
                             .arg(key, document.path.toString(), QString::fromLatin1(expected))
                             .toStdString())
{
}

namespace document_fields {

const cloud::Value* present(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    return value == nullptr || value->isNull() ? nullptr : value;
}

std::optional<QString> text(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    return value == nullptr ? std::nullopt : value->stringValue();
}

std::optional<QString> nonEmptyText(const cloud::DocumentSnapshot& document, const QString& key)
{
    auto value = text(document, key);
    return value && !value->isEmpty() ? value : std::nullopt;
}

std::optional<QString> optionalText(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = present(document, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    auto member = value->stringValue();
    if (!member) {
        throw DocumentTypeError(document, key, "a text");
    }
    return member;
}

const cloud::Array* optionalArray(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = present(document, key);
    if (value == nullptr) {
        return nullptr;
    }
    const cloud::Array* array = value->arrayValue();
    if (array == nullptr) {
        throw DocumentTypeError(document, key, "an array");
    }
    return array;
}

bool isTrue(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    return value != nullptr && value->boolValue() == true;
}

bool isFalse(const cloud::DocumentSnapshot& document, const QString& key)
{
    const cloud::Value* value = document.field(key);
    // An empty optional equals neither true nor false, so a non-boolean fails this test; writing
    // !value->boolValue() instead would accept it.
    return value != nullptr && value->boolValue() == false;
}

std::optional<std::int64_t> truncated(const cloud::Value& value)
{
    // Integers leave before any conversion to double, which would round large ones:
    // 9007199254740993 would become 9007199254740992.
    if (const auto whole = value.intValue()) {
        return whole;
    }
    const auto real = value.doubleValue();
    if (!real) {
        return std::nullopt;
    }
    // The range check lives in truncatedNumber, which throws; here that only means "no number". So
    // -2.7 gives -2 and NaN gives nothing.
    try {
        return json_fields::truncatedNumber(nlohmann::json(*real), "number");
    } catch (const json_fields::JsonFieldError&) {
        return std::nullopt;
    }
}

}  // namespace document_fields
}  // namespace velbay
