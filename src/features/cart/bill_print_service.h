#pragma once

// "Print bill": the customer's bill of the cart as it is now, printed on this till's receipt printer or,
// when that fails and the order went to the kitchen, left as a bill request for the till that prints for
// the branch. A bill that went either way asks for the bill at the cart's table (a free or reserved table
// keeps its state) and saves the table's tab. The cart panel renders the outcome:
//     const BillPrintOutcome outcome = co_await bills.printBill();
#include "core/platform/clock.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "core/state/container.h"
#include "core/state/lifetime.h"
#include "features/cart/cart_notifier.h"
#include "features/kitchen/bill_requests_repository.h"
#include "features/printer/printer_service.h"

#include <QCoro/QCoroTask>

namespace velbay {

// What a bill came to:
//     printed  on this till
//     relayed  left in the order's document for the branch's printing till
//     failed   neither: nothing printed or left, the table and its tab as they were
struct BillPrintOutcome {
    enum class Kind { printed, relayed, failed };

    Kind kind = Kind::failed;
};

class BillPrintService {
public:
    BillPrintService(CartNotifier& cart, PosSessionNotifier& session, TenantConfigNotifier& config,
                     TablesRepository& tables, PrinterService& printers, BillRequestsRepository& requests,
                     Clock& clock);
    BillPrintService(const BillPrintService&) = delete;
    BillPrintService& operator=(const BillPrintService&) = delete;

    QCoro::Task<BillPrintOutcome> printBill();

private:
    QCoro::Task<BillPrintOutcome> printNow();

    CartNotifier& m_cart;
    PosSessionNotifier& m_session;
    TenantConfigNotifier& m_config;
    TablesRepository& m_tables;
    PrinterService& m_printers;
    BillRequestsRepository& m_requests;
    Clock& m_clock;
    Lifetime m_lifetime;
};

inline const Provider<BillPrintService> billPrintServiceProvider{
    "billPrintServiceProvider", [](Container& c) {
        return std::make_unique<BillPrintService>(c.read(cartProvider), c.read(posSessionProvider),
                                                  c.read(tenantConfigProvider), c.read(tablesRepositoryProvider),
                                                  c.read(printerServiceProvider),
                                                  c.read(billRequestsRepositoryProvider), c.read(clockProvider));
    }};

}  // namespace velbay
