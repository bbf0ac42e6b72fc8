/*
 * Reads what a stored order's receipt needs, one read after another, and hands it to
 * buildReceiptContent. storedReceiptContent copies the configuration, awaits readStoredReceipt for
 * the rows and names, then adds the voided lines and the time. The parts are references to objects
 * this code does not own, so after each wait the owner's guard is checked before one of them is
 * used again. An owner that ended turns into StoredReceiptAbandoned.
 */
#include "features/receipt/stored_receipt.h"

#include "core/state/owned_wait.h"
#include "features/receipt/receipt_content.h"
#include "features/receipt/receipt_sources.h"

namespace velbay {
namespace {

// How long a receipt waits for the branch's settings before it prints the order number anyway.
constexpr std::int64_t kBranchWaitMs = 10'000;

// What the reads gather before the content is built. An order that was not found stays empty here
// and is passed on so.
struct StoredReceipt {
    std::optional<OrderRow> order;
    std::vector<OrderItemRow> items;
    std::optional<CustomerRow> customer;
    QHash<QString, QString> names;
    std::optional<QString> tableLabel;
    bool showOrderNumber = true;
    Piastres paidEarlierPiastres = 0;
    QList<PaymentInput> tenders;  // as stored with the order: none for an order not paid
};

// Awaits its reads in sequence and throws as soon as the owner is gone. Only the branch settings
// may fail quietly; an exception from another read leaves through the caller's co_await.
QCoro::Task<StoredReceipt> readStoredReceipt(StoredReceiptParts parts, QString orderId, bool isAr,
                                             const Lifetime& owner)
{
    const Guard alive(&owner);
    StoredReceipt read;
    auto orderRead = parts.orders.findById(orderId);
    read.order = co_await std::move(orderRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    if (read.order) {
        read.tenders = storedTenders(read.order->paymentsJson);
    }
    auto partialsRead = parts.orders.sumPartialPaymentsFor(orderId);
    read.paidEarlierPiastres = co_await std::move(partialsRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    auto itemsRead = parts.orders.itemsFor(orderId);
    read.items = co_await std::move(itemsRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    // An order without a customer, or with an empty id, skips the lookup and leaves the customer
    // unset.
    if (read.order && read.order->customerId && !read.order->customerId->isEmpty()) {
        auto customerRead = parts.customers.findById(*read.order->customerId);
        read.customer = co_await std::move(customerRead);
        if (!alive) {
            throw StoredReceiptAbandoned();
        }
    }
    auto namesRead = resolveReceiptProductNames(isAr, read.items, parts.db, parts.session);
    read.names = co_await std::move(namesRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    auto tableRead = resolveTableLabel(parts.tables, read.order ? read.order->tableId : std::nullopt);
    read.tableLabel = co_await std::move(tableRead);
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    // A failure here keeps the default of true. The guard is checked after the catch, so an owner
    // that ended during the wait is noticed whether the wait returned or threw.
    try {
        auto branchRead = whenReady(parts.activeBranch, parts.clock, kBranchWaitMs, owner);
        const std::optional<Branch> branch = co_await std::move(branchRead);
        read.showOrderNumber = !branch || branch->receiptShowOrderNumber;
    } catch (const std::exception&) {
        // Unknown branch settings: the number is printed, as for a till without a branch.
    }
    if (!alive) {
        throw StoredReceiptAbandoned();
    }
    co_return read;
}

}  // namespace

StoredReceiptParts StoredReceiptParts::of(Container& c)
{
    return StoredReceiptParts{
        .db = c.read(appDatabaseProvider),
        .orders = c.read(ordersRepositoryProvider),
        .customers = c.read(customersRepositoryProvider),
        .tables = c.read(tablesRepositoryProvider),
        .session = c.read(posSessionProvider),
        .config = c.read(tenantConfigProvider),
        .activeBranch = c.read(activeBranchProvider),
        .clock = c.read(clockProvider),
    };
}

QCoro::Task<ReceiptContent> storedReceiptContent(StoredReceiptParts parts, QString orderId,
                                                 std::optional<QList<PaymentInput>> tenders,
                                                 QList<CartLine> voidedLines, const Lifetime& owner)
{
    // Copied before the reads, so that the product names and the finished content use the same
    // language even if the configuration changes meanwhile.
    const TenantConfig config = parts.config.value();
    const bool isAr = isArabicReceipt(config);
    auto reading = readStoredReceipt(parts, std::move(orderId), isAr, owner);
    const StoredReceipt read = co_await std::move(reading);

    ReceiptExtras extras{.paidEarlierPiastres = read.paidEarlierPiastres};
    for (const CartLine& line : voidedLines) {
        // The quantity and name become one label: a line of 2 with the name Tea reads "2 x Tea".
        extras.voidedItemLabels.append(QString::number(line.quantity) + QStringLiteral(" x ") +
                                       (isAr ? line.nameAr : line.nameEn));
    }
    // Tenders that were given win even when the list is empty; only nullopt falls back to the
    // stored ones.
    co_return buildReceiptContent(parts.session.value().cashierName, read.customer, read.items, read.order,
                                  tenders.value_or(read.tenders), read.names, read.showOrderNumber, read.tableLabel,
                                  config, parts.clock.nowMs(), extras);
}

}  // namespace velbay
