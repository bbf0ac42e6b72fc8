#include "features/cart/ui/cart_bill_actions.h"

#include "core/cloud/cloud_providers.h"
#include "core/cloud/tenant_paths.h"
#include "core/platform/platform_providers.h"
#include "core/repositories/tables_repository.h"
#include "core/session/pos_session_notifier.h"
#include "core/session/tenant_config_notifier.h"
#include "features/captain/captain_calls_repository.h"
#include "features/cart/bill_content.h"
#include "features/cart/cart_notifier.h"
#include "features/cart/ui/cart_panel.h"
#include "features/printer/printer_service.h"
#include "features/printer/receipt_content_json.h"
#include "features/tables/branch_tables.h"
#include "shared/l10n/texts.h"
#include "shared/widgets/snack_bar.h"

#include <QPushButton>

namespace velbay {

CartBillActions::CartBillActions(CartPanel& panel)
    : QObject(&panel), m_panel(panel), m_printBill(new QPushButton(&panel)), m_callCaptain(new QPushButton(&panel))
{
    m_printBill->setObjectName(QStringLiteral("printBillButton"));
    m_printBill->setFixedHeight(44);
    m_callCaptain->setObjectName(QStringLiteral("callCaptainButton"));
    m_callCaptain->setFixedHeight(44);
    connect(m_printBill, &QPushButton::clicked, this, [this] { printBill(); });
    connect(m_callCaptain, &QPushButton::clicked, this, [this] { callCaptain(); });
}

void CartBillActions::refresh()
{
    const AppLocalizations& l10n = m_panel.l10n();
    m_printBill->setText(QStringLiteral("⎙ ") + l10n(texts::cartPrintBill));
    m_printBill->setEnabled(!m_printing && !m_panel.cart().value().isEmpty());
    m_callCaptain->setText(QStringLiteral("☏ ") + l10n(texts::cartCallCaptain));
    m_callCaptain->setEnabled(!m_calling);
}

QCoro::Task<void> CartBillActions::printBill()
{
    if (m_printing) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_printing = true;
    refresh();
    const TextPair* outcome = &texts::somethingWentWrong;
    try {
        Container& c = m_panel.container();
        const TenantConfig config = c.read(tenantConfigProvider).value();
        const PosSession session = c.read(posSessionProvider).value();
        // The bill is of the cart as it is now; what changes while it prints goes into the tab saved after.
        const CartState cart = m_panel.cart().value();
        std::optional<QString> tableLabel;
        if (cart.tableId) {
            try {
                const std::optional<TableRow> table = co_await c.read(tablesRepositoryProvider).findById(*cart.tableId);
                if (table) {
                    tableLabel = table->label;
                }
            } catch (const std::exception&) {
                // The bill prints without its table's label.
            }
            if (!alive) {
                co_return;
            }
        }
        ReceiptContent bill = buildBillContent(cart, config, config.defaultLanguage == QLatin1String("ar"),
                                               session.cashierName, tableLabel, c.read(clockProvider).nowMs());
        const PrintResult printed = co_await c.read(printerServiceProvider).printReceipt(bill);
        if (!alive) {
            co_return;
        }
        bool relayed = false;
        if (!printed.ok && cart.fireOrderId && !cart.fireOrderId->isEmpty()) {
            relayed = co_await requestBillRelay(bill, *cart.fireOrderId);
            if (!alive) {
                co_return;
            }
        }
        if ((printed.ok || relayed) && cart.tableId) {
            try {
                co_await c.read(tablesRepositoryProvider).requestBill(*cart.tableId);
            } catch (const std::exception&) {
                // A free or reserved table keeps its state.
            }
            if (!alive) {
                co_return;
            }
            co_await m_panel.cart().saveTableTab();
            if (!alive) {
                co_return;
            }
        }
        if (printed.ok) {
            outcome = &texts::cartBillPrinted;
        } else if (relayed) {
            outcome = &texts::cartBillRelayed;
        }
    } catch (const std::exception&) {
        if (!alive) {
            co_return;
        }
    }
    m_printing = false;
    refresh();
    showSnackBar(&m_panel, m_panel.l10n()(*outcome), std::chrono::seconds(2));
}

QCoro::Task<bool> CartBillActions::requestBillRelay(ReceiptContent bill, QString orderId)
{
    try {
        Container& c = m_panel.container();
        const PosSession session = c.read(posSessionProvider).value();
        const cloud::DocumentPath order =
            cloud::tenantDocument(session.tenantId).collection(QStringLiteral("orders")).document(orderId);
        cloud::Map request{{QStringLiteral("branchId"), cloud::Value(session.branchId)},
                           {QStringLiteral("billPrintRequested"), cloud::Value(true)},
                           {QStringLiteral("billPrinted"), cloud::Value(false)},
                           {QStringLiteral("billRequestedAt"), cloud::Value(c.read(clockProvider).nowMs())},
                           {QStringLiteral("billRequest"), cloud::Value(receiptContentToCloud(bill))}};
        co_await c.read(firestoreProvider).merge(order, std::move(request));
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<void> CartBillActions::callCaptain()
{
    if (m_calling) {
        co_return;
    }
    const Guard alive = m_panel.guard();
    m_calling = true;
    refresh();
    bool called = false;
    try {
        Container& c = m_panel.container();
        const PosSession session = c.read(posSessionProvider).value();
        const CartState cart = m_panel.cart().value();
        const std::optional<QString> tableLabel = tableLabelIn(c.read(branchTablesProvider).value(), cart.tableId);
        co_await c.read(captainCallsRepositoryProvider)
            .call(session.branchId, cart.fireOrderId, tableLabel, session.tenantId);
        called = true;
    } catch (const std::exception&) {
    }
    if (!alive) {
        co_return;
    }
    m_calling = false;
    refresh();
    const AppLocalizations& l10n = m_panel.l10n();
    if (called) {
        showSnackBar(&m_panel, l10n(texts::cartCaptainCalled), std::chrono::seconds(2));
    } else {
        showSnackBar(&m_panel, l10n(texts::cartCaptainCallFailed));
    }
}

}  // namespace velbay
