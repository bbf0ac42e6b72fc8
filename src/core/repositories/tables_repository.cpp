/*
 * Keeps a till's dining tables in the local database and queues each local change for the cloud.
 * Each status change follows one path: a method fills a Transition, transition() checks it against
 * the status machine, and the changed row and its queue row are written in the same transaction. A
 * transfer bypasses that path because it changes two tables along with the tab and the open
 * orders, all of them in one transaction. Cloud documents take the opposite direction: they are
 * parsed into rows before the transaction opens, then merged without queueing anything. Checks
 * that depend on a stored row run inside the transaction that writes it, so they judge the row as
 * it stands at that moment.
 */
#include "core/repositories/tables_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/daos/sync_queue_dao.h"
#include "core/db/daos/tables_dao.h"
#include "core/db/tables/orders_table.h"
#include "core/models/json_fields.h"
#include "core/sync/sync_operation.h"

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

using Json = nlohmann::ordered_json;

// These texts are what the status column and the cloud document hold, so changing one makes rows
// already stored under the old text read as free in fromWire.
const QString kFree = QStringLiteral("free");
const QString kOccupied = QStringLiteral("occupied");
const QString kBillRequested = QStringLiteral("bill_requested");
const QString kReserved = QStringLiteral("reserved");
const QString kCleaning = QStringLiteral("cleaning");

TableStateError unknownTable(const QString& id)
{
    return TableStateError(QStringLiteral("Unknown table: ") + id);
}

// Members written by other tills and the waiter application; a value of another kind counts as missing.
std::optional<QString> textAt(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    return found != data.end() ? found->second.stringValue() : std::nullopt;
}

// A non-finite real would be stored as NULL in a NOT NULL column: it counts as missing.
std::optional<double> numberAt(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    if (found == data.end()) {
        return std::nullopt;
    }
    const auto number = found->second.numberValue();
    return number && std::isfinite(*number) ? number : std::nullopt;
}

// An integer, or a real taken without its fraction when it fits one.
std::optional<std::int64_t> integerAt(const cloud::Map& data, const char* key)
{
    const auto found = data.find(QString::fromLatin1(key));
    if (found == data.end()) {
        return std::nullopt;
    }
    // The integer form is tried first; the value is read as a real only when there is none.
    if (const auto integer = found->second.intValue()) {
        return integer;
    }
    const auto real = found->second.doubleValue();
    // The limit lies just under 2^63 (about 9.223e18), because casting a double outside the range
    // of int64 is undefined. Within it the fraction is dropped towards zero: 4.9 gives 4 and -2.7
    // gives -2.
    constexpr double kLimit = 9.2e18;
    if (!real || !std::isfinite(*real) || std::abs(*real) >= kLimit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*real));
}

// Deleted means a boolean true. A missing member, false or a value that yields no boolean leaves
// the document a live table.
bool isDeleted(const cloud::Map& data)
{
    const auto found = data.find(QStringLiteral("deleted"));
    return found != data.end() && found->second.boolValue() == true;
}

// 1.3 becomes 1.0 and -0.2 becomes 0.0. A NaN would pass through std::clamp unchanged, so
// saveLayout refuses non-finite values before calling this.
double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// The source's tab becomes the destination's, its cart naming the new table, so that the unsent lines move
// with the order and the destination opens without the cloud. Answers the order the tab fired, if any.
std::optional<QString> moveTableTab(Sql& sql, const TableRow& source, const TableRow& destination, std::int64_t nowMs)
{
    HeldCartsDao tabs(sql);
    // A table's tab is found by an id derived from the table's id, so moving the tab means storing
    // it again under the destination's id.
    std::optional<HeldCartRow> tab = tabs.findById(tableTabId(source.id));
    if (!tab) {
        return std::nullopt;
    }
    std::optional<QString> firedOrderId;
    // The cart's text is changed in place: whatever else it holds travels unchanged.
    nlohmann::ordered_json cart = nlohmann::ordered_json::parse(tab->cartJson.toStdString(), nullptr, false);
    // Parsing runs without exceptions: text that is not valid JSON gives a discarded value, which
    // is no object. The tab then moves with its text untouched and no fired order is reported.
    if (cart.is_object()) {
        cart["tableId"] = destination.id.toStdString();
        const auto fired = cart.find("fireOrderId");
        if (fired != cart.end() && fired->is_string() && !fired->get<std::string>().empty()) {
            firedOrderId = QString::fromStdString(fired->get<std::string>());
        }
        tab->cartJson = QString::fromStdString(cart.dump());
    }
    // The delete has to come before the next line, while tab->id still names the source's tab.
    tabs.deleteById(tab->id);
    tab->id = tableTabId(destination.id);
    // A blank label falls back to the id: a destination with id "t7" and a label of spaces gives
    // "table:t7".
    tab->label = destination.label.trimmed().isEmpty() ? QStringLiteral("table:") + destination.id : destination.label;
    tab->createdAtUtcMs = nowMs;
    tabs.insert(*tab);
    return firedOrderId;
}

