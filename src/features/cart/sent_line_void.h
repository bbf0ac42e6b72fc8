#pragma once

// The void of a cart line already sent to the kitchen, once a manager has approved it and the cashier has
// said whether the food is wasted or goes back to stock. The cart panel asks both questions and renders
// the outcome:
//     const SentLineVoidOutcome outcome = co_await voids.voidLine(line, approval, VoidDisposition::waste, isAr);
//
// In order: the audit log records the void ("order.item.void", with the line as it was handed over), the
// kitchen gets a VOID ticket, a wasted line is booked out of stock (a failed booking does not stop the
// void: the stock is counted again at the next stocktake) and the line moves to the cart's voided lines.
// Voiding the last line of a fired order voids the order; only then is its table freed and its tab
// closed, since otherwise the order would stay open with no table and no cart to reach it from. Any other
// void of a fired order's line is written to the order (its line and total), the table's tab and the cloud
// order in one write, so that the table reopens as voided here and on every till.
#include "core/models/cart.h"
#include "core/repositories/orders_repository.h"
#include "core/repositories/tables_repository.h"
#include "core/session/manager_override.h"
#include "core/session/pos_session_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "core/sync/audit_log_writer.h"
#include "features/cart/cart_notifier.h"
#include "features/inventory/inventory_repository.h"
#include "features/kitchen/kitchen_fire_service.h"

#include <QCoro/QCoroTask>

namespace velbay {

enum class VoidDisposition { waste, stock };

// What a void came to:
//     voided          the line is voided (and with the last line of a fired order, the order and its table)
//     orderStillOpen  the line is voided in the cart, but the order (its void, or the void of the whole
//                     order with the last line) could not be written: the table and its tab stay as they were
//     lineGone        the line had left the cart meanwhile; nothing was done
//     failed          a step broke off (the audit write, the cart); what was done before it stands
struct SentLineVoidOutcome {
    enum class Kind { voided, orderStillOpen, lineGone, failed };

    Kind kind = Kind::failed;
};

class SentLineVoidService {
public:
    SentLineVoidService(CartNotifier& cart, PosSessionNotifier& session, AuditLogWriter& audit,
                        KitchenFireService& kitchen, InventoryRepository& inventory, OrdersRepository& orders,
                        TablesRepository& tables);
    SentLineVoidService(const SentLineVoidService&) = delete;
    SentLineVoidService& operator=(const SentLineVoidService&) = delete;

    // `line` as the cashier asked for its void: a quantity below the cart line's voids that many of its
    // units and the line keeps the rest. Its VOID ticket is in Arabic when `arabic`.
    QCoro::Task<SentLineVoidOutcome> voidLine(CartLine line, ManagerOverrideResult approval,
                                              VoidDisposition disposition, bool arabic);

private:
    QCoro::Task<SentLineVoidOutcome> voidNow(CartLine line, ManagerOverrideResult approval, VoidDisposition disposition,
                                             bool arabic);
    // The void of part of a fired order, on its stored order, its tab and its cloud copy; false when that
    // write failed.
    QCoro::Task<bool> recordOnOrder(CartState after, CartLine line, PosSession session);
    QCoro::Task<bool> closeOrderOf(CartState after, ManagerOverrideResult approval, PosSession session);

    CartNotifier& m_cart;
    PosSessionNotifier& m_session;
    AuditLogWriter& m_audit;
    KitchenFireService& m_kitchen;
    InventoryRepository& m_inventory;
    OrdersRepository& m_orders;
    TablesRepository& m_tables;
    Lifetime m_lifetime;
};

inline const Provider<SentLineVoidService> sentLineVoidServiceProvider{
    "sentLineVoidServiceProvider", [](Container& c) {
        return std::make_unique<SentLineVoidService>(
            c.read(cartProvider), c.read(posSessionProvider), c.read(auditLogWriterProvider),
            c.read(kitchenFireServiceProvider), c.read(inventoryRepositoryProvider), c.read(ordersRepositoryProvider),
            c.read(tablesRepositoryProvider));
    }};

}  // namespace velbay
