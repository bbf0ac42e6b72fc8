#pragma once

// A kitchen station: a named routing rule of a branch. A cart line goes to the printers of every station
// that matches it by product, category or chosen modifier option. The JSON form, the same in the branch's
// cloud document and in the device's cache:
//     {"id", "name", "categoryIds", "productIds", "modifierIds", "showOnKds", "printerIds"}
// Reading is lenient about absence (missing or null members take their defaults; non-text array entries
// are dropped) and strict about type (a number as "name", an object as a list, a text as "showOnKds"
// throw json_fields::JsonFieldError).
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace velbay {

struct KitchenStation {
    QString id{};  // a new station gets newId(); copyWith never changes it
    QString name{};
    QStringList categoryIds{};
    QStringList productIds{};
    QStringList modifierIds{};  // modifier option ids
    bool showOnKds = true;      // read by the kitchen display, outside the till
    QStringList printerIds{};

    struct Changes {
        std::optional<QString> name = std::nullopt;
        std::optional<QStringList> categoryIds = std::nullopt;
        std::optional<QStringList> productIds = std::nullopt;
        std::optional<QStringList> modifierIds = std::nullopt;
        std::optional<bool> showOnKds = std::nullopt;
        std::optional<QStringList> printerIds = std::nullopt;
    };
    KitchenStation copyWith(const Changes& changes) const;

    // First that holds: the product is listed; the category is listed (none never matches); one of the
    // line's option ids is listed. A station without rules matches nothing.
    bool matchesItem(const std::optional<QString>& categoryId, const QString& productId,
                     const QStringList& modifierOptionIds = {}) const;
    // Whether any of the three rule lists is non-empty (printers and the display flag do not count).
    bool hasRules() const;

    nlohmann::ordered_json toJson() const;
    static KitchenStation fromJson(const nlohmann::json& json);

    friend bool operator==(const KitchenStation&, const KitchenStation&) = default;
};

}  // namespace velbay
