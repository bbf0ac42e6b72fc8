#pragma once

// Bill requests: a bill one till could not print, left in its order's cloud document for the till that
// prints for the branch (BillRelayController) to print and mark.
//     const bool left = co_await requests.request(session.tenantId, session.branchId, orderId, bill);
#include "core/cloud/cloud_providers.h"
#include "core/cloud/document_store.h"
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/state/container.h"
#include "features/printer/print_content.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velbay {

class BillRequestsRepository {
public:
    BillRequestsRepository(cloud::DocumentStore& store, Clock& clock) : m_store(store), m_clock(clock) {}

    // Merges the request into the order's document ("branchId", "billPrintRequested" true, "billPrinted"
    // false, "billRequestedAt", "billRequest"); answers whether the cloud took it.
    QCoro::Task<bool> request(QString tenantId, QString branchId, QString orderId, ReceiptContent bill);

private:
    cloud::DocumentStore& m_store;
    Clock& m_clock;
};

inline const Provider<BillRequestsRepository> billRequestsRepositoryProvider{
    "billRequestsRepositoryProvider", [](Container& c) {
        return std::make_unique<BillRequestsRepository>(c.read(firestoreProvider), c.read(clockProvider));
    }};

}  // namespace velbay
