#pragma once

#include "core/cloud/document_store.h"
#include "core/cloud/shift_remote.h"
#include "core/db/tables/sync_queue_table.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velbay {

// A queue row that can never be written as it stands: a malformed payload, an unknown kind, or a body
// for another tenant. Its text is the reason.
class SyncOpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A row's merge into its cloud document.
struct DocumentWrite {
    cloud::Write write;
    // Whether the till may read the document back. The security rules let it only write some collections;
    // the engine then learns a document's update time from its writes instead of reading it.
    bool readable = true;
    // Whether the document is most likely new: the till made its id. The engine then writes it as new
    // without reading it first, and reads it only when the cloud answers that it is there already.
    bool createdHere = false;
};

// What the sync engine delivers queue rows through. Most rows are one merge into one cloud document, so
// the rows of many documents share one commit; the others (a replayed shift opening) go alone.
class SyncOpWriter {
public:
    virtual ~SyncOpWriter() = default;

    // The row's merge into its document, or nothing when the row is delivered alone. Throws SyncOpError
    // when the row can never be written as it stands. Writes nothing.
    virtual std::optional<DocumentWrite> documentWrite(const SyncQueueRow& row) = 0;
    // Writes, all or none, applied in order (one document may be written more than once); answers each
    // write's update time, in order.
    virtual QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) = 0;
    // The documents as they stand (a missing one as a snapshot that does not exist), in order.
    virtual QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths,
                                                             cloud::Deadline deadline) = 0;
    // Delivers a row without a document write: completes when it is done, throws otherwise.
    virtual QCoro::Task<void> deliverAlone(SyncQueueRow row) = 0;
    // Whether a row delivered alone can go in one step with the next such rows of its document.
    virtual bool deliversTogether(const SyncQueueRow&) const { return false; }
    // Delivers consecutive rows of one document that deliversTogether() accepts, in queue order, in one
    // step: completes when all are done, throws otherwise (then none is).
    virtual QCoro::Task<void> deliverTogether(QList<SyncQueueRow> rows);
};

// Takes every row as delivered and writes nothing: the writer until the application supplies its own.
class NullSyncOpWriter final : public SyncOpWriter {
public:
    std::optional<DocumentWrite> documentWrite(const SyncQueueRow&) override { return std::nullopt; }
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline) override;
    QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths, cloud::Deadline) override;
    QCoro::Task<void> deliverAlone(SyncQueueRow) override { co_return; }
};

// Turns each queued operation into its cloud effect: a merge of the row's body into its document under
// tenants/{tenantId}; for a settlement of an order, a transaction that keeps another till's settlement
// (core/sync/order_settlement.h); for a table ("table.upsert"), a transaction that weighs the body (or a run of them)
// against the document (mergeTableUpserts); for an offline shift opening ("shift.register"), a replay of
// the "openShift" cloud function. Every check runs before anything is written. It keeps no state between
// calls and does no retrying of its own.
class FirestoreOpWriter final : public SyncOpWriter {
public:
    // Whether the till holds a shift closed (ShiftsRepository::closedOnTill).
    using ClosedOnTill = std::function<QCoro::Task<bool>(QString shiftId)>;

    // `deviceTenant` names the tenant this till works for now; a replayed shift opening of another
    // tenant is refused, since the cloud function registers it under the signed-in user's tenant.
    // `closedOnTill`, when given, keeps a closed shift of another cashier from being registered open.
    FirestoreOpWriter(cloud::DocumentStore& store, ShiftRemote shifts, std::function<QString()> deviceTenant,
                      ClosedOnTill closedOnTill = {});

    // Told the id of an order whose settlement by this till met another till's in the cloud; runs after the
    // conflict is recorded there, again if the row is delivered again.
    using SettlementConflicts = std::function<QCoro::Task<void>(QString orderId)>;
    void setSettlementConflicts(SettlementConflicts record) { m_settlementConflicts = std::move(record); }

    std::optional<DocumentWrite> documentWrite(const SyncQueueRow& row) override;
    QCoro::Task<QList<cloud::Timestamp>> commit(QList<cloud::Write> writes, cloud::Deadline deadline) override;
    QCoro::Task<QList<cloud::DocumentSnapshot>> read(QList<cloud::DocumentPath> paths,
                                                     cloud::Deadline deadline) override;
    QCoro::Task<void> deliverAlone(SyncQueueRow row) override;
    // A table's changes: weighed one after another against the document in one transaction.
    bool deliversTogether(const SyncQueueRow& row) const override;
    QCoro::Task<void> deliverTogether(QList<SyncQueueRow> rows) override;

private:
    QCoro::Task<void> registerShift(const QString& payload);
    // A settling row: written over the cloud order in one transaction, or kept beside another settlement.
    QCoro::Task<void> settle(QString operation, nlohmann::json payload);

    cloud::DocumentStore& m_store;
    ShiftRemote m_shifts;
    std::function<QString()> m_deviceTenant;
    ClosedOnTill m_closedOnTill;
    SettlementConflicts m_settlementConflicts;
};

}  // namespace velbay
