/*
 * Follows the open shift's orders as a live list, narrows that list for the screen, picks the
 * actions an order allows and carries out a void. ShiftOrders rebuilds its database query whenever
 * the session or the active shift changes and publishes each result as its value. The list
 * functions below it are pure: they take rows and return new lists in the same sequence. OrderVoid
 * works apart from the list, changing the order first, then the table and its held cart, then the
 * audit log, and reports how far it came.
 */
#include "features/orders/orders_history.h"

#include "core/db/app_database_provider.h"
#include "core/db/daos/held_carts_dao.h"
#include "core/db/daos/orders_dao.h"
#include "core/db/tables/held_carts_table.h"

#include <algorithm>

namespace velbay {
// The rebuilder is the last member declared, so it is built after the references its callback uses
// and destroyed before them.
ShiftOrders::ShiftOrders(AppDatabase& db, PosSessionNotifier& session, ActiveShiftNotifier& activeShift)
    : m_db(db),
      m_session(session),
      m_activeShift(activeShift),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.dependOn(activeShift);
    m_builds.rebuild();
}

// Each build reads the session and the shift afresh and carries nothing over from the build
// before. The query it starts is kept by the scope.
void ShiftOrders::build(BuildScope& scope)
{
    const PosSession session = m_session.value();
    const AsyncValue<std::optional<ShiftRow>>& shift = m_activeShift.value();
    const bool hasShift = shift.isReady() && shift.data && shift.data->has_value();
    // A shift that is still loading or failed to load is treated like no shift: the value is a
    // ready, empty list, not a loading or failed one.
    if (!hasShift || session.branchId.isEmpty()) {
        setValue(AsyncValue<std::vector<OrderRow>>::ready({}));
        return;
    }
    // Replaces the rows of the previous build, so that another shift's orders are not shown while
    // the new query has yet to answer.
    setValue(AsyncValue<std::vector<OrderRow>>::loading());
    auto* watched = scope.keep(OrdersDao::watchByShift(m_db, session.tenantId, (*shift.data)->id));
    // The guard is tested before the query pointer is touched, because that pointer is good only
    // as long as the scope that keeps the query.
    QObject::connect(watched, &WatchedQuery::changed, &scope, [this, watched, alive = Guard(&scope)] {
        if (alive) {
            setValue(AsyncValue<std::vector<OrderRow>>::ready(watched->value()));
        }
    });
    QObject::connect(watched, &WatchedQuery::failed, &scope, [this, alive = Guard(&scope)](const QString& message) {
        if (alive) {
            setValue(AsyncValue<std::vector<OrderRow>>::failed(message));
        }
    });
}

std::unique_ptr<ShiftOrders> watchShiftOrders(Container& container)
{
    return std::make_unique<ShiftOrders>(container.read(appDatabaseProvider), container.read(posSessionProvider),
                                         container.read(activeShiftProvider));
}

bool isOpenOrder(const OrderRow& order)
{
    return !OrderStatus::isSettled(order.status);
}

std::vector<OrderRow> visibleOrders(const std::vector<OrderRow>& orders, bool mayViewHistory)
{
    if (mayViewHistory) {
        return orders;
    }
    std::vector<OrderRow> open;
    std::copy_if(orders.begin(), orders.end(), std::back_inserter(open), isOpenOrder);
    return open;
}

