#pragma once

// The choices a product offers: variants (one is chosen, "Large") and modifier groups (extras and
// choices, each group with its options). The catalogue copy reads them from the cloud product document
// with the fromJson readers and stores them in the product row with the encoders; the item
// configuration and the cart decode them again:
//     row.variantsJson = encodeVariants(variants);
//     for (const ModifierGroup& group : decodeModifierGroups(row.modifierGroupsJson)) { ... }
// A cloud document's array reaches the readers through cloud::valueToJson.
#include "core/utils/money.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velbay {

// The readers below share these rules. "id" and both names must be texts; a name is read from the
// snake-case key ("name_ar"), else the camel-case one ("nameAr"). Numbers accept any JSON number,
// truncated toward zero; absent or null gives the default. A record whose texts are missing, or
// whose number is of another type or fits no 64-bit integer, cannot be formed: its reader yields
// nothing and the list it came in drops it.

struct ModifierOption {
    QString id;
    QString nameAr;
    QString nameEn;
    Piastres priceDeltaPiastres = 0;  // what choosing the option adds to the unit price

    // "id", "name_ar", "name_en", "priceDelta_piastres".
    nlohmann::ordered_json toJson() const;
    static std::optional<ModifierOption> fromJson(const nlohmann::json& json);

    friend bool operator==(const ModifierOption&, const ModifierOption&) = default;
};

struct ModifierGroup {
    QString id;
    QString nameAr;
    QString nameEn;
    std::int64_t min = 0;  // how many options may be chosen, at least and at most
    std::int64_t max = 1;
    bool required = false;  // only the JSON boolean true sets it ("true" as a text does not)
    QList<ModifierOption> options;

    // "id", "name_ar", "name_en", "min", "max", "required", "options". Options that are not objects
    // or cannot be formed are left out; "options" present but not a list makes the group unreadable.
    nlohmann::ordered_json toJson() const;
    static std::optional<ModifierGroup> fromJson(const nlohmann::json& json);

    friend bool operator==(const ModifierGroup&, const ModifierGroup&) = default;
};

struct ProductVariant {
    QString id;
    QString nameAr;
    QString nameEn;
    Piastres priceDeltaPiastres = 0;  // what the variant adds to the product's price
    std::int64_t sortOrder = 0;       // carried and written back; variants are offered in stored order

    // "id", "name_ar", "name_en", "priceDelta_piastres", "sortOrder".
    nlohmann::ordered_json toJson() const;
    static std::optional<ProductVariant> fromJson(const nlohmann::json& json);

    friend bool operator==(const ProductVariant&, const ProductVariant&) = default;
};

// The JSON text of the array of the records' objects (always the snake-case name keys).
QString encodeModifierGroups(const QList<ModifierGroup>& groups);
QString encodeVariants(const QList<ProductVariant>& variants);

// The records of a stored array, in order. An empty text, or JSON that is not an array ("{}"), gives
// an empty list; entries that are not objects or cannot be formed are left out. Text that is not JSON
// throws nlohmann::json::parse_error: the till only ever stores what the encoders wrote.
QList<ModifierGroup> decodeModifierGroups(const QString& text);
QList<ProductVariant> decodeVariants(const QString& text);

}  // namespace velbay