// The source's open orders are seated at the destination: the local row and, through the queue, the cloud
// order, which other tills open the table from. A settled order stays where it was paid or voided.
void moveOpenOrders(Sql& sql, const TableRow& source, const TableRow& destination,
                    const std::optional<QString>& tabOrderId, std::int64_t nowMs)
{
    OrdersDao orders(sql);
    QStringList orderIds;
    // Up to three places can name an order of the source, often the same one. Empty ids and
    // repeats are dropped so that each order is patched and queued once.
    const auto add = [&orderIds](const std::optional<QString>& id) {
        if (id && !id->isEmpty() && !orderIds.contains(*id)) {
            orderIds.append(*id);
        }
    };
    add(source.currentOrderId);
    add(tabOrderId);
    // This lookup goes by the order's own table id, so it can find an order that neither the table
    // row nor the tab names.
    if (const std::optional<OrderRow> sent = orders.openKitchenOrderOfTable(source.id)) {
        add(sent->id);
    }
    SyncQueueDao queue(sql);
    for (const QString& orderId : std::as_const(orderIds)) {
        // An order this till does not hold skips the local update but still gets its cloud patch
        // below. A settled one gets neither.
        if (const std::optional<OrderRow> stored = orders.findById(orderId)) {
            if (OrderStatus::isSettled(stored->status)) {
                continue;
            }
            // Just these three columns are updated, so the rest of the stored order stays as it
            // is.
            Partial<OrderRow> seated;
            seated.set(&OrderRow::tableId, std::optional<QString>(destination.id))
                .set(&OrderRow::syncStatus, OrderSyncStatus::pending)
                .set(&OrderRow::updatedAtUtcMs, nowMs);
            sql.update(seated, R"("id" = ?)", orderId);
        }
        // The patch names the new table by id and label and carries the same time as the local
        // order's update.
        Json patch;
        patch["tenantId"] = source.tenantId.toStdString();
        patch["tableId"] = destination.id.toStdString();
        patch["tableLabel"] = destination.label.toStdString();
        patch["updatedAt"] = nowMs;
        queue.enqueue(syncop::queueRow(syncop::orderUpdate,
                                       syncop::orderUpdateEnvelope(source.tenantId, orderId, std::move(patch)), nowMs));
    }
}

}  // namespace

