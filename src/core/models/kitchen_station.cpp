/*
 * Matches an ordered item against a station's product, category and modifier lists, and carries
 * stations to and from JSON. matchesItem tries the three lists in turn, and hasRules looks at the
 * same three, so a station with all of them empty matches nothing. fromJson reads back the members
 * that toJson writes and lets a JsonFieldError pass to its caller.
 */
#include "core/models/kitchen_station.h"

#include "core/models/json_fields.h"

namespace velbay {
namespace {

// False when either list is empty, so an item without options never matches through the modifier
// rule.
bool anyListed(const QStringList& candidates, const QStringList& listed)
{
    for (const QString& candidate : candidates) {
        if (listed.contains(candidate)) {
            return true;
        }
    }
    return false;
}

}  // namespace

KitchenStation KitchenStation::copyWith(const Changes& changes) const
{
    // The values are given by position and must follow the order of the field declarations. A
    // change left unset keeps the current value, while one that holds an empty list clears it.
    return {id,
            changes.name.value_or(name),
            changes.categoryIds.value_or(categoryIds),
            changes.productIds.value_or(productIds),
            changes.modifierIds.value_or(modifierIds),
            changes.showOnKds.value_or(showOnKds),
            changes.printerIds.value_or(printerIds)};
}

bool KitchenStation::matchesItem(const std::optional<QString>& categoryId, const QString& productId,
                                 const QStringList& modifierOptionIds) const
{
    if (productIds.contains(productId)) {
        return true;
    }
    if (categoryId && categoryIds.contains(*categoryId)) {
        return true;
    }
    return anyListed(modifierOptionIds, modifierIds);
}

bool KitchenStation::hasRules() const
{
    return !categoryIds.isEmpty() || !productIds.isEmpty() || !modifierIds.isEmpty();
}

nlohmann::ordered_json KitchenStation::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["categoryIds"] = json_fields::textArray(categoryIds);
    json["productIds"] = json_fields::textArray(productIds);
    json["modifierIds"] = json_fields::textArray(modifierIds);
    json["showOnKds"] = showOnKds;
    json["printerIds"] = json_fields::textArray(printerIds);
    return json;
}

KitchenStation KitchenStation::fromJson(const nlohmann::json& json)
{
    // The member readers treat a non-object as having no members, so without this check a text or
    // a list would load as a station of defaults.
    if (!json.is_object()) {
        throw json_fields::JsonFieldError("station", "must be an object");
    }
    KitchenStation station;
    station.id = json_fields::optionalText(json, "id").value_or(QString());
    station.name = json_fields::optionalText(json, "name").value_or(QString());
    station.categoryIds = json_fields::textList(json, "categoryIds");
    station.productIds = json_fields::textList(json, "productIds");
    station.modifierIds = json_fields::textList(json, "modifierIds");
    station.showOnKds = json_fields::boolean(json, "showOnKds", true);
    station.printerIds = json_fields::textList(json, "printerIds");
    return station;
}

}  // namespace velbay
