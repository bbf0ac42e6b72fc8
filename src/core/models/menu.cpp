/*
 * Turns a product's variants and modifier groups into JSON text and back. On the way out,
 * encodeList calls toJson on each record and dumps the array; on the way in, decodeList parses the
 * text and hands each object to the record's fromJson. The three readers begin with namesOf for
 * the id and names, then read their numbers inside a try block, so a record that cannot be formed
 * becomes nothing and drops out of its list.
 */
#include "core/models/menu.h"

#include "core/models/json_fields.h"

namespace velbay {
namespace {

using namespace json_fields;

struct Names {
    QString id;
    QString nameAr;
    QString nameEn;
};

// The readers call this before their try blocks, so an id of the wrong type is reported as nothing
// and not as an exception. An empty text is accepted.
std::optional<Names> namesOf(const nlohmann::json& json)
{
    const auto* id = present(json, "id");
    auto nameAr = nameWithFallback(json, "name_ar", "nameAr");
    auto nameEn = nameWithFallback(json, "name_en", "nameEn");
    if (id == nullptr || !id->is_string() || !nameAr || !nameEn) {
        return std::nullopt;
    }
    return Names{QString::fromStdString(id->get_ref<const std::string&>()), *std::move(nameAr), *std::move(nameEn)};
}

// Writes the snake-case keys, which namesOf looks up first, so a written record reads back with
// the same names.
void writeNames(nlohmann::ordered_json& json, const QString& id, const QString& nameAr, const QString& nameEn)
{
    json["id"] = utf8(id);
    json["name_ar"] = utf8(nameAr);
    json["name_en"] = utf8(nameEn);
}

// An empty list gives "[]", which decodeList reads back as an empty list.
template <class Record>
QString encodeList(const QList<Record>& records)
{
    auto array = nlohmann::ordered_json::array();
    for (const Record& record : records) {
        array.push_back(record.toJson());
    }
    return QString::fromStdString(array.dump());
}

template <class Record>
QList<Record> decodeList(const QString& text)
{
    // Parsing an empty text would throw, so a row with no stored choices is answered here.
    if (text.isEmpty()) {
        return {};
    }
    const auto json = nlohmann::json::parse(text.toStdString());
    // Iterating a JSON object would visit its member values as if they were records, so anything
    // but an array stops here.
    if (!json.is_array()) {
        return {};
    }
    return records<Record>(&json);
}

}  // namespace

nlohmann::ordered_json ModifierOption::toJson() const
{
    nlohmann::ordered_json json;
    writeNames(json, id, nameAr, nameEn);
    json["priceDelta_piastres"] = priceDeltaPiastres;
    return json;
}

std::optional<ModifierOption> ModifierOption::fromJson(const nlohmann::json& json)
{
    auto names = namesOf(json);
    if (!names) {
        return std::nullopt;
    }
    // A price difference of 250.9 reads as 250 and a missing one as 0, but the text "250" throws
    // and costs only this option, not its group.
    try {
        return ModifierOption{names->id, names->nameAr, names->nameEn,
                              truncatedInteger(json, "priceDelta_piastres", 0)};
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

nlohmann::ordered_json ModifierGroup::toJson() const
{
    nlohmann::ordered_json json;
    writeNames(json, id, nameAr, nameEn);
    json["min"] = min;
    json["max"] = max;
    json["required"] = required;
    auto array = nlohmann::ordered_json::array();
    for (const ModifierOption& option : options) {
        array.push_back(option.toJson());
    }
    json["options"] = std::move(array);
    return json;
}

std::optional<ModifierGroup> ModifierGroup::fromJson(const nlohmann::json& json)
{
    auto names = namesOf(json);
    if (!names) {
        return std::nullopt;
    }
    // A faulty option is left out by records without throwing, so the group survives it. A wrong
    // type in the group's own "min", "max" or "options" ends in the catch and loses the whole
    // group.
    try {
        ModifierGroup group;
        group.id = names->id;
        group.nameAr = names->nameAr;
        group.nameEn = names->nameEn;
        group.min = truncatedInteger(json, "min", 0);
        group.max = truncatedInteger(json, "max", 1);
        group.required = isTrue(json, "required");
        group.options = records<ModifierOption>(optionalArray(json, "options"));
        return group;
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

nlohmann::ordered_json ProductVariant::toJson() const
{
    nlohmann::ordered_json json;
    writeNames(json, id, nameAr, nameEn);
    json["priceDelta_piastres"] = priceDeltaPiastres;
    json["sortOrder"] = sortOrder;
    return json;
}

std::optional<ProductVariant> ProductVariant::fromJson(const nlohmann::json& json)
{
    auto names = namesOf(json);
    if (!names) {
        return std::nullopt;
    }
    // As with options, a wrong type in either number drops this variant alone; the others in the
    // list are still read.
    try {
        return ProductVariant{names->id, names->nameAr, names->nameEn, truncatedInteger(json, "priceDelta_piastres", 0),
                              truncatedInteger(json, "sortOrder", 0)};
    } catch (const JsonFieldError&) {
        return std::nullopt;
    }
}

QString encodeModifierGroups(const QList<ModifierGroup>& groups)
{
    return encodeList(groups);
}

QString encodeVariants(const QList<ProductVariant>& variants)
{
    return encodeList(variants);
}

QList<ModifierGroup> decodeModifierGroups(const QString& text)
{
    return decodeList<ModifierGroup>(text);
}

QList<ProductVariant> decodeVariants(const QString& text)
{
    return decodeList<ProductVariant>(text);
}

}  // namespace velbay
