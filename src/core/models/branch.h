#pragma once

#include "core/cloud/document_store.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace velbay {

// A branch of the tenant. Branch documents are written by the restaurant's management tools; the till
// only reads them, and keeps a copy on the device for signing in offline.
struct Branch {
    static constexpr double kDefaultGeoRadiusM = 150.0;

    QString id;
    QString name;
    std::optional<QString> address;
    std::optional<QString> phone;
    bool active = true;
    bool receiptShowOrderNumber = true;
    // The geofence: a box when all four bounds are given (it wins over a centre), else a centre with a
    // radius when both centre coordinates are given.
    std::optional<double> geoLat;
    std::optional<double> geoLng;
    std::optional<double> geoRadiusM;
    std::optional<double> geoMinLat;
    std::optional<double> geoMaxLat;
    std::optional<double> geoMinLng;
    std::optional<double> geoMaxLng;

    bool hasGeofenceBox() const { return geoMinLat && geoMaxLat && geoMinLng && geoMaxLng; }
    bool hasGeofenceCentre() const { return geoLat && geoLng; }
    bool hasGeofence() const { return hasGeofenceBox() || hasGeofenceCentre(); }

    // The device cache's form: every key, in a fixed order, absent values as null.
    nlohmann::ordered_json toJson() const;
    // Nothing when "name" is not a text. Throws BranchFormatError when "address" or "phone" is neither a
    // text nor null, so that a cache written by something else is not half believed.
    static std::optional<Branch> fromJson(const nlohmann::json& json);

    // A cloud branch document. The id is the document's; only the boolean true makes a branch active.
    // Nothing when "name" is not a text; throws BranchFormatError like fromJson.
    static std::optional<Branch> fromDocument(const cloud::DocumentSnapshot& document);

    friend bool operator==(const Branch&, const Branch&) = default;
};

class BranchFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velbay
