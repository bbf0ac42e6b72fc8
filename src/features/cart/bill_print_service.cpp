/*
 * Prints the cart's bill on this till and, when the printer reports failure, tries to leave it as
 * a bill request instead. printBill() wraps printNow() and turns its exceptions into a failed
 * outcome. printNow() brings the cart up to date, copies config, session and cart, and builds the
 * bill from those copies. Only a printed or relayed bill goes on to the table steps. The service
 * may be destroyed during an await, so the guard is checked before members are used again.
 */
#include "features/cart/bill_print_service.h"

#include "features/cart/bill_content.h"

namespace velbay {
namespace {

BillPrintOutcome billPrintOutcome(BillPrintOutcome::Kind kind)
{
    return BillPrintOutcome{.kind = kind};
}

}  // namespace

BillPrintService::BillPrintService(CartNotifier& cart, PosSessionNotifier& session, TenantConfigNotifier& config,
                                   TablesRepository& tables, PrinterService& printers, BillRequestsRepository& requests,
                                   Clock& clock)
    : m_cart(cart),
      m_session(session),
      m_config(config),
      m_tables(tables),
      m_printers(printers),
      m_requests(requests),
      m_clock(clock)
{
}

QCoro::Task<BillPrintOutcome> BillPrintService::printBill()
{
    try {
        auto printing = printNow();
        // Awaiting inside the try brings an exception from printNow() to this catch; returning the
        // task unawaited would let it pass by.
        co_return co_await std::move(printing);
    } catch (const std::exception&) {
        co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
    }
}

QCoro::Task<BillPrintOutcome> BillPrintService::printNow()
{
    const Guard alive(&m_lifetime);
    // Has to run before the cart is copied below, so that whatever it changes in the cart is on
    // the bill.
    auto catchingUp = m_cart.catchUpWithFiredOrder();
    co_await std::move(catchingUp);
    if (!alive) {
        co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
    }
    const TenantConfig config = m_config.value();
    const PosSession session = m_session.value();
    // The bill is of the cart as it is now; what changes while it prints goes into the tab saved after.
    const CartState cart = m_cart.value();
    std::optional<QString> tableLabel;
    if (cart.tableId) {
        try {
            auto lookup = m_tables.findById(*cart.tableId);
            const std::optional<TableRow> table = co_await std::move(lookup);
            // A table that is not found leaves the label unset, and a dine-in bill then reads
            // without a table.
            if (table) {
                tableLabel = table->label;
            }
        } catch (const std::exception&) {
            // The bill prints without its table's label.
        }
        if (!alive) {
            co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
        }
    }
    ReceiptContent bill = buildBillContent(cart, config, config.defaultLanguage == QLatin1String("ar"),
                                           session.cashierName, tableLabel, m_clock.nowMs());
    // The bill is not moved here, since the relay below may still need it.
    auto printing = m_printers.printReceipt(bill);
    const PrintResult printed = co_await std::move(printing);
    if (!alive) {
        co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
    }
    bool relayed = false;
    // The request is filed under the fired order's id, so a cart that was never fired has no
    // fallback and ends as failed.
    if (!printed.ok && cart.fireOrderId && !cart.fireOrderId->isEmpty()) {
        auto relaying = m_requests.request(session.tenantId, session.branchId, *cart.fireOrderId, std::move(bill));
        relayed = co_await std::move(relaying);
        if (!alive) {
            co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
        }
    }
    if (!printed.ok && !relayed) {
        co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
    }
    if (cart.tableId) {
        try {
            auto asking = m_tables.requestBill(*cart.tableId);
            co_await std::move(asking);
        } catch (const std::exception&) {
            // A free or reserved table keeps its state.
        }
        // Stands after the catch so that it covers both a normal return and a throw. The tab is
        // saved in either case.
        if (!alive) {
            co_return billPrintOutcome(BillPrintOutcome::Kind::failed);
        }
        auto saving = m_cart.saveTableTab();
        co_await std::move(saving);
    }
    co_return billPrintOutcome(printed.ok ? BillPrintOutcome::Kind::printed : BillPrintOutcome::Kind::relayed);
}

}  // namespace velbay
