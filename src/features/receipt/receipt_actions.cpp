#include "features/receipt/receipt_actions.h"

#include "features/printer/receipt_logo.h"
#include "features/receipt/receipt_content.h"
#include "features/receipt/receipt_sources.h"
#include "features/receipt/receipt_text.h"
#include "features/receipt/stored_receipt.h"

namespace velbay {

ReceiptActions::Parts ReceiptActions::Parts::of(Container& c)
{
    return Parts{
        .db = c.read(appDatabaseProvider),
        .orders = c.read(ordersRepositoryProvider),
        .customers = c.read(customersRepositoryProvider),
        .tables = c.read(tablesRepositoryProvider),
        .session = c.read(posSessionProvider),
        .config = c.read(tenantConfigProvider),
        .activeBranch = c.read(activeBranchProvider),
        .printer = c.read(printerServiceProvider),
        .clock = c.read(clockProvider),
        .clipboard = c.read(clipboardProvider),
        .cloudSettings = c.read(cloudSettingsProvider),
        .network = c.read(printerNetworkProvider),
    };
}

QCoro::Task<ReceiptContent> ReceiptActions::receiptOf(QString orderId, QList<PaymentInput> payments)
{
    const TenantConfig config = m_parts.config.value();
    const StoredReceiptParts parts{.db = m_parts.db,
                                   .orders = m_parts.orders,
                                   .customers = m_parts.customers,
                                   .tables = m_parts.tables,
                                   .session = m_parts.session,
                                   .activeBranch = m_parts.activeBranch,
                                   .clock = m_parts.clock};
    auto reading = readStoredReceipt(parts, std::move(orderId), isArabicReceipt(config), m_lifetime);
    const StoredReceipt read = co_await std::move(reading);
    // The history opens the screen without tenders: the order's own are the ones its sale printed.
    const QList<PaymentInput>& tenders = payments.isEmpty() ? read.tenders : payments;
    co_return buildReceiptContent(m_parts.session.value().cashierName, read.customer, read.items, read.order, tenders,
                                  read.names, read.showOrderNumber, read.tableLabel, config, m_parts.clock.nowMs(),
                                  {.paidEarlierPiastres = read.paidEarlierPiastres});
}

QCoro::Task<ReceiptPrintOutcome> ReceiptActions::print(QString orderId, QList<PaymentInput> payments)
{
    const Guard alive(&m_lifetime);
    std::optional<ReceiptContent> receipt;
    try {
        auto building = receiptOf(std::move(orderId), std::move(payments));
        receipt = co_await std::move(building);
    } catch (const std::exception&) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::readFailed};
    }
    if (!alive) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::readFailed};
    }
    PrintResult result;
    try {
        auto printing = m_parts.printer.printReceipt(std::move(*receipt));
        result = co_await std::move(printing);
    } catch (const std::exception&) {
        result = PrintResult{};
    }
    if (!result.ok) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::printFailed, .message = result.message};
    }
    co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::printed};
}

QCoro::Task<ReceiptShareOutcome> ReceiptActions::share(QString orderId)
{
    const Guard alive(&m_lifetime);
    const TenantConfig config = m_parts.config.value();
    QString text;
    try {
        auto orderRead = m_parts.orders.findById(orderId);
        const std::optional<OrderRow> order = co_await std::move(orderRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        auto itemsRead = m_parts.orders.itemsFor(orderId);
        const std::vector<OrderItemRow> items = co_await std::move(itemsRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        auto namesRead = resolveReceiptProductNames(isArabicReceipt(config), items, m_parts.db, m_parts.session);
        const QHash<QString, QString> names = co_await std::move(namesRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        text = renderReceiptText(items, order, names, config);
    } catch (const std::exception&) {
        co_return ReceiptShareOutcome{};
    }
    const std::optional<QString> link =
        receiptShareLink(m_parts.cloudSettings.shareLinkBase, text, m_parts.cloudSettings.plainHttpAllowed);
    if (!link) {
        co_return ReceiptShareOutcome{.kind = ReceiptShareOutcome::Kind::unusableLink};
    }
    m_parts.clipboard.setText(*link);
    co_return ReceiptShareOutcome{.kind = ReceiptShareOutcome::Kind::copied, .link = *link};
}

QCoro::Task<QImage> ReceiptActions::logo(QString url)
{
    auto loading = tryLoadLogo(std::move(url), &m_parts.network);
    co_return co_await std::move(loading);
}

}  // namespace velbay
