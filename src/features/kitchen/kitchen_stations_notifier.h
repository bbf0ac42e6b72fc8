#pragma once

#include "core/platform/platform_providers.h"
#include "core/session/pos_session_notifier.h"
#include "features/kitchen/kitchen_stations_repository.h"
#include "features/printer/branch_document_holder.h"

namespace velbay {

// The kitchen stations of the session's branch: the cloud's list, else the device's cached copy
// ("velbay.kitchen_stations_v1.<branch>", the bare array), else no stations. Only a preferences store
// that cannot be read fails the load. The cart's routing reads current() and treats nothing as no
// stations.
class KitchenStationsNotifier : public BranchDocumentHolder<QList<KitchenStation>> {
public:
    static inline const QString kCacheKeyPrefix = QStringLiteral("velbay.kitchen_stations_v1");

    KitchenStationsNotifier(PosSessionNotifier& session, KitchenStationsRepository& repository,
                            Preferences& preferences, Clock& clock);

    // Both start from the loaded list (waiting for a load in progress) and complete once the device's
    // copy is written; the cloud push goes on by itself.
    // Replaces the station with the same id where it stands, or appends it.
    QCoro::Task<void> upsert(KitchenStation station);
    // Removes every station with that id.
    QCoro::Task<void> remove(QString id);
};

inline const Provider<KitchenStationsNotifier> kitchenStationsProvider{
    "kitchenStationsProvider", [](Container& c) {
        return std::make_unique<KitchenStationsNotifier>(c.read(posSessionProvider),
                                                         c.read(kitchenStationsRepositoryProvider),
                                                         c.read(preferencesProvider), c.read(clockProvider));
    }};

}  // namespace velbay
