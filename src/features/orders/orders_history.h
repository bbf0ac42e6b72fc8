#pragma once

// The orders of the cashier's open shift on this till, and what can be done with one after the sale:
// reprint it, void it (with a manager's approval) or refund it (in the refund sheet). The screen shows the
// list and asks for the approval; the rules live here:
//     std::unique_ptr<ShiftOrders> orders = watchShiftOrders(container);         // src/app, newest first
//     const auto shown = filterOrders(visibleOrders(rows, mayViewHistory), query);
//     const QList<OrderAction> menu = orderActionsFor(order);
//     const OrderVoidOutcome outcome = co_await c.read(orderVoidProvider).run(order, approval);
#include "core/db/app_database.h"
#include "core/db/tables/orders_table.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/shifts_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/async_value.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/state/rebuilder.h"
#include "core/state/state_holder.h"
#include "core/sync/audit_log_writer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace velbay {

// The permission to see the shift's closed orders too; without it only its open orders are listed.
inline const QString kViewHistoryPermission = QStringLiteral("pos.order.view_history");
inline const QString kVoidOrderPermission = QStringLiteral("pos.order.void");

// The active shift's orders of the session's tenant, newest first, again after every change of the orders
// table or of the active shift; an empty list without an active shift (also while it loads) or a branch.
class ShiftOrders : public StateHolder<AsyncValue<std::vector<OrderRow>>> {
public:
    ShiftOrders(AppDatabase& db, PosSessionNotifier& session, ActiveShiftNotifier& activeShift);

private:
    void build(BuildScope& scope);

    AppDatabase& m_db;
    PosSessionNotifier& m_session;
    ActiveShiftNotifier& m_activeShift;
    Rebuilder m_builds;
};
std::unique_ptr<ShiftOrders> watchShiftOrders(Container& container);

// Not yet settled: none of "paid", "refunded", "partially_refunded", "voided".
bool isOpenOrder(const OrderRow& order);
// What the list shows: every order with the history permission, else the open ones only.
std::vector<OrderRow> visibleOrders(const std::vector<OrderRow>& orders, bool mayViewHistory);
// The orders whose server number or the till's own daily number is the query read as a whole number; an
// empty query keeps all, anything else (letters, signs) none. The till's number is the one printed on the
// receipt until the server's arrives, so it must find the order too.
std::vector<OrderRow> filterOrders(const std::vector<OrderRow>& orders, const QString& query);

enum class OrderAction { reprint, voidOrder, refund };
// The menu of an order, in that order. A partly refunded order is not voided: the void would take the whole
// order out of the shift's takings while its refund still lowers them. Its rest is refunded instead.
QList<OrderAction> orderActionsFor(const OrderRow& order);

struct OrderVoidOutcome {
    enum class Kind {
        voided,         // the order is voided, its table freed when it still held it, the void audited
        alreadyVoided,  // nothing done
        voidFailed,     // nothing changed
        auditFailed,    // the order is voided (and its table freed) but the audit entry is not stored
    };
    Kind kind = Kind::voidFailed;
};

// Voids an order after a manager approved it: the order, then its table when the table still holds it
// (a table already holding another order is left alone), then the audit entry.
class OrderVoid {
public:
    struct Parts {
        OrdersRepository& orders;
        TablesRepository& tables;
        AppDatabase& db;
        AuditLogWriter& audit;
        PosSessionNotifier& session;

        static Parts of(Container& c);
    };

    explicit OrderVoid(Parts parts) : m_parts(parts) {}

    QCoro::Task<OrderVoidOutcome> run(OrderRow order, ManagerOverrideResult approval);

private:
    QCoro::Task<void> freeTableOf(OrderRow order);

    Parts m_parts;
};

// A started void finishes when the screen that asked for it goes.
inline const Provider<OrderVoid> orderVoidProvider{
    "orderVoidProvider", [](Container& c) { return std::make_unique<OrderVoid>(OrderVoid::Parts::of(c)); }};

}  // namespace velbay