// Matches whole numbers, not parts of them: "0042" is read as 42 and finds order 42, but not 420.
// One query can find two orders, one by its server number and another by its local number.
std::vector<OrderRow> filterOrders(const std::vector<OrderRow>& orders, const QString& query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        return orders;
    }
    // Digits only: toLongLong alone would also take "+5" or " 5".
    const bool digitsOnly = std::all_of(trimmed.begin(), trimmed.end(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Stays false when the digits exceed the 64-bit range, so an overlong query finds nothing
    // instead of matching a wrong number.
    bool isNumber = false;
    const std::int64_t number = trimmed.toLongLong(&isNumber);
    std::vector<OrderRow> found;
    if (!digitsOnly || !isNumber) {
        return found;
    }
    std::copy_if(orders.begin(), orders.end(), std::back_inserter(found), [number](const OrderRow& order) {
        return order.serverOrderNumber == number || order.localOrderNumber == number;
    });
    return found;
}

// A paid order gets reprint, void and refund; a partially refunded one reprint and refund; a
// voided or refunded one reprint alone. An order in another status, such as one in the kitchen,
// gets reprint and void.
QList<OrderAction> orderActionsFor(const OrderRow& order)
{
    QList<OrderAction> actions{OrderAction::reprint};
    if (order.status != OrderStatus::voided && order.status != OrderStatus::refunded &&
        order.status != OrderStatus::partiallyRefunded) {
        actions.append(OrderAction::voidOrder);
    }
    if (order.status == OrderStatus::paid || order.status == OrderStatus::partiallyRefunded) {
        actions.append(OrderAction::refund);
    }
    return actions;
}

OrderVoid::Parts OrderVoid::Parts::of(Container& c)
{
    return {.orders = c.read(ordersRepositoryProvider),
            .tables = c.read(tablesRepositoryProvider),
            .db = c.read(appDatabaseProvider),
            .audit = c.read(auditLogWriterProvider),
            .session = c.read(posSessionProvider)};
}

// The void comes first because the later steps only make sense once it is stored: if it throws,
// table, held cart and audit log stay untouched.
QCoro::Task<OrderVoidOutcome> OrderVoid::run(OrderRow order, ManagerOverrideResult approval)
{
    if (order.status == OrderStatus::voided) {
        co_return OrderVoidOutcome{.kind = OrderVoidOutcome::Kind::alreadyVoided};
    }
    // Copied before the first wait, so the void and its audit entry name the same tenant and
    // cashier even if the session changes in between.
    const PosSession session = m_parts.session.value();
    try {
        auto voiding = m_parts.orders.voidOrder(order.id, approval.reason, session.tenantId, approval.approval.userId);
        co_await std::move(voiding);
    } catch (const std::exception&) {
        co_return OrderVoidOutcome{.kind = OrderVoidOutcome::Kind::voidFailed};
    }
    // Exceptions derived from std::exception are swallowed in there, so a table that cannot be
    // freed does not keep the audit entry from being written.
    auto freeing = freeTableOf(order);
    co_await std::move(freeing);
    // The signed-in cashier is the actor and the approving manager is named separately; the void
    // itself was stored under the manager's id.
    AuditEntry entry{.action = QStringLiteral("order.void"),
                     .actorUserId = session.cashierId,
                     .branchId = session.branchId,
                     .overrideByUserId = approval.approval.userId,
                     .payload = {{"reason", approval.reason.toStdString()}, {"total_piastres", order.totalPiastres}},
                     .targetType = QStringLiteral("order"),
                     .tenantId = session.tenantId,
                     .targetId = order.id};
    // A failure here does not undo the void. It gets its own outcome so that the caller can tell
    // it from a void that did not happen.
    try {
        auto logging = m_parts.audit.log(std::move(entry));
        co_await std::move(logging);
    } catch (const std::exception&) {
        co_return OrderVoidOutcome{.kind = OrderVoidOutcome::Kind::auditFailed};
    }
    co_return OrderVoidOutcome{.kind = OrderVoidOutcome::Kind::voided};
}

QCoro::Task<void> OrderVoid::freeTableOf(OrderRow order)
{
    if (!order.tableId || order.tableId->isEmpty()) {
        co_return;
    }
    const QString tableId = *order.tableId;
    // The order is voided whatever happens here: a table left occupied is freed by hand on the floor.
    try {
        auto finding = m_parts.tables.findById(tableId);
        const std::optional<TableRow> table = co_await std::move(finding);
        if (table) {
            const std::optional<QString>& holder = table->currentOrderId;
            // A table with no holder, or an empty one, passes this test and is marked free as
            // well.
            if (holder && !holder->isEmpty() && *holder != order.id) {
                co_return;  // seated again since: the new guests keep their table and tab
            }
            auto marking = m_parts.tables.markFree(tableId);
            co_await std::move(marking);
        }
        // Reached also when the table row was not found, so the cart held under the table's tab id
        // goes in that case too. If marking the table free throws, the cart stays.
        auto dropping = m_parts.db.run(&HeldCartsDao::deleteById, tableTabId(tableId));
        co_await std::move(dropping);
    } catch (const std::exception&) {
    }
}

}  // namespace velbay
