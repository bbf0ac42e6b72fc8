#pragma once

#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_path.h"
#include "core/models/kitchen_station.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <optional>

namespace velbay {

// The kitchen stations of a branch: one cloud document, tenants/{tenantId}/config/kitchen_stations/
// branches/{branchId or "_default"}, whose body is {"stations": [station, ...]} and nothing else.
class KitchenStationsRepository {
public:
    explicit KitchenStationsRepository(cloud::DocumentStore& store);

    // Nothing when the document does not exist; no "stations" is an empty list; non-object entries are
    // skipped. A failing read, a "stations" that is not a list and a malformed station are thrown.
    QCoro::Task<std::optional<QList<KitchenStation>>> load(QString tenantId, QString branchId);
    // Replaces the whole document.
    QCoro::Task<void> save(QString tenantId, QString branchId, QList<KitchenStation> stations);

    static cloud::DocumentPath documentPath(const QString& tenantId, const QString& branchId);

    // The list of stations of a JSON array (the cache's form); throws as load() does.
    static QList<KitchenStation> stationsFromJson(const nlohmann::json& array);
    static nlohmann::ordered_json stationsToJson(const QList<KitchenStation>& stations);

private:
    cloud::DocumentStore& m_store;
};

inline const Provider<KitchenStationsRepository> kitchenStationsRepositoryProvider{
    "kitchenStationsRepositoryProvider",
    [](Container& c) { return std::make_unique<KitchenStationsRepository>(c.read(firestoreProvider)); }};

}  // namespace velbay
