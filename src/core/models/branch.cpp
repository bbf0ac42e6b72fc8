/*
 * Converts a branch between three forms: the struct, the JSON copy kept on the device and the
 * cloud document. Both readers refuse a branch without a text name by returning nothing, and throw
 * when the address or phone has the wrong type. They differ on missing flags: the cached form
 * takes a missing "active" as true, the cloud form as false. The geofence numbers go through one
 * pair of tables in all three conversions.
 */
#include "core/models/branch.h"

namespace velbay {
namespace {

using Json = nlohmann::json;

// Entry i here is the key of the member at entry i of kGeoFields. A new entry must go into both at
// the same place: the loops run to the size of this table and would index past the end of a
// shorter kGeoFields.
const char* const kGeoKeys[] = {"geoLat", "geoLng", "geoRadiusM", "geoMinLat", "geoMaxLat", "geoMinLng", "geoMaxLng"};

std::optional<double> Branch::*const kGeoFields[] = {&Branch::geoLat,    &Branch::geoLng,    &Branch::geoRadiusM,
                                                     &Branch::geoMinLat, &Branch::geoMaxLat, &Branch::geoMinLng,
                                                     &Branch::geoMaxLng};

Json optionalText(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

// A missing key and a null both mean no text; any other type throws.
std::optional<QString> textOrNullFromJson(const Json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw BranchFormatError(std::string("branch ") + key + " is not a text");
    }
    return QString::fromStdString(found->get<std::string>());
}

// Only a missing field counts as absent here; a field that is there but yields no text throws.
std::optional<QString> textOrAbsentFromDocument(const cloud::DocumentSnapshot& document, const char* key)
{
    const cloud::Value* value = document.field(QString::fromLatin1(key));
    if (value == nullptr) {
        return std::nullopt;
    }
    const auto text = value->stringValue();
    if (!text) {
        throw BranchFormatError(std::string("branch ") + key + " is not a text");
    }
    return text;
}

}  // namespace

nlohmann::ordered_json Branch::toJson() const
{
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["address"] = optionalText(address);
    json["phone"] = optionalText(phone);
    json["active"] = active;
    json["receiptShowOrderNumber"] = receiptShowOrderNumber;
    for (std::size_t i = 0; i < std::size(kGeoKeys); ++i) {
        const auto& value = this->*kGeoFields[i];
        json[kGeoKeys[i]] = value ? Json(*value) : Json(nullptr);
    }
    return json;
}

std::optional<Branch> Branch::fromJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto name = json.find("name");
    if (name == json.end() || !name->is_string()) {
        return std::nullopt;
    }
    Branch branch;
    branch.name = QString::fromStdString(name->get<std::string>());
    // An id that is missing or not a text does not reject the branch; it stays empty.
    if (const auto id = json.find("id"); id != json.end() && id->is_string()) {
        branch.id = QString::fromStdString(id->get<std::string>());
    }
    branch.address = textOrNullFromJson(json, "address");
    branch.phone = textOrNullFromJson(json, "phone");
    // Only the boolean false switches a flag off. A missing key, null, 0 or the text "false" all
    // give true.
    const auto notFalse = [&json](const char* key) {
        const auto found = json.find(key);
        return !(found != json.end() && found->is_boolean() && !found->get<bool>());
    };
    branch.active = notFalse("active");
    branch.receiptShowOrderNumber = notFalse("receiptShowOrderNumber");
    for (std::size_t i = 0; i < std::size(kGeoKeys); ++i) {
        const auto found = json.find(kGeoKeys[i]);
        // A bound of another type is left absent without an error, unlike address and phone.
        if (found != json.end() && found->is_number()) {
            branch.*kGeoFields[i] = found->get<double>();
        }
    }
    return branch;
}

std::optional<Branch> Branch::fromDocument(const cloud::DocumentSnapshot& document)
{
    const cloud::Value* name = document.field(QStringLiteral("name"));
    if (name == nullptr || !name->stringValue()) {
        return std::nullopt;
    }
    Branch branch;
    branch.id = document.id();
    branch.name = *name->stringValue();
    branch.address = textOrAbsentFromDocument(document, "address");
    branch.phone = textOrAbsentFromDocument(document, "phone");
    const auto boolField = [&document](const char* key) {
        const cloud::Value* value = document.field(QString::fromLatin1(key));
        return value != nullptr ? value->boolValue() : std::nullopt;
    };
    // These compare an optional with a bool, and an empty optional equals neither true nor false.
    // A missing field therefore gives an inactive branch here, but a receipt that shows the order
    // number on the next line.
    branch.active = boolField("active") == true;
    branch.receiptShowOrderNumber = boolField("receiptShowOrderNumber") != false;
    for (std::size_t i = 0; i < std::size(kGeoKeys); ++i) {
        if (const cloud::Value* value = document.field(QString::fromLatin1(kGeoKeys[i]))) {
            branch.*kGeoFields[i] = value->numberValue();
        }
    }
    return branch;
}

}  // namespace velbay
