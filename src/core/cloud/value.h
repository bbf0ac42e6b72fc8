#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace velbay::cloud {

class Value;

// A field of a cloud document. Whole numbers and reals are separate kinds all the way to the wire:
// 5 is an Integer, 5.0 a Double, and neither turns into the other on a round trip.
using Map = std::map<QString, Value>;
using Array = std::vector<Value>;

struct Null {
    bool operator==(const Null&) const = default;
};

// An instant with the cloud's own precision (seconds and nanoseconds since the Unix epoch, UTC).
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;  // 0 .. 999'999'999

    static Timestamp fromMs(std::int64_t epochMs);
    // Rounded down to the millisecond.
    std::int64_t toMs() const;
    // RFC 3339 in UTC with as many fraction digits as needed ("2025-01-31T09:00:00.123Z").
    QString toRfc3339() const;
    // Accepts RFC 3339 with "Z" or a numeric offset and up to nine fraction digits.
    static std::optional<Timestamp> parseRfc3339(const QString& text);

    auto operator<=>(const Timestamp&) const = default;
};

// A value of a kind the till has no use for (bytes, a geo point, a reference, a vector, or a kind the
// store adds later), held in the store's own REST form so that writing a document back after reading
// it leaves that value as another writer stored it.
struct Opaque {
    nlohmann::json rest;  // e.g. {"bytesValue": "AAE="}

    bool operator==(const Opaque&) const = default;
};

enum class ValueKind { Null, Bool, Integer, Double, String, Timestamp, Map, Array, Opaque };

class Value {
public:
    Value() = default;
    Value(Null) {}
    Value(bool value) : m_storage(value) {}
    // Every integer type (int, qint64, std::int64_t, ...) is an Integer.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T value) : m_storage(static_cast<std::int64_t>(value)) {}
    Value(double value) : m_storage(value) {}
    Value(const QString& value) : m_storage(value) {}
    Value(const char* value) : m_storage(QString::fromUtf8(value)) {}
    Value(Timestamp value) : m_storage(value) {}
    Value(Map value) : m_storage(std::move(value)) {}
    Value(Array value) : m_storage(std::move(value)) {}
    Value(Opaque value) : m_storage(std::move(value)) {}
    // Guards against a pointer or another integer type silently becoming a bool or an int.
    template <typename T>
    Value(T*) = delete;

    ValueKind kind() const { return static_cast<ValueKind>(m_storage.index()); }
    bool isNull() const { return kind() == ValueKind::Null; }

    // Each accessor answers only for its own kind: intValue() of a Double is nothing.
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<double> doubleValue() const;
    // Integer or Double, as a double: for readers that accept either kind.
    std::optional<double> numberValue() const;
    std::optional<QString> stringValue() const;
    std::optional<Timestamp> timestampValue() const;
    const Map* mapValue() const;
    const Array* arrayValue() const;
    const Opaque* opaqueValue() const;

    // Member of a Map value; nullptr when this is not a map or the key is absent.
    const Value* field(const QString& key) const;

    // Cloud equality: same kind and value (an Integer never equals a Double here; queries compare
    // numbers across kinds on the server).
    bool operator==(const Value& other) const { return m_storage == other.m_storage; }

private:
    std::variant<Null, bool, std::int64_t, double, QString, Timestamp, Map, Array, Opaque> m_storage;
};

// UTF-8 text as it stands. QString::fromUtf8 drops a byte-order mark at the start, which would rename a
// field "\uFEFFkey" to "key" on its way through the till.
QString textFromUtf8(std::string_view utf8);

// Plain JSON (the sync queue's payloads, function arguments) to a cloud value and back. JSON integers
// become Integer and JSON reals Double, so a payload written as 5.0 stays a Double; a Timestamp is
// written as its RFC 3339 text, since JSON has no instant type, and an Opaque value as its REST form.
Value valueFromJson(const nlohmann::json& json);
Map mapFromJson(const nlohmann::json& object);  // a non-object gives an empty map
nlohmann::json valueToJson(const Value& value);

}  // namespace velbay::cloud