QString TableStatusWire::wire(TableStatus status)
{
    switch (status) {
    case TableStatus::free:
        return kFree;
    case TableStatus::occupied:
        return kOccupied;
    case TableStatus::billRequested:
        return kBillRequested;
    case TableStatus::reserved:
        return kReserved;
    case TableStatus::cleaning:
        return kCleaning;
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can warn when a new status lacks its case.
    return kFree;
}

// Because unknown text reads as free, such a table can be seated or reserved, and it is accepted
// as the destination of a transfer.
TableStatus TableStatusWire::fromWire(const QString& text)
{
    if (text == kOccupied) {
        return TableStatus::occupied;
    }
    if (text == kBillRequested) {
        return TableStatus::billRequested;
    }
    if (text == kReserved) {
        return TableStatus::reserved;
    }
    if (text == kCleaning) {
        return TableStatus::cleaning;
    }
    return TableStatus::free;
}

// The whole status machine. Every status but free may go straight to free; free leads to occupied
// or reserved, and cleaning leads nowhere but to free. Bill requested can go back to occupied, for
// guests who order again. Repeating a status answers false here, and transition() lets that case
// through itself.
bool TableStatusWire::canTransitionTo(TableStatus from, TableStatus to)
{
    using enum TableStatus;
    switch (from) {
    case free:
        return to == occupied || to == reserved;
    case occupied:
        return to == billRequested || to == cleaning || to == free;
    case billRequested:
        return to == occupied || to == cleaning || to == free;
    case reserved:
        return to == occupied || to == free;
    case cleaning:
        return to == free;
    }
    return false;
}

// The database and clock are held by reference and the store by plain pointer, so all three must
// outlive the repository. A null store is allowed; syncFromFirestore checks for it.
TablesRepository::TablesRepository(AppDatabase& db, Clock& clock, cloud::DocumentStore* store)
    : m_db(db), m_clock(clock), m_store(store)
{
}

// `timeMs` stamps the queue row, while the table's "updatedAt" comes from the row itself. Callers
// pass the same value for both, so the version sent equals the version stored.
SyncQueueRow TablesRepository::queueRowFor(const TableRow& row, std::int64_t timeMs,
                                           const std::optional<QString>& priorOrderId)
{
    Json table;
    table["id"] = row.id.toStdString();
    table["tenantId"] = row.tenantId.toStdString();
    table["branchId"] = row.branchId.toStdString();
    table["label"] = row.label.toStdString();
    table["section"] = json_fields::textOrNull(row.section);
    table["capacity"] = row.capacity;
    table["status"] = row.status.toStdString();
    table["currentOrderId"] = json_fields::textOrNull(row.currentOrderId);
    table["priorOrderId"] = json_fields::textOrNull(priorOrderId);
    // A table without a seating time sends an explicit null, so the member is present in the
    // envelope even after the time was cleared.
    table["seatedAt"] = row.seatedAtUtcMs ? Json(*row.seatedAtUtcMs) : Json(nullptr);
    table["posX"] = row.posX;
    table["posY"] = row.posY;
    table["width"] = row.width;
    table["height"] = row.height;
    table["sortOrder"] = row.sortOrder;
    table["updatedAt"] = row.updatedAtUtcMs;

    Json envelope;
    envelope["tenantId"] = row.tenantId.toStdString();
    envelope["table"] = std::move(table);
    return syncop::queueRow(syncop::tableUpsert, envelope, timeMs);
}

// Uses the same operation as queueRowFor with fewer members. Adding status, order or seating time
// here would let a layout save overwrite another till's change.
SyncQueueRow TablesRepository::layoutQueueRowFor(const TableRow& row, std::int64_t timeMs)
{
    Json table;
    table["id"] = row.id.toStdString();
    table["tenantId"] = row.tenantId.toStdString();
    table["branchId"] = row.branchId.toStdString();
    table["posX"] = row.posX;
    table["posY"] = row.posY;
    table["width"] = row.width;
    table["height"] = row.height;
    table["layoutUpdatedAt"] = timeMs;
    table["updatedAt"] = timeMs;

    Json envelope;
    envelope["tenantId"] = row.tenantId.toStdString();
    envelope["table"] = std::move(table);
    return syncop::queueRow(syncop::tableUpsert, envelope, timeMs);
}

// The label is the one member a document must have; the others fall back to a default or stay
// empty, so a sparse document still gives a usable row.
std::optional<TableRow> TablesRepository::rowFromDoc(const QString& id, const cloud::Map& data, const QString& tenantId,
                                                     const QString& branchId, std::int64_t nowMs)
{
    const auto label = textAt(data, "label");
    if (!label) {
        return std::nullopt;
    }
    TableRow row;
    row.id = id;
    row.tenantId = tenantId;
    row.branchId = branchId;
    row.label = *label;
    row.section = textAt(data, "section");
    row.capacity = integerAt(data, "capacity").value_or(4);
    // The status text is stored as received, even when this till does not know it; fromWire
    // interprets it on reading.
    row.status = textAt(data, "status").value_or(kFree);
    row.currentOrderId = textAt(data, "currentOrderId");
    row.seatedAtUtcMs = integerAt(data, "seatedAt");
    row.posX = numberAt(data, "posX").value_or(0.0);
    row.posY = numberAt(data, "posY").value_or(0.0);
    row.width = numberAt(data, "width").value_or(0.12);
    row.height = numberAt(data, "height").value_or(0.12);
    row.sortOrder = integerAt(data, "sortOrder").value_or(0);
    // A document without a time counts as changed now, which weighs in its favour when
    // applyRemoteTables compares versions.
    row.updatedAtUtcMs = integerAt(data, "updatedAt").value_or(nowMs);
    return row;
}

// The common path of seat, requestBill, reserve, clear and markFree. It reads the row, checks the
// step, applies the change and queues it, all in one transaction; the checks come before the first
// write, so a refused change stores nothing.
QCoro::Task<TableRow> TablesRepository::transition(QString tableId, Transition change)
{
    // The clock is read once, so the seating time, the row's version and the queue row carry the
    // same moment.
    const std::int64_t now = m_clock.nowMs();
    const auto write = [tableId, change, now](Sql& sql) {
        TablesDao tables(sql);
        std::optional<TableRow> row = tables.findById(tableId);
        if (!row) {
            throw unknownTable(tableId);
        }
        const TableStatus from = TableStatusWire::fromWire(row->status);
        // Repeating the current status is allowed although canTransitionTo refuses it: an occupied
        // table can be seated again with another order, and a free one can be freed again to drop
        // a leftover order.
        if (from != change.target && !TableStatusWire::canTransitionTo(from, change.target)) {
            throw TableStateError(QStringLiteral("Illegal transition %1 → %2")
                                      .arg(TableStatusWire::wire(from), TableStatusWire::wire(change.target)));
        }
        // Must be taken before the order is changed below. Clearing a table that held order A
        // queues "currentOrderId" null with "priorOrderId" A.
        const std::optional<QString> priorOrderId = row->currentOrderId;
        // Clearing wins over a given order. With neither, the row keeps the order it had, which is
        // how seat works without an order id.
        if (change.clearOrder) {
            row->currentOrderId.reset();
        } else if (change.currentOrderId) {
            row->currentOrderId = change.currentOrderId;
        }
        if (change.clearSeatedAt) {
            row->seatedAtUtcMs.reset();
        } else if (change.seatNow) {
            // Seating again restarts the time, also when the table returns from bill requested to
            // occupied.
            row->seatedAtUtcMs = now;
        }
        row->status = TableStatusWire::wire(change.target);
        row->updatedAtUtcMs = now;
        tables.upsert(*row);
        SyncQueueDao(sql).enqueue(queueRowFor(*row, now, priorOrderId));
        return *row;
    };
    co_return co_await m_db.transaction(write);
}

// Not a coroutine itself: it returns the task of transition(), which takes its arguments by value,
// so nothing in the task refers to the caller's strings. The methods below do the same.
QCoro::Task<TableRow> TablesRepository::seat(QString tableId, std::optional<QString> orderId)
{
    return transition(std::move(tableId),
                      {.target = TableStatus::occupied, .currentOrderId = std::move(orderId), .seatNow = true});
}

// Accepted from occupied, or again from bill requested; a free, reserved or cleaning table is
// refused.
QCoro::Task<TableRow> TablesRepository::requestBill(QString tableId)
{
    return transition(std::move(tableId), {.target = TableStatus::billRequested});
}

// Accepted from free, or again from reserved.
QCoro::Task<TableRow> TablesRepository::reserve(QString tableId)
{
    return transition(std::move(tableId), {.target = TableStatus::reserved});
}

// Accepted from occupied, bill requested or cleaning. A free or reserved table is refused with
// TableStateError.
QCoro::Task<TableRow> TablesRepository::clear(QString tableId)
{
    return transition(std::move(tableId), {.target = TableStatus::cleaning, .clearOrder = true, .clearSeatedAt = true});
}

// No known status is refused here, since each of the others may change to free and free may
// repeat.
QCoro::Task<TableRow> TablesRepository::markFree(QString tableId)
{
    return transition(std::move(tableId), {.target = TableStatus::free, .clearOrder = true, .clearSeatedAt = true});
}

// Sets both statuses directly instead of through transition(), but the two steps, occupied to
// cleaning and free to occupied, are ones the status machine allows. All checks precede the first
// write.
QCoro::Task<void> TablesRepository::transferOrder(QString fromTableId, QString toTableId)
{
    if (fromTableId == toTableId) {
        throw TableStateError(QStringLiteral("Cannot transfer a table to itself"));
    }
    const std::int64_t now = m_clock.nowMs();
    const auto write = [fromTableId, toTableId, now](Sql& sql) {
        TablesDao tables(sql);
        std::optional<TableRow> source = tables.findById(fromTableId);
        std::optional<TableRow> destination = tables.findById(toTableId);
        if (!source) {
            throw unknownTable(fromTableId);
        }
        if (!destination) {
            throw unknownTable(toTableId);
        }
        // The stored text itself: a table whose bill was asked for is not moved.
        if (source->status != kOccupied) {
            throw TableStateError(QStringLiteral("Source table is not occupied"));
        }
        if (TableStatusWire::fromWire(destination->status) != TableStatus::free) {
            throw TableStateError(QStringLiteral("Destination table is not free"));
        }
        // The order, its tab and its cloud copy move in the same write as the two tables.
        const std::optional<QString> tabOrderId = moveTableTab(sql, *source, *destination, now);
        // Needs the tab's order from the line above and the source's current order, so it has to
        // run before the source row is cleared below.
        moveOpenOrders(sql, *source, *destination, tabOrderId, now);
        // Both earlier orders are kept before the rows are overwritten. Moving order A to an empty
        // table queues the source with current null and prior A, and the destination with current
        // A and prior null.
        const std::optional<QString> sourceOrderId = source->currentOrderId;
        const std::optional<QString> destinationOrderId = destination->currentOrderId;
        destination->status = kOccupied;
        destination->currentOrderId = source->currentOrderId;
        destination->seatedAtUtcMs = source->seatedAtUtcMs;
        destination->updatedAtUtcMs = now;
        source->status = kCleaning;
        source->currentOrderId.reset();
        source->seatedAtUtcMs.reset();
        source->updatedAtUtcMs = now;
        tables.upsert(*destination);
        tables.upsert(*source);
        SyncQueueDao queue(sql);
        queue.enqueue(queueRowFor(*source, now, sourceOrderId));
        queue.enqueue(queueRowFor(*destination, now, destinationOrderId));
    };
    co_await m_db.transaction(write);
}

// Applies no status check. The row's own order is passed as the prior one, so the queued edit
// names the same order before and after. The caller sets updatedAtUtcMs, which serves as both
// version and queue time.
QCoro::Task<void> TablesRepository::upsertTable(TableRow row)
{
    const auto write = [row](Sql& sql) {
        TablesDao(sql).upsert(row);
        SyncQueueDao(sql).enqueue(queueRowFor(row, row.updatedAtUtcMs, row.currentOrderId));
    };
    co_await m_db.transaction(write);
}

QCoro::Task<void> TablesRepository::saveLayout(QString tableId, TableLayout layout)
{
    // Checked before clamping, which would let a NaN through and turn an infinity into 0 or 1.
    for (const double value : {layout.posX, layout.posY, layout.width, layout.height}) {
        if (!std::isfinite(value)) {
            throw TableStateError(QStringLiteral("Invalid layout value"));
        }
    }
    const std::int64_t now = m_clock.nowMs();
    const auto write = [tableId, layout, now](Sql& sql) {
        TablesDao tables(sql);
        std::optional<TableRow> row = tables.findById(tableId);
        if (!row) {
            throw unknownTable(tableId);
        }
        row->posX = clamp01(layout.posX);
        row->posY = clamp01(layout.posY);
        row->width = clamp01(layout.width);
        row->height = clamp01(layout.height);
        row->updatedAtUtcMs = now;
        // The whole row is written locally, with status and order as just read in this
        // transaction; the queue row below carries the placement alone.
        tables.upsert(*row);
        SyncQueueDao(sql).enqueue(layoutQueueRowFor(*row, now));
    };
    co_await m_db.transaction(write);
}

QCoro::Task<void> TablesRepository::syncFromFirestore(QString branchId, QString tenantId)
{
    if (m_store == nullptr) {
        co_return;
    }
    const cloud::CollectionPath collection = cloud::tenantDocument(tenantId).collection(QStringLiteral("tables"));
    const cloud::Query query = cloud::Query{collection, {}, std::nullopt}.where(QStringLiteral("branchId"), branchId);
    // The cloud is awaited before the transaction is opened, so a slow answer does not hold the
    // database.
    const QList<cloud::DocumentSnapshot> documents = co_await m_store->query(query);
    const std::int64_t now = m_clock.nowMs();
    std::vector<QString> deleted;
    std::vector<TableRow> rows;
    for (const cloud::DocumentSnapshot& document : documents) {
        // Deletion is tested first, because a deleted document may lack the label that rowFromDoc
        // requires. A live document without a label is skipped.
        if (isDeleted(document.data)) {
            deleted.push_back(document.id());
        } else if (auto row = rowFromDoc(document.id(), document.data, tenantId, branchId, now)) {
            rows.push_back(std::move(*row));
        }
    }
    const auto write = [deleted = std::move(deleted), rows = std::move(rows)](Sql& sql) {
        TablesDao tables(sql);
        for (const QString& id : deleted) {
            tables.deleteById(id);
        }
        for (const TableRow& row : rows) {
            tables.insertIfMissing(row);
        }
    };
    co_await m_db.transaction(write);
}

// Parses the whole snapshot first, then applies it in document order. The version comparison is
// left to the DAO calls inside the transaction, so a local change made in the meantime is still
// taken into account.
QCoro::Task<void> TablesRepository::applyRemoteTables(QString branchId, QList<cloud::DocumentSnapshot> documents,
                                                      QString tenantId)
{
    // A document is either a deletion (its id and version) or a row to store.
    struct Change {
        // These two members count only while `row` is empty; the write below tells the cases apart
        // by `row` alone.
        QString deletedId;
        std::int64_t deletedVersionMs = 0;
        std::optional<TableRow> row;
    };
    const std::int64_t now = m_clock.nowMs();
    std::vector<Change> changes;
    changes.reserve(static_cast<std::size_t>(documents.size()));
    for (const cloud::DocumentSnapshot& document : documents) {
        if (isDeleted(document.data)) {
            // A deletion without a time counts as made now, so it is treated as newer than rows
            // changed earlier.
            changes.push_back({document.id(), integerAt(document.data, "updatedAt").value_or(now), std::nullopt});
        } else if (auto row = rowFromDoc(document.id(), document.data, tenantId, branchId, now)) {
            changes.push_back({QString(), 0, std::move(row)});
        }
    }
    // An empty snapshot, or one with nothing but unlabelled live documents, opens no transaction.
    if (changes.empty()) {
        co_return;
    }
    const auto write = [changes = std::move(changes)](Sql& sql) {
        TablesDao tables(sql);
        for (const Change& change : changes) {
            if (change.row) {
                tables.upsertUnlessOlder(*change.row);
            } else {
                tables.deleteUnlessNewer(change.deletedId, change.deletedVersionMs);
            }
        }
    };
    co_await m_db.transaction(write);
}

std::unique_ptr<Watched<std::vector<TableRow>>> TablesRepository::watchTables(const QString& branchId,
                                                                              const QString& tenantId)
{
    return TablesDao::watchForBranch(m_db, branchId, tenantId);
}

// The answer is a copy and may be outdated once the caller has it; the changing methods therefore
// take an id and read the row again in their own transaction.
QCoro::Task<std::optional<TableRow>> TablesRepository::findById(QString tableId)
{
    co_return co_await m_db.run(&TablesDao::findById, tableId);
}

}  // namespace velbay
