/*
 * Takes units of an already sent line out of the cart and carries that change to the audit log,
 * the kitchen, the stock and the stored order. The public call wraps the actual sequence and turns
 * exceptions into an outcome. The sequence ends in one of two ways: lines that remain are recorded
 * on the order, while an emptied cart closes it. Each coroutine holds a guard on the service's
 * lifetime and checks it after a wait before using members again.
 */
#include "features/cart/sent_line_void.h"

#include "features/cart/discount_approval.h"

namespace velbay {
namespace {

SentLineVoidOutcome sentLineVoidOutcome(SentLineVoidOutcome::Kind kind)
{
    return SentLineVoidOutcome{.kind = kind};
}

}  // namespace

SentLineVoidService::SentLineVoidService(CartNotifier& cart, PosSessionNotifier& session, AuditLogWriter& audit,
                                         KitchenFireService& kitchen, InventoryRepository& inventory,
                                         OrdersRepository& orders, TablesRepository& tables)
    : m_cart(cart),
      m_session(session),
      m_audit(audit),
      m_kitchen(kitchen),
      m_inventory(inventory),
      m_orders(orders),
      m_tables(tables)
{
}

// The arguments are taken by value because the coroutine outlives the call that started it;
// references to a caller's locals could dangle at the first wait.
QCoro::Task<SentLineVoidOutcome> SentLineVoidService::voidLine(CartLine line, ManagerOverrideResult approval,
                                                               VoidDisposition disposition, bool arabic)
{
    try {
        auto voiding = voidNow(std::move(line), std::move(approval), disposition, arabic);
        // Awaited inside the try block, so an exception from any step of the sequence is caught
        // here and the caller gets an outcome instead.
        co_return co_await std::move(voiding);
    } catch (const std::exception&) {
        co_return sentLineVoidOutcome(SentLineVoidOutcome::Kind::failed);
    }
}

QCoro::Task<SentLineVoidOutcome> SentLineVoidService::voidNow(CartLine line, ManagerOverrideResult approval,
                                                              VoidDisposition disposition, bool arabic)
{
    const Guard alive(&m_lifetime);
    // Checked before anything is written, so a line that has already left the cart leaves no audit
    // entry and no ticket.
    if (!m_cart.lineById(line.lineId)) {
        co_return sentLineVoidOutcome(SentLineVoidOutcome::Kind::lineGone);
    }
    // A copy, so the audit entry, the stock booking and the order are all written for the same
    // cashier and branch, even if the session changes during a wait.
    const PosSession session = m_session.value();
    nlohmann::ordered_json details;
    details["quantity"] = line.quantity;
    details["productId"] = line.productId.toStdString();
    details["name"] = line.nameEn.toStdString();
    details["disposition"] = disposition == VoidDisposition::waste ? "waste" : "return";
    auto logging = m_audit.log(approvedChangeEntry(session, QStringLiteral("order.item.void"),
                                                   QStringLiteral("cart_line"), line.lineId, approval, details));
    // If this write throws, the void stops before the kitchen or the cart has changed.
    co_await std::move(logging);
    if (!alive) {
        co_return sentLineVoidOutcome(SentLineVoidOutcome::Kind::failed);
    }
    // The ticket is made while the cart still holds the line; the units leave the cart only
    // further down.
    auto ticket = m_kitchen.cancelLine(m_cart.value(), line, arabic, approval.reason);
    co_await std::move(ticket);
    if (!alive) {
        co_return sentLineVoidOutcome(SentLineVoidOutcome::Kind::failed);
    }
    if (disposition == VoidDisposition::waste) {
        try {
            // The change is negative because stock goes down: 2 wasted units are booked as -2.
            auto booking = m_inventory.adjustStock({.branchId = session.branchId,
                                                    .productId = line.productId,
                                                    .reason = StockReason::waste,
                                                    .tenantId = session.tenantId,
                                                    .userId = session.cashierId,
                                                    .delta = -static_cast<double>(line.quantity)});
            co_await std::move(booking);
        } catch (const std::exception&) {
            // The void goes on: the stock is counted again at the next stocktake.
        }
        if (!alive) {
            co_return sentLineVoidOutcome(SentLineVoidOutcome::Kind::failed);
        }
    }
    m_cart.voidLine(line.lineId, line.quantity);
    const CartState after = m_cart.value();
    // Decided by what is left after the void. With a single line of 3 units, voiding 1 leaves a
    // line of 2 and the order is updated; voiding all 3 empties the cart and the order is closed.
    if (!after.lines.isEmpty()) {
        auto recording = recordOnOrder(after, line, session);
        const bool recorded = co_await std::move(recording);
        co_return sentLineVoidOutcome(recorded ? SentLineVoidOutcome::Kind::voided
                                               : SentLineVoidOutcome::Kind::orderStillOpen);
    }
    auto closing = closeOrderOf(after, std::move(approval), session);
    const bool closed = co_await std::move(closing);
    co_return sentLineVoidOutcome(closed ? SentLineVoidOutcome::Kind::voided
                                         : SentLineVoidOutcome::Kind::orderStillOpen);
}

QCoro::Task<bool> SentLineVoidService::recordOnOrder(CartState after, CartLine line, PosSession session)
{
    const Guard alive(&m_lifetime);
    // A cart that was never fired has no stored order to update, which counts as success.
    if (!after.fireOrderId || after.fireOrderId->isEmpty()) {
        co_return true;
    }
    try {
        std::optional<QString> tableLabel;
        if (after.tableId) {
            auto lookup = m_tables.findById(*after.tableId);
            const std::optional<TableRow> table = co_await std::move(lookup);
            if (!alive) {
                co_return false;
            }
            // An unknown table does not stop the write; the order is then recorded without a
            // label.
            if (table) {
                tableLabel = table->label;
            }
        }
        // Built from the cart after the void, so the tab stored with the order already lacks the
        // voided units. A cart without a table passes no tab.
        const std::optional<HeldCartRow> tab =
            after.tableId ? std::optional<HeldCartRow>(m_cart.tableTabOf(after, tableLabel)) : std::nullopt;
        auto recording = m_orders.recordSentLineVoid(after, *after.fireOrderId, line.lineId, line.quantity, session,
                                                     tableLabel, tab);
        co_await std::move(recording);
    } catch (const std::exception&) {
        // The cart shows the void; its order and tab take it with the next send or the payment.
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SentLineVoidService::closeOrderOf(CartState after, ManagerOverrideResult approval, PosSession session)
{
    const Guard alive(&m_lifetime);
    // Only an emptied cart with a fired order goes on from here, so an order that still has lines
    // is never voided as a whole.
    if (!after.lines.isEmpty() || !after.fireOrderId || after.fireOrderId->isEmpty()) {
        co_return true;
    }
    try {
        auto voiding =
            m_orders.voidOrder(*after.fireOrderId, approval.reason, session.tenantId, approval.approval.userId);
        co_await std::move(voiding);
    } catch (const std::exception&) {
        // Leaves before the table is touched, so the open order can still be reached from it.
        co_return false;
    }
    // From here on the order is voided, so the answer is true even when there is no table to free.
    if (!alive || !after.tableId || after.tableId->isEmpty()) {
        co_return true;
    }
    try {
        auto freeing = m_tables.markFree(*after.tableId);
        co_await std::move(freeing);
    } catch (const std::exception&) {
        // The order is voided; a table that cannot be freed now is freed by hand.
    }
    if (!alive) {
        co_return true;
    }
    auto tabClosing = m_cart.closeTable(*after.tableId);
    co_await std::move(tabClosing);
    co_return true;
}

}  // namespace velbay
