#pragma once

#include "core/cloud/shift_remote.h"
#include "core/db/tables/sync_queue_table.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace velbay {
namespace cloud {
class DocumentStore;
}

// A queue row that can never be written as it stands: a malformed payload, an unknown kind, or a body
// for another tenant. Its text is the reason.
class SyncOpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes one queue row to the cloud. It completes when the write is acknowledged and throws otherwise.
using SyncOpWriter = std::function<QCoro::Task<void>(const SyncQueueRow&)>;

// Turns each queued operation into its cloud effect: a merge of the row's body into its document under
// tenants/{tenantId}, or, for an offline shift opening ("shift.register"), a replay of the "openShift"
// cloud function. Every check runs before anything is written. It keeps no state between calls and does
// no retrying of its own.
class FirestoreOpWriter {
public:
    // `deviceTenant` names the tenant this till works for now; a replayed shift opening of another
    // tenant is refused, since the cloud function registers it under the signed-in user's tenant.
    FirestoreOpWriter(cloud::DocumentStore& store, ShiftRemote shifts, std::function<QString()> deviceTenant);

    QCoro::Task<void> call(SyncQueueRow row);

    // The writer as the sync engine takes it. The writer must outlive what it returns.
    SyncOpWriter asSyncOpWriter();

private:
    QCoro::Task<void> registerShift(const QString& payload);

    cloud::DocumentStore& m_store;
    ShiftRemote m_shifts;
    std::function<QString()> m_deviceTenant;
};

}  // namespace velbay
