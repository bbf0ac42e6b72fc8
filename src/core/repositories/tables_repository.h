#pragma once

// The branch's dining tables: the local restaurant_tables rows, their status machine, and their copies
// in the cloud (tenants/{tenantId}/tables/{id}) where other tills and the waiter application see them.
//
// Every change made here writes the table row and its "table.upsert" queue row in one transaction, so
// a crash can never keep one without the other:
//     TableRow seated = co_await tables.seat(tableId, orderId);   // free/reserved/occupied -> occupied
//     co_await tables.transferOrder(fromId, toId);                // occupied -> cleaning, free -> occupied
// A refused change throws TableStateError before anything is written.
//
// Copies from the cloud are versioned by "updatedAt" (the clock of the till that made the change): a
// document replaces the local row when newer, or when of the same time but different (the cloud merges
// a layout and a status change of two tills into one document, so its row breaks ties); a deletion
// removes it unless the local row is newer, and nothing that comes from the cloud is queued back.

#include "core/cloud/cloud_providers.h"
#include "core/db/app_database_provider.h"
#include "core/db/tables/restaurant_tables_table.h"
#include "core/db/tables/sync_queue_table.h"
#include "core/db/watched_query.h"
#include "core/platform/platform_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velbay {

enum class TableStatus { free, occupied, billRequested, reserved, cleaning };

struct TableStatusWire {
    // "free", "occupied", "bill_requested", "reserved", "cleaning".
    static QString wire(TableStatus status);
    // Any text but the four others, an empty or unknown one included, reads as free: a table is never
    // stuck in a state this till does not know.
    static TableStatus fromWire(const QString& text);
    // Whether `from` may change to `to`; a change to the same status answers false.
    static bool canTransitionTo(TableStatus from, TableStatus to);
};

// A refused table operation; what() is the message.
class TableStateError : public std::runtime_error {
public:
    explicit TableStateError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

// Where a table sits on the floor plan, each a fraction 0..1 of the floor.
struct TableLayout {
    double posX = 0.0;
    double posY = 0.0;
    double width = 0.12;
    double height = 0.12;
};

class TablesRepository {
public:
    // Without a cloud store the one-time pull does nothing.
    TablesRepository(AppDatabase& db, Clock& clock, cloud::DocumentStore* store);

    // Occupied with `orderId` (the table's current order when none is given), seated now.
    QCoro::Task<TableRow> seat(QString tableId, std::optional<QString> orderId = std::nullopt);
    // Bill requested; the order and the seating time stay.
    QCoro::Task<TableRow> requestBill(QString tableId);
    // Reserved; the order and the seating time stay.
    QCoro::Task<TableRow> reserve(QString tableId);
    // Cleaning, without order or seating time.
    QCoro::Task<TableRow> clear(QString tableId);
    // Free, without order or seating time; also for a table that is free already.
    QCoro::Task<TableRow> markFree(QString tableId);

    // Moves the occupied source's order and seating time to the free destination and leaves the source
    // cleaning, in one write with what goes with the order: the source's tab becomes the destination's
    // (unsent lines included), and each open order of the source (its current one, its tab's, this till's
    // last send) is seated at the destination here and, through an "order.update", in the cloud. Queues
    // those, then the source, then the destination.
    QCoro::Task<void> transferOrder(QString fromTableId, QString toTableId);

    // Stores the row as given (a new or edited table) and queues it at its own updatedAtUtcMs.
    QCoro::Task<void> upsertTable(TableRow row);

    // Moves and resizes the table; values outside 0..1 are brought to the nearest end, and a value that
    // is not a finite number is refused ("Invalid layout value").
    QCoro::Task<void> saveLayout(QString tableId, TableLayout layout);

    // The one-time pull of the branch's tables: adds the tables this till does not have and removes the
    // deleted ones; never changes a local table. Cloud and database errors reach the caller.
    QCoro::Task<void> syncFromFirestore(QString branchId, QString tenantId);

    // Merges one snapshot of the branch's table documents, all of it in one transaction, each document
    // compared with the local row as it stands at its write.
    QCoro::Task<void> applyRemoteTables(QString branchId, QList<cloud::DocumentSnapshot> documents, QString tenantId);

    // The branch's tables by sort order, then label, again after every change of the table.
    std::unique_ptr<Watched<std::vector<TableRow>>> watchTables(const QString& branchId, const QString& tenantId);

    QCoro::Task<std::optional<TableRow>> findById(QString tableId);

    // The "table.upsert" queue row of a table, created and due at `timeMs`. `priorOrderId` is the order the
    // row named when this till decided the change ("priorOrderId"): the cloud lets a change take an order
    // off the table only when it was decided knowing that order (see table_upsert_merge.h).
    static SyncQueueRow queueRowFor(const TableRow& row, std::int64_t timeMs,
                                    const std::optional<QString>& priorOrderId);
    // The "table.upsert" queue row of a layout save: the placement alone, versioned by "layoutUpdatedAt",
    // so that it never carries this till's copy of the status, order or seating time (another till may
    // have seated the table a moment ago) back to the cloud.
    static SyncQueueRow layoutQueueRowFor(const TableRow& row, std::int64_t timeMs);

    // The local row of a cloud table document; nothing when it has no text "label". Tenant and branch
    // come from the caller, never from the document; a missing "updatedAt" takes `nowMs`.
    static std::optional<TableRow> rowFromDoc(const QString& id, const cloud::Map& data, const QString& tenantId,
                                              const QString& branchId, std::int64_t nowMs);

private:
    struct Transition {
        TableStatus target = TableStatus::free;
        bool clearOrder = false;
        bool clearSeatedAt = false;
        std::optional<QString> currentOrderId = std::nullopt;
        bool seatNow = false;
    };
    QCoro::Task<TableRow> transition(QString tableId, Transition change);

    AppDatabase& m_db;
    Clock& m_clock;
    cloud::DocumentStore* m_store;
};

inline const Provider<TablesRepository> tablesRepositoryProvider{"tablesRepositoryProvider", [](Container& c) {
                                                                     // Without a cloud client the tables still work
                                                                     // locally.
                                                                     return std::make_unique<TablesRepository>(
                                                                         c.read(appDatabaseProvider),
                                                                         c.read(clockProvider), firestoreIfProvided(c));
                                                                 }};

}  // namespace velbay
