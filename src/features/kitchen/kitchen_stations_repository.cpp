/*
 * Maps the station list of a branch to a single cloud document and back, with JSON as the form in
 * between. load() and save() both take their path from documentPath(), so reads and writes of a
 * branch meet in the same document. The two static JSON functions also work without a store, which
 * lets the device's cache share the format.
 */
#include "features/kitchen/kitchen_stations_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/cloud/value.h"
#include "core/models/json_fields.h"

namespace velbay {

KitchenStationsRepository::KitchenStationsRepository(cloud::DocumentStore& store) : m_store(store) {}

cloud::DocumentPath KitchenStationsRepository::documentPath(const QString& tenantId, const QString& branchId)
{
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("config"))
        .document(QStringLiteral("kitchen_stations"))
        .collection(QStringLiteral("branches"))
        .document(branchId.isEmpty() ? QStringLiteral("_default") : branchId);
}

QList<KitchenStation> KitchenStationsRepository::stationsFromJson(const nlohmann::json& array)
{
    // A value that is not a list is an error rather than an empty list, so damaged data cannot
    // pass for a branch without stations.
    if (!array.is_array()) {
        throw json_fields::JsonFieldError("stations", "must be a list");
    }
    QList<KitchenStation> stations;
    for (const auto& entry : array) {
        // For example, [null, {station}] gives one station, and saving that list again writes it
        // without the null.
        if (entry.is_object()) {
            stations.append(KitchenStation::fromJson(entry));
        }
    }
    return stations;
}

nlohmann::ordered_json KitchenStationsRepository::stationsToJson(const QList<KitchenStation>& stations)
{
    auto array = nlohmann::ordered_json::array();
    for (const KitchenStation& station : stations) {
        array.push_back(station.toJson());
    }
    return array;
}

QCoro::Task<std::optional<QList<KitchenStation>>> KitchenStationsRepository::load(QString tenantId, QString branchId)
{
    const cloud::DocumentPath path = documentPath(tenantId, branchId);
    const cloud::DocumentSnapshot snapshot = co_await m_store.get(path);
    // Nothing means that no list was ever stored, which callers can tell from a stored document
    // without stations, answered as an empty list below.
    if (!snapshot.exists) {
        co_return std::nullopt;
    }
    const cloud::Value* stations = snapshot.field(QStringLiteral("stations"));
    if (stations == nullptr || stations->isNull()) {
        co_return QList<KitchenStation>();
    }
    co_return stationsFromJson(cloud::valueToJson(*stations));
}

QCoro::Task<void> KitchenStationsRepository::save(QString tenantId, QString branchId, QList<KitchenStation> stations)
{
    const cloud::DocumentPath path = documentPath(tenantId, branchId);
    nlohmann::json body = nlohmann::json::object();
    // The conversion from ordered to plain JSON sorts the keys within each station by name; the
    // order of the stations stays.
    body["stations"] = nlohmann::json(stationsToJson(stations));
    co_await m_store.set(path, cloud::mapFromJson(body));
}

}  // namespace velbay
