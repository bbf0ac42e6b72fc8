/*
 * Converts cloud values to and from plain JSON, and timestamps to and from milliseconds and RFC
 * 3339 text. valueFromJson and mapFromJson call each other to walk nested JSON, passing strings
 * and keys through textFromUtf8, and valueToJson walks the way back. The trip is not symmetric: a
 * Timestamp goes out as text and comes back as a String, because valueFromJson does not look for
 * dates in strings. The accessors answer either a copy or a pointer into the value's own storage.
 */
#include "core/cloud/value.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <limits>

namespace velbay::cloud {

// Division truncates toward zero, so a time before 1970 leaves a negative remainder, and one
// second is borrowed to keep nanos in range. For -1500 the parts are -1 and -500, which become -2
// seconds and 500'000'000 nanos.
Timestamp Timestamp::fromMs(std::int64_t epochMs)
{
    std::int64_t seconds = epochMs / 1000;
    std::int64_t millis = epochMs % 1000;
    if (millis < 0) {
        --seconds;
        millis += 1000;
    }
    return Timestamp{seconds, static_cast<std::int32_t>(millis * 1'000'000)};
}

std::int64_t Timestamp::toMs() const
{
    // Since nanos is not negative, dropping its remainder rounds down before 1970 too: -2 seconds
    // and 500'999'999 nanos give -1500.
    return seconds * 1000 + nanos / 1'000'000;
}

QString Timestamp::toRfc3339() const
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (nanos != 0) {
        // Padded to nine digits before the trailing zeros go: 5'000'000 becomes "005000000" and
        // then ".005", where unpadded digits would read as ".5". The loop stops because nanos is
        // not zero here.
        QString fraction = QStringLiteral("%1").arg(nanos, 9, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0'))) {
            fraction.chop(1);
        }
        text += QLatin1Char('.') + fraction;
    }
    return text + QLatin1Char('Z');
}

std::optional<Timestamp> Timestamp::parseRfc3339(const QString& text)
{
    // One per thread: documents are decoded on worker threads too.
    static thread_local const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[Tt](\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    // Captures: 1 the date, 2 the time, 3 the fraction, 4 the "Z", 5 to 7 the offset's sign, hours
    // and minutes. An unused group has length 0.
    const auto match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The pattern checks the shape only; a month of 13 gets this far and is refused here.
    const QDateTime base = QDateTime::fromString(match.captured(1) + QLatin1Char('T') + match.captured(2), Qt::ISODate);
    if (!base.isValid()) {
        return std::nullopt;
    }
    std::int64_t seconds = QDateTime(base.date(), base.time(), QTimeZone::utc()).toSecsSinceEpoch();
    if (match.capturedLength(5) > 0) {
        const std::int64_t offset = match.captured(6).toInt() * 3600 + match.captured(7).toInt() * 60;
        // The offset says how far local time is ahead of UTC, so a plus is subtracted:
        // 11:00:00+02:00 has an offset of 7200 and becomes 09:00:00 UTC.
        seconds += match.captured(5) == QLatin1String("+") ? -offset : offset;
    }
    std::int32_t nanos = 0;
    if (match.capturedLength(3) > 0) {
        // Digits are filled on the right because they are a fraction: "5" means 500'000'000 nanos,
        // not 5.
        nanos = match.captured(3).leftJustified(9, QLatin1Char('0')).toInt();
    }
    return Timestamp{seconds, nanos};
}

std::optional<bool> Value::boolValue() const
{
    if (const auto* value = std::get_if<bool>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::intValue() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<double> Value::doubleValue() const
{
    if (const auto* value = std::get_if<double>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

// An Integer beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
std::optional<double> Value::numberValue() const
{
    if (const auto integer = intValue()) {
        return static_cast<double>(*integer);
    }
    return doubleValue();
}

std::optional<QString> Value::stringValue() const
{
    if (const auto* value = std::get_if<QString>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<Timestamp> Value::timestampValue() const
{
    if (const auto* value = std::get_if<Timestamp>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

// The pointer refers into this value, so it must not be used after the value is destroyed or
// assigned. The same holds for arrayValue, opaqueValue and field.
const Map* Value::mapValue() const
{
    return std::get_if<Map>(&m_storage);
}

const Array* Value::arrayValue() const
{
    return std::get_if<Array>(&m_storage);
}

const Opaque* Value::opaqueValue() const
{
    return std::get_if<Opaque>(&m_storage);
}

const Value* Value::field(const QString& key) const
{
    const Map* map = mapValue();
    if (map == nullptr) {
        return nullptr;
    }
    const auto found = map->find(key);
    // A key that holds Null still gives a pointer, to a Null value; only an absent key gives
    // nullptr.
    return found == map->end() ? nullptr : &found->second;
}

QString textFromUtf8(std::string_view utf8)
{
    const QByteArrayView bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (!utf8.starts_with("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes);
    }
    // This flag makes the decoder pass the leading mark on as an ordinary U+FEFF character.
    QStringDecoder keepingMark(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return keepingMark.decode(bytes);
}

Value valueFromJson(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return Value(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(json.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = json.get<std::uint64_t>();
        // The parser marks non-negative whole numbers as unsigned, so a plain 5 comes through here
        // and becomes an Integer. 9223372036854775808 is one more than an Integer can hold and
        // becomes a Double instead of turning negative.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Value(static_cast<double>(number));
        }
        return Value(static_cast<std::int64_t>(number));
    }
    case nlohmann::json::value_t::number_float:
        return Value(json.get<double>());
    case nlohmann::json::value_t::string:
        return Value(textFromUtf8(json.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array: {
        Array array;
        array.reserve(json.size());
        for (const auto& element : json) {
            array.push_back(valueFromJson(element));
        }
        return Value(std::move(array));
    }
    case nlohmann::json::value_t::object:
        return Value(mapFromJson(json));
    // JSON null ends here and becomes Null.
    default:
        return Value();
    }
}

Map mapFromJson(const nlohmann::json& object)
{
    Map map;
    if (!object.is_object()) {
        return map;
    }
    for (const auto& [key, element] : object.items()) {
        map.emplace(textFromUtf8(key), valueFromJson(element));
    }
    return map;
}

nlohmann::json valueToJson(const Value& value)
{
    // kind() is the index of the variant's alternative, so ValueKind must list its kinds in the
    // same order as the variant. The unchecked dereferences below depend on that match.
    switch (value.kind()) {
    case ValueKind::Null:
        return nullptr;
    case ValueKind::Bool:
        return *value.boolValue();
    case ValueKind::Integer:
        return *value.intValue();
    case ValueKind::Double:
        return *value.doubleValue();
    case ValueKind::String:
        return value.stringValue()->toStdString();
    case ValueKind::Timestamp:
        return value.timestampValue()->toRfc3339().toStdString();
    case ValueKind::Map: {
        // Started as an object, so that an empty map is written as {} and not as null; the array
        // below does the same for [].
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, element] : *value.mapValue()) {
            object[key.toStdString()] = valueToJson(element);
        }
        return object;
    }
    case ValueKind::Array: {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : *value.arrayValue()) {
            array.push_back(valueToJson(element));
        }
        return array;
    }
    case ValueKind::Opaque:
        // Read back through valueFromJson, this form becomes an ordinary Map, not an Opaque.
        return value.opaqueValue()->rest;
    }
    return nullptr;
}

}  // namespace velbay::cloud
