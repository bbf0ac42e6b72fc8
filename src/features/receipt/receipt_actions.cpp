/*
 * Prints a stored order's receipt again, copies a share link for it to the clipboard and loads a
 * logo. Printing and sharing report failures as the kind of their outcome, so callers need not
 * catch errors from the reads or the printer. Both work in steps over the same parts and check the
 * lifetime guard after the reads, before members are used again. Printing builds full receipt
 * content for the printer service, while sharing renders plain text and packs it into a link.
 */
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
        .receipt = StoredReceiptParts::of(c),
        .printer = c.read(printerServiceProvider),
        .clipboard = c.read(clipboardProvider),
        .cloudSettings = c.read(cloudSettingsProvider),
        .network = c.read(printerNetworkProvider),
    };
}

// Works in two stages with separate outcomes: readFailed means nothing was sent to the printer,
// printFailed that the receipt was built but printing did not succeed.
QCoro::Task<ReceiptPrintOutcome> ReceiptActions::print(QString orderId, QList<PaymentInput> payments)
{
    const Guard alive(&m_lifetime);
    std::optional<ReceiptContent> receipt;
    try {
        // The history opens the screen without tenders: the order's own are the ones its sale printed.
        std::optional<QList<PaymentInput>> tenders;
        if (!payments.isEmpty()) {
            tenders = std::move(payments);
        }
        auto building = storedReceiptContent(m_parts.receipt, std::move(orderId), std::move(tenders), {}, m_lifetime);
        receipt = co_await std::move(building);
    } catch (const std::exception&) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::readFailed};
    }
    // If the actions are gone by now, the receipt is dropped without printing and reported like a
    // failed read.
    if (!alive) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::readFailed};
    }
    PrintResult result;
    try {
        auto printing = m_parts.printer.printReceipt(std::move(*receipt));
        result = co_await std::move(printing);
    } catch (const std::exception&) {
        // An exception becomes a default result and goes through the same check as a refused
        // print; its own text is not passed on.
        result = PrintResult{};
    }
    if (!result.ok) {
        co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::printFailed, .message = result.message};
    }
    co_return ReceiptPrintOutcome{.kind = ReceiptPrintOutcome::Kind::printed};
}

// Reads the order, its items and the product names one after the other. A failed read, or the end
// of the actions' lifetime between reads, returns the default outcome and leaves the clipboard
// alone.
QCoro::Task<ReceiptShareOutcome> ReceiptActions::share(QString orderId)
{
    const Guard alive(&m_lifetime);
    // Copied before the first await, so the names and the text use the same language and settings
    // even if the configuration changes during the reads.
    const TenantConfig config = m_parts.receipt.config.value();
    QString text;
    try {
        auto orderRead = m_parts.receipt.orders.findById(orderId);
        // May be empty; the order is handed to the text renderer as it is, without a separate
        // outcome for a missing one.
        const std::optional<OrderRow> order = co_await std::move(orderRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        auto itemsRead = m_parts.receipt.orders.itemsFor(orderId);
        const std::vector<OrderItemRow> items = co_await std::move(itemsRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        // The configuration decides whether the names are looked up for an Arabic receipt.
        auto namesRead =
            resolveReceiptProductNames(isArabicReceipt(config), items, m_parts.receipt.db, m_parts.receipt.session);
        const QHash<QString, QString> names = co_await std::move(namesRead);
        if (!alive) {
            co_return ReceiptShareOutcome{};
        }
        text = renderReceiptText(items, order, names, config);
    } catch (const std::exception&) {
        co_return ReceiptShareOutcome{};
    }
    // The receipt's text goes into the link itself. If no usable link can be made from the
    // configured base, the clipboard keeps what it had.
    const std::optional<QString> link =
        receiptShareLink(m_parts.cloudSettings.shareLinkBase, text, m_parts.cloudSettings.plainHttpAllowed);
    if (!link) {
        co_return ReceiptShareOutcome{.kind = ReceiptShareOutcome::Kind::unusableLink};
    }
    m_parts.clipboard.setText(*link);
    co_return ReceiptShareOutcome{.kind = ReceiptShareOutcome::Kind::copied, .link = *link};
}

// Needs no guard, because no member is used after the await.
QCoro::Task<QImage> ReceiptActions::logo(QString url)
{
    auto loading = tryLoadLogo(std::move(url), &m_parts.network);
    co_return co_await std::move(loading);
}

}  // namespace velbay
