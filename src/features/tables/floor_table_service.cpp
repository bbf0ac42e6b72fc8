/*
 * Carries out the changes a cashier makes to tables and reports them as a FloorTableOutcome, with
 * failures turned into outcome kinds. The changes themselves go through the tables repository.
 * Before a table is cleared or freed, run() asks hasLiveOrder(), which looks in the local database
 * first and in the cloud only when the order is not there. transfer() also reports a finished move
 * through the callback given at construction.
 */
#include "features/tables/floor_table_service.h"

#include "core/cloud/tenant_paths.h"
#include "core/db/daos/orders_dao.h"
#include "core/state/first_within.h"
#include "core/utils/ids.h"

namespace velbay {

FloorTableService::FloorTableService(TablesRepository& tables, AppDatabase& db, cloud::DocumentStore& store,
                                     PosSessionNotifier& session, Clock& clock, OrderMovedCallback orderMoved)
    : m_tables(tables),
      m_db(db),
      m_store(store),
      m_session(session),
      m_clock(clock),
      m_orderMoved(std::move(orderMoved))
{
}

// Has three answers: true for a running order, false for none, and no value when the cloud could
// not be asked. The row is taken by value so that it stays valid across the awaits.
QCoro::Task<std::optional<bool>> FloorTableService::hasLiveOrder(TableRow table)
{
    if (!table.currentOrderId || table.currentOrderId->isEmpty()) {
        co_return false;
    }
    const std::optional<OrderRow> order = co_await m_db.run(&OrdersDao::findById, *table.currentOrderId);
    if (order) {
        co_return tableHasLiveOrder(table, order->status);
    }
    // Another till's order: only the cloud knows whether it still runs.
    std::optional<cloud::DocumentSnapshot> document;
    try {
        const cloud::DocumentPath path = cloud::tenantDocument(m_session.value().tenantId)
                                             .collection(QStringLiteral("orders"))
                                             .document(*table.currentOrderId);
        auto reading = firstWithin(m_clock, kCloudCheckWaitMs, m_store.get(path));
        document = co_await std::move(reading);
    } catch (const std::exception&) {
        // An id that names no document: asked of nobody, so unchecked.
    }
    // No document means the read brought no answer, which is kept apart from an answer that the
    // document does not exist; the first is unchecked, the second counts as not running.
    if (!document) {
        co_return std::nullopt;
    }
    // A document that does not exist leaves the status none, and tableHasLiveOrder then answers
    // false.
    const cloud::Value* status = document->exists ? document->field(QStringLiteral("status")) : nullptr;
    co_return tableHasLiveOrder(table, status ? status->stringValue() : std::nullopt);
}

QCoro::Task<FloorTableOutcome> FloorTableService::saveLayout(QString tableId, TableLayout layout)
{
    try {
        auto saving = m_tables.saveLayout(std::move(tableId), layout);
        co_await std::move(saving);
    } catch (const std::exception&) {
        // Unlike run(), this has no refused answer: a standard exception of whatever type ends as
        // failed.
        co_return FloorTableOutcome{.kind = FloorTableOutcome::Kind::failed};
    }
    co_return FloorTableOutcome{.kind = FloorTableOutcome::Kind::done};
}

QCoro::Task<FloorTableOutcome> FloorTableService::run(TableAction action, TableRow table)
{
    using Kind = FloorTableOutcome::Kind;
    try {
        std::optional<TableRow> changed;
        switch (action) {
        case TableAction::seat: {
            auto seating = m_tables.seat(table.id);
            changed = co_await std::move(seating);
            break;
        }
        case TableAction::reserve: {
            auto reserving = m_tables.reserve(table.id);
            changed = co_await std::move(reserving);
            break;
        }
        case TableAction::clear:
        case TableAction::free: {
            // The check must come before the change, and only a definite false lets it through.
            // With no answer or a running order the method returns here, and the table stays as it
            // was.
            auto checking = hasLiveOrder(table);
            const std::optional<bool> live = co_await std::move(checking);
            if (!live) {
                co_return FloorTableOutcome{.kind = Kind::orderUnchecked};
            }
            if (*live) {
                co_return FloorTableOutcome{.kind = Kind::liveOrder};
            }
            auto changing = action == TableAction::clear ? m_tables.clear(table.id) : m_tables.markFree(table.id);
            changed = co_await std::move(changing);
            break;
        }
        case TableAction::openOrder:
        case TableAction::transfer:
            // A transfer needs a second table and so has its own method; opening an order is no
            // change that this method makes.
            co_return FloorTableOutcome{.kind = Kind::failed};
        }
        co_return FloorTableOutcome{.kind = Kind::done, .table = std::move(changed)};
    } catch (const TableStateError& error) {
        // Caught ahead of the general handler to keep the message, which the handler below drops.
        co_return FloorTableOutcome{.kind = Kind::refused, .message = error.message()};
    } catch (const std::exception&) {
        co_return FloorTableOutcome{.kind = Kind::failed};
    }
}

std::vector<TableRow> FloorTableService::transferCandidates(const std::vector<TableRow>& tables, const TableRow& source)
{
    std::vector<TableRow> candidates;
    for (const TableRow& table : tables) {
        // The source is left out by id, so it is no candidate even when its own status reads free.
        if (table.id != source.id && TableStatusWire::fromWire(table.status) == TableStatus::free) {
            candidates.push_back(table);
        }
    }
    return candidates;
}

QCoro::Task<FloorTableOutcome> FloorTableService::transfer(TableRow source, TableRow destination)
{
    using Kind = FloorTableOutcome::Kind;
    try {
        auto moving = m_tables.transferOrder(source.id, destination.id);
        co_await std::move(moving);
        // Reached only when the move did not throw, so listeners never hear of a refused or failed
        // transfer. The callback is optional.
        if (m_orderMoved) {
            m_orderMoved(source.id, destination.id);
        }
        // This is the row as the caller passed it in; it is not read again after the move.
        co_return FloorTableOutcome{.kind = Kind::done, .table = std::move(destination)};
    } catch (const TableStateError& error) {
        co_return FloorTableOutcome{.kind = Kind::refused, .message = error.message()};
    } catch (const std::exception&) {
        co_return FloorTableOutcome{.kind = Kind::failed};
    }
}

QCoro::Task<FloorTableOutcome> FloorTableService::addTable(QString label, QString section, QString seatsText,
                                                           std::vector<TableRow> shown)
{
    using Kind = FloorTableOutcome::Kind;
    // Trimming comes before cutting, so leading spaces do not use up the permitted length.
    const QString trimmedLabel = label.trimmed().left(kMostTextChars);
    if (trimmedLabel.isEmpty()) {
        co_return FloorTableOutcome{.kind = Kind::nothingAdded};
    }
    // The session is read only before the await and its ids are copied into the row, so a later
    // change of session does not alter the new table.
    const PosSession& session = m_session.value();
    if (session.branchId.isEmpty()) {
        co_return FloorTableOutcome{.kind = Kind::failed};
    }
    // Position and sort order both count on `shown` being all the branch's tables, not one
    // section's: with two shown, the new table lands at posX 0.48, posY 0.04.
    const TableLayout placed = newTablePlacement(static_cast<int>(shown.size()));
    TableRow row;
    row.id = newId();
    row.tenantId = session.tenantId;
    row.branchId = session.branchId;
    row.label = trimmedLabel;
    const QString trimmedSection = section.trimmed().left(kMostTextChars);
    // A blank section is stored as none, which sectionKeyOf files under the no-section key.
    row.section = trimmedSection.isEmpty() ? std::nullopt : std::optional<QString>(trimmedSection);
    row.capacity = seatsFromText(seatsText);
    row.status = TableStatusWire::wire(TableStatus::free);
    row.posX = placed.posX;
    row.posY = placed.posY;
    row.width = placed.width;
    row.height = placed.height;
    row.sortOrder = newTableSortOrder(shown);
    row.updatedAtUtcMs = m_clock.nowMs();
    try {
        // The row is passed without a move because the outcome still needs it once storing has
        // finished.
        auto storing = m_tables.upsertTable(row);
        co_await std::move(storing);
        co_return FloorTableOutcome{.kind = Kind::done, .table = std::move(row)};
    } catch (const std::exception&) {
        co_return FloorTableOutcome{.kind = Kind::failed};
    }
}

}  // namespace velbay
