#pragma once

// Calls a waiter ("captain") to a table: one new document in the tenant's "captain_calls", which the
// waiters' application reads. Every call is a new document; there is no de-duplication.
//     co_await container.read(captainCallsRepositoryProvider).call(branchId, fireOrderId, tableLabel, tenantId);
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velbay {

class CaptainCallsRepository {
public:
    CaptainCallsRepository(cloud::DocumentStore& store, Clock& clock) : m_store(store), m_clock(clock) {}

    // Writes (a set, not a merge) tenants/{tenantId}/captain_calls/{new ULID}: "branchId", "tableLabel",
    // "orderId", "status" "open" and "createdAt" (UTC epoch milliseconds); an absent label or order is null.
    // A failed write reaches the caller. Answers the call's id.
    QCoro::Task<QString> call(QString branchId, std::optional<QString> orderId, std::optional<QString> tableLabel,
                              QString tenantId);

private:
    cloud::DocumentStore& m_store;
    Clock& m_clock;
};

inline const Provider<CaptainCallsRepository> captainCallsRepositoryProvider{
    "captainCallsRepositoryProvider", [](Container& c) {
        return std::make_unique<CaptainCallsRepository>(c.read(firestoreProvider), c.read(clockProvider));
    }};

}  // namespace velbay
